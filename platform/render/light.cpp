/*
 * Keeps the list of enabled lights current and works out how a light fades with distance.
 */
#include "platform/render/light.h"

#include <algorithm>

#include "platform/render/render_system.h"

namespace platform {

Light::Light() { RenderSystem::Install(); }
Light::Light(LightType t, Color c, float i, float r) : type(t), color(c), intensity(i), range(r) {
    RenderSystem::Install();
}
Light::~Light() { RenderList<Light>::Remove(this); }

void Light::OnEnable() { RenderList<Light>::Add(this); }
void Light::OnDisable() { RenderList<Light>::Remove(this); }

float Light::Attenuation(float distance) const {
    if (range <= 0) return 0;
    // At range 10 and distance 5, x is 0.5, a is 0.75 and the result 0.5625; the clamp holds it at
    // 0 past the range.
    float x = std::clamp(distance / range, 0.f, 1.f);
    float a = 1.f - x * x;
    return a * a;
}

}  // namespace platform
