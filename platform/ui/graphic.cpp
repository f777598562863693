/*
 * Works out the colour and grey amount a graphic draws with, from its own values, its material,
 * widget multipliers and grey effect.
 */
#include "platform/ui/graphic.h"

#include <algorithm>

namespace platform::ui {

const UIMaterial* UIMaterial::Grayscale() {
    static const UIMaterial m{"UI/Grayscale", 1.f, Color{1, 1, 1, 1}};
    return &m;
}

Color Multiply(Color a, Color b) { return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

Color Grayed(Color c, float factor) {
    if (factor <= 0) return c;
    factor = std::min(factor, 1.f);
    // The weights add up to 1, so white stays white; pure red at factor 1 becomes 0.299 in all
    // three channels.
    float l = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    return Color{c.r + (l - c.r) * factor, c.g + (l - c.g) * factor, c.b + (l - c.b) * factor, c.a};
}

Color Graphic::EffectiveColor() const {
    Color c = color;
    if (material) c = Multiply(c, material->tint);
    c = Multiply(c, stateTint);
    c.a *= std::clamp(visibility, 0.f, 1.f);
    return c;
}

float Graphic::EffectiveGrayscale() const {
    float g = material ? material->grayscale : 0.f;
    RectTransform* rt = rectTransform();
    GrayscaleEffect* e = rt ? rt->node().grayscale : GetComponent<GrayscaleEffect>();
    // The stronger source wins and they do not add up: 0.4 and 0.7 give 0.7.
    if (e && e->enabled()) g = std::max(g, e->effectFactor);
    return std::clamp(g, 0.f, 1.f);
}

}  // namespace platform::ui
