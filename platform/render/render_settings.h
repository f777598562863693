#pragma once
// Scene-wide look: fog, ambient light, sky gradient and rim light. Reset to
// these defaults when the engine resets.
#include "platform/base/math.h"

namespace platform {

enum class FogMode { Linear, Exponential, ExponentialSquared };

struct RenderSettings {
    static inline bool fog = false;
    static inline FogMode fogMode = FogMode::Linear;
    static inline Color fogColor = Color::FromRGB(0xdcecf5);
    static inline float fogStartDistance = 20.f;
    static inline float fogEndDistance = 80.f;
    static inline float fogDensity = 0.02f;  // exponential modes

    // Ambient light: a hemisphere from the sky colour above to the ground colour below.
    static inline Color ambientSkyColor = Color(0.5f, 0.53f, 0.6f);
    static inline Color ambientGroundColor = Color(0.38f, 0.35f, 0.34f);
    static inline float ambientIntensity = 1.f;

    // The sky a camera with the Skybox clear mode draws: zenith to horizon.
    static inline Color skyTopColor = Color::FromRGB(0x8fc4ec);
    static inline Color skyHorizonColor = Color::FromRGB(0xdcecf5);

    // Rim light: a soft glow on edges facing away from the viewer.
    static inline Color rimColor = Color(1.f, 0.96f, 0.9f, 1.f);
    static inline float rimStrength = 0.25f;
    static inline float rimPower = 3.f;

    static void ResetToDefaults();
    // Fog factor at a distance from the camera: 1 clear, 0 fully fogged.
    static float FogFactor(float distance);
};

}  // namespace platform
