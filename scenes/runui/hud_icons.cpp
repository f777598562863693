/*
 * Paints the shield, magnet and gear as 128-pixel pictures in code, and lists the first two with
 * two stock icons as the skill sprites. Each picture starts as a clear Raster, takes shapes from
 * back to front through inside tests, and is then turned into a sprite. The two public functions
 * keep their results in function-local statics, so painting happens on the first call and later
 * calls share the same sprites.
 */
#include "scenes/runui/hud_icons.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/base/math.h"

namespace Mewlark::Scenes {
using platform::Color;
using platform::Vector2;
using platform::ui::Sprite;
using platform::ui::SpritePtr;

namespace {

// A square picture painted shape by shape, each shape an inside test on the
// unit square (y up), with 4x4 samples a pixel for smooth edges.
class Raster {
public:
    explicit Raster(int size) : n_(size), px_(static_cast<size_t>(size) * static_cast<size_t>(size), Color{0, 0, 0, 0}) {}

    // Blends one shape over what is already there, so call order is layer order. The share of the
    // 16 samples that fall inside scales the alpha: 4 hits with an opaque colour give 0.25.
    void Paint(const std::function<bool(float, float)>& inside, Color c) {
        constexpr int k = 4;
        for (int row = 0; row < n_; ++row)
            for (int col = 0; col < n_; ++col) {
                int hits = 0;
                for (int sy = 0; sy < k; ++sy)
                    for (int sx = 0; sx < k; ++sx) {
                        float x = (static_cast<float>(col) + (static_cast<float>(sx) + 0.5f) / k) / static_cast<float>(n_);
                        // Row 0 is the top of the picture while y points up, hence the flip: the
                        // first sample row of a 128-pixel picture has y just under 1.
                        float y = 1.f - (static_cast<float>(row) + (static_cast<float>(sy) + 0.5f) / k) / static_cast<float>(n_);
                        hits += inside(x, y) ? 1 : 0;
                    }
                if (!hits) continue;
                float a = c.a * static_cast<float>(hits) / (k * k);
                Color& d = px_[static_cast<size_t>(row) * static_cast<size_t>(n_) + static_cast<size_t>(col)];
                float outA = a + d.a * (1 - a);
                // Avoids dividing by zero when a fully clear colour lands on a clear pixel.
                if (outA <= 0) continue;
                d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
                d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
                d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
                d.a = outA;
            }
    }

    SpritePtr ToSprite(const char* name) const {
        std::vector<std::uint8_t> rgba;
        rgba.reserve(px_.size() * 4);
        for (const Color& c : px_)
            for (float v : {c.r, c.g, c.b, c.a})
                rgba.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)));
        return Sprite::FromRGBA(n_, n_, std::move(rgba), name);
    }

private:
    int n_;
    std::vector<Color> px_;
};

// Counts how many edges a ray towards +x crosses; an odd count means inside. j trails i from the
// last point, which closes the outline. The height test skips level edges, so the division never
// meets zero, and an empty list gives false.
bool InPolygon(const std::vector<Vector2>& poly, float x, float y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vector2 &a = poly[i], &b = poly[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Alternates outer and inner points every 36 degrees, starting straight up: centre (0.5, 0.5) with
// outer 0.22 starts at (0.5, 0.72).
std::vector<Vector2> StarPoints(float cx, float cy, float outer, float inner) {
    std::vector<Vector2> pts;
    for (int i = 0; i < 10; ++i) {
        float r = i % 2 == 0 ? outer : inner;
        float a = (90.f + 36.f * static_cast<float>(i)) * platform::kDeg2Rad;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

// A shield: straight top, sides that curve in to a point at the bottom.
bool InShield(float x, float y, float grow) {
    const float top = 0.9f + grow, bottom = 0.06f - grow, half = 0.36f + grow, knee = 0.56f;
    if (y > top || y < bottom) return false;
    // The width falls from half at the knee to 0 at the bottom, so the sides meet without a step.
    // With grow 0, y = 0.31 gives 0.36 * sqrt(0.5), about 0.25.
    float hw = y >= knee ? half : half * std::sqrt((y - bottom) / (knee - bottom));
    return std::fabs(x - 0.5f) <= hw;
}

SpritePtr ShieldSprite() {
    Raster r(128);
    r.Paint([](float x, float y) { return InShield(x, y, 0.f); }, Color::FromRGB(0x2F6DB5));
    // A grow of -0.06 insets the shape, which leaves the darker first coat showing as a rim.
    r.Paint([](float x, float y) { return InShield(x, y, -0.06f); }, Color::FromRGB(0x74C3F0));
    r.Paint([](float x, float y) { return InShield(x, y, -0.06f) && x < 0.5f; }, Color::FromRGB(0x9BD6F5));
    std::vector<Vector2> star = StarPoints(0.5f, 0.5f, 0.22f, 0.095f);
    r.Paint([&star](float x, float y) { return InPolygon(star, x, y); }, Color::FromRGB(0xFFF3C4));
    return r.ToSprite("skill:shield");
}

// A horseshoe magnet opening upwards, red with silver poles.
bool InMagnet(float x, float y, float grow) {
    // grow pushes the outer edge out and the inner edge in, so the band thickens on both sides.
    // MagnetSprite paints the grown shape first to get an outline.
    const float cx = 0.5f, cy = 0.48f, outer = 0.37f + grow, inner = 0.15f - grow, top = 0.9f + grow;
    float dx = x - cx, dy = y - cy;
    if (y <= cy) {
        float d = std::sqrt(dx * dx + dy * dy);
        return d <= outer && d >= inner;
    }
    if (y > top) return false;
    float ax = std::fabs(dx);
    return ax >= inner && ax <= outer;
}

SpritePtr MagnetSprite() {
    Raster r(128);
    r.Paint([](float x, float y) { return InMagnet(x, y, 0.035f); }, Color::FromRGB(0x7E2430));
    r.Paint([](float x, float y) { return InMagnet(x, y, 0.f) && y < 0.7f; }, Color::FromRGB(0xE8505B));
    r.Paint([](float x, float y) { return InMagnet(x, y, 0.f) && y < 0.7f && x < 0.5f; }, Color::FromRGB(0xF27A83));
    r.Paint([](float x, float y) { return InMagnet(x, y, 0.f) && y >= 0.7f; }, Color::FromRGB(0xE9EEF2));
    return r.ToSprite("skill:magnet");
}

// A cog: a ring with eight teeth around a round hole.
bool InGear(float x, float y) {
    float dx = x - 0.5f, dy = y - 0.5f;
    float d = std::sqrt(dx * dx + dy * dy);
    if (d < 0.15f || d > 0.46f) return false;
    if (d <= 0.33f) return true;
    float a = std::atan2(dy, dx) / (2 * 3.14159265f) * 8.f;  // teeth per turn
    // floor keeps the fraction in 0 to 1 for the negative angles of the lower half too. The middle
    // half of each 45-degree step is a tooth: 22.5 degrees gives 0.5, a tooth, and 0 degrees gives
    // a gap.
    float f = a - std::floor(a);
    return f > 0.25f && f < 0.75f;
}

}  // namespace

SpritePtr GearSprite() {
    static const SpritePtr sprite = [] {
        Raster r(128);
        r.Paint(InGear, Color::FromRGB(0x4A3B32));
        return r.ToSprite("hud:gear");
    }();
    return sprite;
}

const std::vector<SpritePtr>& SkillSprites() {
    // The position in this list is the skill's number, so the order must follow the skill order.
    // The returned reference stays good for the life of the process.
    static const std::vector<SpritePtr> sprites = {ShieldSprite(), MagnetSprite(), Sprite::Icon("gift"),
                                                   Sprite::Icon("star")};
    return sprites;
}

}  // namespace Mewlark::Scenes
