/*
 * Builds a fixed set of named icons out of simple shapes in the unit square. Small helpers each
 * fill in one IconPart, Fish and Star combine them into shapes reused in different colours, and
 * Library gathers everything in a map on its first call. FindIcon and IconNames only read that
 * map. The order of parts matters: details such as eyes come after the shapes they sit on.
 */
#include "platform/ui/icons.h"

#include <cmath>
#include <map>

namespace platform::ui {
namespace {
using K = IconPart::Kind;
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kInk = Color::FromRGB(0x4A3B32);

// The points have to form a convex outline, so a concave shape must be split into several parts,
// as Star does.
IconPart Poly(std::vector<Vector2> pts, Color c = kWhite) {
    IconPart p;
    p.kind = K::Polygon;
    p.points = std::move(pts);
    p.color = c;
    return p;
}
IconPart Ell(Vector2 c, Vector2 r, Color col = kWhite) {
    IconPart p;
    p.kind = K::Ellipse;
    p.center = c;
    p.radii = r;
    p.color = col;
    return p;
}
IconPart Circ(Vector2 c, float r, Color col = kWhite) { return Ell(c, {r, r}, col); }
IconPart Ring(Vector2 c, float r, float t, Color col = kWhite) {
    IconPart p;
    p.kind = K::Ring;
    p.center = c;
    p.radii = {r, r};
    p.thickness = t;
    p.color = col;
    return p;
}
IconPart Stroke(std::vector<Vector2> pts, float t, Color c = kWhite) {
    IconPart p;
    p.kind = K::Stroke;
    p.points = std::move(pts);
    p.thickness = t;
    p.color = c;
    return p;
}
// Corners run clockwise from the lower left with y up, the same order Turned uses.
IconPart Box(float x0, float y0, float x1, float y1, Color c = kWhite) {
    return Poly({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}, c);
}
// A rectangle of half sizes (hw, hh) turned by deg about (cx, cy).
IconPart Turned(float cx, float cy, float hw, float hh, float deg, Color c) {
    float a = deg * kDeg2Rad, ca = std::cos(a), sa = std::sin(a);
    // Rotates counter-clockwise with y up, then shifts to the centre. For half sizes 0.08 and 0.44
    // about (0.5, 0.5) at 90 degrees, the corner (0.08, 0.44) lands at (0.06, 0.58).
    auto pt = [&](float x, float y) { return Vector2{cx + x * ca - y * sa, cy + x * sa + y * ca}; };
    return Poly({pt(-hw, -hh), pt(-hw, hh), pt(hw, hh), pt(hw, -hh)}, c);
}

// The fish faces right. The tail comes before the body, which spans x 0.2 to 0.92 and so covers
// the tail's tip at 0.34. The small white dot goes last to lie on the dark eye.
std::vector<IconPart> Fish(Color body, Color fin) {
    return {
        Poly({{0.06f, 0.26f}, {0.06f, 0.74f}, {0.34f, 0.5f}}, fin),
        Ell({0.56f, 0.5f}, {0.36f, 0.24f}, body),
        Poly({{0.46f, 0.7f}, {0.52f, 0.86f}, {0.7f, 0.7f}}, fin),
        Ell({0.66f, 0.44f}, {0.14f, 0.09f}, Color{1, 1, 1, 0.35f}),
        Circ({0.76f, 0.56f}, 0.055f, kInk),
        Circ({0.775f, 0.575f}, 0.018f, kWhite),
    };
}

std::vector<IconPart> Star(Color c) {
    std::vector<IconPart> parts;
    std::vector<Vector2> outer, inner;
    for (int i = 0; i < 5; ++i) {
        float a = (90.f + 72.f * static_cast<float>(i)) * kDeg2Rad;
        // Inner corners are turned 36 degrees from the tips, half of the 72 degree spacing, so
        // inner[i] lies between tip i and the next one.
        float b = (90.f + 36.f + 72.f * static_cast<float>(i)) * kDeg2Rad;
        outer.push_back({0.5f + 0.47f * std::cos(a), 0.48f + 0.47f * std::sin(a)});
        inner.push_back({0.5f + 0.2f * std::cos(b), 0.48f + 0.2f * std::sin(b)});
    }
    // A star is concave, so it is made of the inner pentagon and one triangle for each tip.
    parts.push_back(Poly(inner, c));
    // Tip i stands between inner corners i - 1 and i; adding 4 modulo 5 steps back without going
    // negative. For i = 0 the tip at 90 degrees joins inner[4] at 54 and inner[0] at 126.
    for (int i = 0; i < 5; ++i) parts.push_back(Poly({inner[(i + 4) % 5], outer[i], inner[i]}, c));
    return parts;
}

// The std::less<> comparator lets FindIcon search with a string_view without building a string.
// The map is const once built, so pointers into it stay valid.
const std::map<std::string, std::vector<IconPart>, std::less<>>& Library() {
    static const std::map<std::string, std::vector<IconPart>, std::less<>> lib = [] {
        std::map<std::string, std::vector<IconPart>, std::less<>> m;
        const Color gold = Color::FromRGB(0xFFC53D), goldDark = Color::FromRGB(0xF0962B);
        const Color blue = Color::FromRGB(0x6DB6E8), blueDark = Color::FromRGB(0x4C8FC4);
        const Color pink = Color::FromRGB(0xFF8FA6), cream = Color::FromRGB(0xFFE9C9);
        const Color orange = Color::FromRGB(0xFFA45B), red = Color::FromRGB(0xF26D6D);
        m["check"] = {Stroke({{0.18f, 0.52f}, {0.42f, 0.28f}, {0.84f, 0.74f}}, 0.15f)};
        m["close"] = {Stroke({{0.22f, 0.22f}, {0.78f, 0.78f}}, 0.14f), Stroke({{0.22f, 0.78f}, {0.78f, 0.22f}}, 0.14f)};
        m["plus"] = {Box(0.42f, 0.16f, 0.58f, 0.84f), Box(0.16f, 0.42f, 0.84f, 0.58f)};
        // With y up, the tip at 0.3 lies below the base at 0.66, which makes the arrow point down.
        m["arrow_down"] = {Poly({{0.18f, 0.66f}, {0.82f, 0.66f}, {0.5f, 0.3f}})};
        m["arrow_up"] = {Poly({{0.18f, 0.34f}, {0.5f, 0.7f}, {0.82f, 0.34f}})};
        m["arrow_left"] = {Poly({{0.66f, 0.18f}, {0.3f, 0.5f}, {0.66f, 0.82f}})};
        m["arrow_right"] = {Poly({{0.34f, 0.18f}, {0.34f, 0.82f}, {0.7f, 0.5f}})};
        m["play"] = {Poly({{0.3f, 0.16f}, {0.3f, 0.84f}, {0.84f, 0.5f}})};
        m["pause"] = {Box(0.24f, 0.18f, 0.42f, 0.82f), Box(0.58f, 0.18f, 0.76f, 0.82f)};
        m["fish"] = Fish(blue, blueDark);
        m["goldfish"] = Fish(gold, goldDark);
        m["star"] = Star(gold);
        m["star_empty"] = Star(Color::FromRGB(0xD9CFC4));
        // The two circles overlap between x 0.46 and 0.54, and the four-cornered polygon rises to
        // 0.66 in the middle to fill the gap beneath them.
        m["heart"] = {Circ({0.32f, 0.62f}, 0.22f, pink), Circ({0.68f, 0.62f}, 0.22f, pink),
                      Poly({{0.12f, 0.56f}, {0.5f, 0.1f}, {0.88f, 0.56f}, {0.5f, 0.66f}}, pink)};
        m["paw"] = {Ell({0.5f, 0.34f}, {0.24f, 0.2f}, pink), Circ({0.2f, 0.6f}, 0.1f, pink),
                    Circ({0.38f, 0.78f}, 0.11f, pink), Circ({0.62f, 0.78f}, 0.11f, pink),
                    Circ({0.8f, 0.6f}, 0.1f, pink)};
        // The ears come first so that the head covers their lower edges.
        m["cat"] = {Poly({{0.14f, 0.56f}, {0.2f, 0.94f}, {0.44f, 0.74f}}, orange),
                    Poly({{0.56f, 0.74f}, {0.8f, 0.94f}, {0.86f, 0.56f}}, orange),
                    Ell({0.5f, 0.46f}, {0.4f, 0.36f}, orange),
                    Ell({0.5f, 0.34f}, {0.2f, 0.14f}, cream),
                    Ell({0.34f, 0.52f}, {0.05f, 0.07f}, kInk), Ell({0.66f, 0.52f}, {0.05f, 0.07f}, kInk),
                    Poly({{0.45f, 0.4f}, {0.55f, 0.4f}, {0.5f, 0.34f}}, pink)};
        m["gear"] = [&] {
            std::vector<IconPart> g;
            // Each bar runs through the centre and shows at both ends, so eight bars 22.5 degrees
            // apart give sixteen teeth. A half length of 0.44 keeps them between 0.06 and 0.94.
            for (int i = 0; i < 8; ++i) g.push_back(Turned(0.5f, 0.5f, 0.08f, 0.44f, 22.5f * static_cast<float>(i), kWhite));
            g.push_back(Ring({0.5f, 0.5f}, 0.27f, 0.14f));
            g.push_back(Ring({0.5f, 0.5f}, 0.33f, 0.06f));
            return g;
        }();
        // The handles come before the cup, which hides the parts of the rings that reach into it.
        m["trophy"] = {Ring({0.24f, 0.64f}, 0.12f, 0.06f, gold), Ring({0.76f, 0.64f}, 0.12f, 0.06f, gold),
                       Poly({{0.26f, 0.82f}, {0.74f, 0.82f}, {0.66f, 0.46f}, {0.34f, 0.46f}}, gold),
                       Ell({0.5f, 0.48f}, {0.16f, 0.12f}, gold), Box(0.45f, 0.22f, 0.55f, 0.42f, goldDark),
                       Box(0.3f, 0.1f, 0.7f, 0.22f, goldDark)};
        // The ribbons end at y 0.55, below the disc's top edge at 0.68, so the disc hides their
        // ends.
        m["medal"] = {Poly({{0.3f, 0.95f}, {0.44f, 0.95f}, {0.56f, 0.55f}, {0.42f, 0.55f}}, blue),
                      Poly({{0.56f, 0.95f}, {0.7f, 0.95f}, {0.58f, 0.55f}, {0.44f, 0.55f}}, red),
                      Circ({0.5f, 0.38f}, 0.3f, gold), Ring({0.5f, 0.38f}, 0.22f, 0.04f, goldDark)};
        m["gift"] = {Box(0.14f, 0.1f, 0.86f, 0.56f, red), Box(0.1f, 0.56f, 0.9f, 0.72f, Color::FromRGB(0xF58A8A)),
                     Box(0.44f, 0.1f, 0.56f, 0.72f, gold), Ring({0.38f, 0.8f}, 0.09f, 0.05f, gold),
                     Ring({0.62f, 0.8f}, 0.09f, 0.05f, gold)};
        m["bell"] = {Poly({{0.2f, 0.3f}, {0.3f, 0.66f}, {0.5f, 0.82f}, {0.7f, 0.66f}, {0.8f, 0.3f}}, gold),
                     Box(0.12f, 0.24f, 0.88f, 0.32f, gold), Circ({0.5f, 0.16f}, 0.08f, goldDark),
                     Circ({0.5f, 0.86f}, 0.05f, goldDark)};
        // The body reaches up to y 0.56 and covers the lower part of the ring, leaving an arch as
        // the shackle.
        m["lock"] = {Ring({0.5f, 0.6f}, 0.2f, 0.08f, Color::FromRGB(0x9C8F86)),
                     Poly({{0.2f, 0.1f}, {0.2f, 0.56f}, {0.8f, 0.56f}, {0.8f, 0.1f}}, Color::FromRGB(0xB8ABA0)),
                     Circ({0.5f, 0.36f}, 0.07f, kInk)};
        m["home"] = {Poly({{0.1f, 0.5f}, {0.5f, 0.88f}, {0.9f, 0.5f}}), Box(0.2f, 0.12f, 0.8f, 0.52f),
                     Box(0.42f, 0.12f, 0.58f, 0.36f, Color{0.8f, 0.8f, 0.8f, 1})};
        m["mail"] = {Box(0.1f, 0.22f, 0.9f, 0.78f), Stroke({{0.12f, 0.76f}, {0.5f, 0.44f}, {0.88f, 0.76f}}, 0.07f,
                                                           Color{0.75f, 0.75f, 0.75f, 1})};
        m["ranking"] = {Box(0.1f, 0.12f, 0.34f, 0.56f), Box(0.38f, 0.12f, 0.62f, 0.84f), Box(0.66f, 0.12f, 0.9f, 0.44f)};
        m["sound"] = {Box(0.12f, 0.36f, 0.3f, 0.64f), Poly({{0.3f, 0.36f}, {0.3f, 0.64f}, {0.56f, 0.86f}, {0.56f, 0.14f}}),
                      Stroke({{0.68f, 0.34f}, {0.74f, 0.5f}, {0.68f, 0.66f}}, 0.06f),
                      Stroke({{0.8f, 0.22f}, {0.9f, 0.5f}, {0.8f, 0.78f}}, 0.06f)};
        m["spinner"] = [&] {
            std::vector<IconPart> s;
            for (int i = 0; i < 8; ++i) {
                // Subtracting the angle places the dots clockwise from the top. Dot 0 has radius
                // 0.12 and alpha 1, dot 2 on the right has 0.10 and 0.8, and dot 7 ends at 0.05
                // and 0.3.
                float a = (90.f - 45.f * static_cast<float>(i)) * kDeg2Rad;
                s.push_back(Circ({0.5f + 0.36f * std::cos(a), 0.5f + 0.36f * std::sin(a)}, 0.04f + 0.01f * static_cast<float>(8 - i),
                                 Color{1, 1, 1, 1.f - 0.1f * static_cast<float>(i)}));
            }
            return s;
        }();
        return m;
    }();
    return lib;
}
}  // namespace

// Names must match exactly. The returned pointer refers to the shared library, so callers neither
// own nor free it.
const std::vector<IconPart>* FindIcon(std::string_view name) {
    auto& lib = Library();
    auto it = lib.find(name);
    return it == lib.end() ? nullptr : &it->second;
}

// Returns copies of the names in ascending order, since the map is sorted by key.
std::vector<std::string> IconNames() {
    std::vector<std::string> out;
    for (auto& [k, v] : Library()) out.push_back(k);
    return out;
}

}  // namespace platform::ui
