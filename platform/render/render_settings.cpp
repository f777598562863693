/*
 * Restores the shared look settings and turns a distance into a fog factor for code on the CPU.
 */
#include "platform/render/render_settings.h"

#include <algorithm>
#include <cmath>

namespace platform {

// These values repeat the initializers in the header, so a changed default must be changed in both
// places.
void RenderSettings::ResetToDefaults() {
    fog = false;
    fogMode = FogMode::Linear;
    fogColor = Color::FromRGB(0xdcecf5);
    fogStartDistance = 20.f;
    fogEndDistance = 80.f;
    fogDensity = 0.02f;
    ambientSkyColor = Color(0.5f, 0.53f, 0.6f);
    ambientGroundColor = Color(0.38f, 0.35f, 0.34f);
    ambientIntensity = 1.f;
    skyTopColor = Color::FromRGB(0x8fc4ec);
    skyHorizonColor = Color::FromRGB(0xdcecf5);
    rimColor = Color(1.f, 0.96f, 0.9f, 1.f);
    rimStrength = 0.25f;
    rimPower = 3.f;
}

float RenderSettings::FogFactor(float d) {
    if (!fog) return 1.f;
    switch (fogMode) {
        case FogMode::Linear: {
            float span = fogEndDistance - fogStartDistance;
            // With start and end together, or reversed, the fog becomes a hard edge at the start
            // distance instead of a division by zero.
            if (span <= 1e-6f) return d < fogStartDistance ? 1.f : 0.f;
            // With the defaults of 20 and 80, a distance of 50 gives 0.5.
            return std::clamp((fogEndDistance - d) / span, 0.f, 1.f);
        }
        case FogMode::Exponential:
            return std::clamp(std::exp(-fogDensity * d), 0.f, 1.f);
        case FogMode::ExponentialSquared: {
            float x = fogDensity * d;
            return std::clamp(std::exp(-x * x), 0.f, 1.f);
        }
    }
    return 1.f;
}

}  // namespace platform
