#pragma once
// Lights: one directional light (its forward axis is the direction the light
// travels) and point lights with a colour, intensity and range. The renderer
// uses the first active directional light and up to eight point lights, the
// nearest to the camera first.
#include <vector>

#include "platform/core/game_object.h"
#include "platform/render/render_list.h"

namespace platform {

enum class LightType { Directional, Point };

class Light : public Component {
public:
    Light();
    explicit Light(LightType t, Color c = Color::white(), float i = 1.f, float r = 10.f);
    Light(const Light& o) = default;
    ~Light() override;

    LightType type = LightType::Point;
    Color color = Color::white();
    float intensity = 1.f;
    float range = 10.f;  // point lights: no light beyond this distance

    // Contribution of a point light at a distance: 1 at the light, 0 at range.
    float Attenuation(float distance) const;

    static const std::vector<Light*>& All() { return RenderList<Light>::All(); }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderList<Light>;
    RenderListLink renderLink_;
};

}  // namespace platform
