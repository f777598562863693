#include "scenes/world/world_models.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "platform/base/strings.h"
#include "scenes/art/sample_models.h"

namespace Mewlark::WorldModels {
using platform::Color;
using platform::Mesh;
using platform::MeshPtr;
using platform::ModelBuilder;
using platform::Vector3;
namespace Palette = platform::Palette;

namespace {

Color Mix(Color a, Color b, float t) { return Color::Lerp(a, b, t); }

// A convex polygon of a shape centred on the origin, as a fan facing away
// from the centre, with its own flat normal.
void AddFace(Mesh& m, std::initializer_list<Vector3> corners) {
    std::vector<Vector3> p(corners);
    Vector3 centre{};
    for (const Vector3& v : p) centre = centre + v;
    centre = centre / static_cast<float>(p.size());
    Vector3 n = Vector3::Cross(p[1] - p[0], p[2] - p[0]).normalized();
    if (Vector3::Dot(n, centre) < 0) {
        std::reverse(p.begin(), p.end());
        n = n * -1.f;
    }
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (const Vector3& v : p) {
        m.vertices.push_back(v);
        m.normals.push_back(n);
    }
    for (std::uint32_t i = 1; i + 1 < p.size(); ++i) {
        m.indices.push_back(base);
        m.indices.push_back(base + i);
        m.indices.push_back(base + i + 1);
    }
}

// A slab whose four top edges are cut at 45 degrees by `cut` (mitred at
// the corners); the sides and the bottom stay square: 20 triangles, the
// low-poly rounded top of a tile (the sides meet the neighbours' and are
// hidden between them).
platform::MeshPtr BevelledSlab(Vector3 size, float cut) {
    auto m = std::make_shared<Mesh>("BevelledSlab");
    const float hx = size.x * 0.5f, hy = size.y * 0.5f, hz = size.z * 0.5f;
    const float ix = hx - cut, iz = hz - cut, ey = hy - cut;
    AddFace(*m, {{-ix, hy, -iz}, {ix, hy, -iz}, {ix, hy, iz}, {-ix, hy, iz}});       // top
    AddFace(*m, {{-hx, -hy, -hz}, {hx, -hy, -hz}, {hx, -hy, hz}, {-hx, -hy, hz}});   // bottom
    for (float s : {-1.f, 1.f}) {
        AddFace(*m, {{s * ix, hy, -iz}, {s * hx, ey, -hz}, {s * hx, ey, hz}, {s * ix, hy, iz}});    // bevel along z
        AddFace(*m, {{-ix, hy, s * iz}, {-hx, ey, s * hz}, {hx, ey, s * hz}, {ix, hy, s * iz}});    // bevel along x
        AddFace(*m, {{s * hx, -hy, -hz}, {s * hx, ey, -hz}, {s * hx, ey, hz}, {s * hx, -hy, hz}});  // side x
        AddFace(*m, {{-hx, -hy, s * hz}, {-hx, ey, s * hz}, {hx, ey, s * hz}, {hx, -hy, s * hz}});  // side z
    }
    m->RecalculateBounds();
    return m;
}

// The four sides of a square column of half width `h` from y `lo` to `hi`
// (no top, no bottom): 8 triangles.
platform::MeshPtr SideRing(float h, float lo, float hi) {
    auto m = std::make_shared<Mesh>("SideRing");
    for (float s : {-1.f, 1.f}) {
        AddFace(*m, {{s * h, lo, -h}, {s * h, hi, -h}, {s * h, hi, h}, {s * h, lo, h}});
        AddFace(*m, {{-h, lo, s * h}, {-h, hi, s * h}, {h, hi, s * h}, {h, lo, s * h}});
    }
    m->RecalculateBounds();
    return m;
}

// A low three-sided point standing on y 0 (its base hidden in the surface).
platform::MeshPtr Speck(float radius, float height) {
    auto m = std::make_shared<Mesh>("Speck");
    const Vector3 apex{0, height, 0};
    const Vector3 c[3] = {{radius, -0.01f, 0}, {-0.5f * radius, -0.01f, 0.866f * radius}, {-0.5f * radius, -0.01f, -0.866f * radius}};
    for (int i = 0; i < 3; ++i) {
        // Outward from the point's own centre (a little below the apex).
        const Vector3 a = c[i], b = c[(i + 1) % 3];
        Vector3 n = Vector3::Cross(b - a, apex - a);
        const Vector3 out = (a + b) * 0.5f;
        const auto base = static_cast<std::uint32_t>(m->vertices.size());
        const bool flip = Vector3::Dot(n, out) < 0;
        if (flip) n = n * -1.f;
        n = n.normalized();
        for (const Vector3& v : {a, flip ? apex : b, flip ? b : apex}) {
            m->vertices.push_back(v);
            m->normals.push_back(n);
        }
        for (std::uint32_t k = 0; k < 3; ++k) m->indices.push_back(base + k);
    }
    m->RecalculateBounds();
    return m;
}

// Small dots or patches in a tile top, laid out on a fixed pattern so every
// copy of a variant looks the same.
void AddSpeckles(ModelBuilder& b, Color c, float radius, float flatten, int count, float seed) {
    static const platform::MeshPtr speck = Speck(1.f, 1.f);
    for (int i = 0; i < count; ++i) {
        float a = seed + static_cast<float>(i) * 2.39996f;  // golden angle
        float r = 0.25f + 0.6f * std::fmod(static_cast<float>(i) * 0.618f + seed, 1.f);
        // A low point half as wide again as the dot it stands for: about the same patch of colour, lit as from above.
        b.Add(speck, c, {std::cos(a) * r, 1.0f, std::sin(a) * r}, {0, a * 57.3f, 0}, {radius * 1.5f, radius * flatten * 0.4f, radius * 1.5f});
    }
}

}  // namespace

// ------------------------------------------------------------------ tiles

const std::vector<MeshPtr>& TileTops() {
    static const std::vector<MeshPtr> tops = [] {
        std::vector<MeshPtr> v;
        auto slab = [](Color c) {
            ModelBuilder b;
            // Top edges cut once: the rounded look at a fifteenth of the
            // triangles. As wide as the grid, so neighbours meet in a groove
            // of two bevels with no gap to see through, and the sides they
            // press together are left out of the merge.
            b.Add(BevelledSlab({2.f, 0.5f, 2.f}, 0.12f), c, {0, 0.75f, 0});
            return b;
        };
        // Mid-tone greens, deeper than the house grass: under the sun they
        // stay green, and the pale cat reads clearly against them.
        const Color grass = Color::FromRGB(0x8ccb7e), meadow = Color::FromRGB(0xa5cc7a), clover = Color::FromRGB(0x7cc08e);
        {
            ModelBuilder b = slab(grass);
            v.push_back(b.BuildMesh("TileTop_Grass"));
        }
        // Far away (well inside the fog) the specks are too small to see:
        // the speckled tops are drawn as their plain slab.
        auto plain = [&](Color c, const char* name) {
            MeshPtr m = slab(c).BuildMesh(name);
            m->fillsBounds = true;
            return m;
        };
        {
            ModelBuilder b = slab(meadow);
            AddSpeckles(b, Palette::Rose, 0.065f, 0.8f, 3, 0.3f);
            AddSpeckles(b, Palette::Snow, 0.055f, 0.8f, 2, 1.7f);
            AddSpeckles(b, Palette::Butter, 0.055f, 0.8f, 2, 2.9f);
            v.push_back(b.BuildMesh("TileTop_Meadow"));
            v.back()->farVersion = plain(meadow, "TileTop_Meadow_Far");
        }
        {
            ModelBuilder b = slab(clover);
            AddSpeckles(b, Mix(clover, Palette::LeafDark, 0.5f), 0.11f, 0.15f, 4, 0.9f);
            v.push_back(b.BuildMesh("TileTop_Clover"));
            v.back()->farVersion = plain(clover, "TileTop_Clover_Far");
        }
        // Solid slabs: the faces neighbours press against them are left out
        // when still tiles are merged.
        for (const MeshPtr& m : v) m->fillsBounds = true;
        return v;
    }();
    return tops;
}

const std::vector<MeshPtr>& TileBases() {
    static const std::vector<MeshPtr> bases = [] {
        // From y -1 to 0.5833: the tile scales the column by (1.2a + 1) and
        // lowers it by 0.7a, which keeps its top at 0.5833 for every height a.
        // As wide as the grid: neighbouring columns (the cliffs) meet flush,
        // with no gap for the sky to shine through, and the sides pressed
        // together are left out of the merge. Only the four sides are built:
        // the top is under the slab and the bottom is never seen.
        constexpr float lo = -1.f, hi = 0.5833f;
        std::vector<MeshPtr> v;
        for (int variant = 0; variant < 2; ++variant) {
            Color soil = variant == 0 ? Palette::Soil : Mix(Palette::Soil, Palette::Sand, 0.4f);
            // Two strata, a shade darker and a shade lighter, as bands of the sides.
            const float s1 = variant == 0 ? 0.1f : 0.25f, s2 = variant == 0 ? -0.45f : -0.3f;
            const struct {
                float from, to;
                Color c;
            } bands[] = {{lo, s2 - 0.025f, soil},
                         {s2 - 0.025f, s2 + 0.025f, Palette::Soften(soil, 0.12f)},
                         {s2 + 0.025f, s1 - 0.035f, soil},
                         {s1 - 0.035f, s1 + 0.035f, Palette::Shade(soil, 0.08f)},
                         {s1 + 0.035f, hi, soil}};
            ModelBuilder b;
            for (const auto& band : bands) b.Add(SideRing(1.f, band.from, band.to), band.c);
            v.push_back(b.BuildMesh(platform::Format("TileBase_{0}", variant)));
            v.back()->fillsBounds = true;
        }
        return v;
    }();
    return bases;
}

// ------------------------------------------------------- blockers and rocks

const std::vector<MeshPtr>& Trees() {
    static const std::vector<MeshPtr> trees = [] {
        std::vector<MeshPtr> v;
        for (int variant = 0; variant < 3; ++variant) {
            ModelBuilder b;
            b.AddModel(platform::SampleModels::Tree(variant), {}, {}, {0.85f, 1.3f, 0.85f});
            v.push_back(b.BuildMesh(platform::Format("Tree_{0}", variant)));
        }
        // A blossom tree: round crowns in rose and peach.
        ModelBuilder b;
        b.Add(Mesh::Cylinder(0.13f, 1.2f, 6), Palette::Bark, {0, 0.6f, 0});
        b.Add(Mesh::Sphere(0.6f, 7, 5), Palette::Rose, {0, 1.65f, 0}, {}, {1, 0.9f, 1});
        b.Add(Mesh::Sphere(0.42f, 6, 4), Palette::Soften(Palette::Rose, 0.3f), {0.25f, 2.2f, 0.05f});
        b.Add(Mesh::Sphere(0.36f, 6, 4), Palette::Peach, {-0.3f, 2.05f, -0.1f});
        v.push_back(b.BuildMesh("Tree_Blossom"));
        return v;
    }();
    return trees;
}

const std::vector<MeshPtr>& BigStones() {
    static const std::vector<MeshPtr> stones = [] {
        std::vector<MeshPtr> v;
        const Color tones[] = {Palette::Stone, Mix(Palette::Stone, Palette::Lavender, 0.35f)};
        for (int variant = 0; variant < 2; ++variant) {
            Color c = tones[variant];
            ModelBuilder b;
            b.Add(Mesh::Sphere(0.85f, 7, 5), c, {0, 1.0f, 0}, {10, 25.f + 40.f * variant, 0}, {1.05f, 1.25f, 0.85f});
            b.Add(Mesh::Sphere(0.5f, 6, 4), Palette::Soften(c, 0.15f), {0.55f, 0.42f, 0.25f}, {0, 15, 10},
                  {1, 0.8f, 1});
            b.Add(Mesh::Sphere(0.38f, 6, 4), Palette::Shade(c, 0.08f), {-0.6f, 0.3f, -0.15f}, {0, 40, 0},
                  {1, 0.75f, 1});
            b.Add(Mesh::Sphere(0.3f, 5, 3), Palette::Moss, {-0.1f, 2.0f, 0.1f}, {}, {1.3f, 0.35f, 1.1f});
            v.push_back(b.BuildMesh(platform::Format("BigStone_{0}", variant)));
        }
        return v;
    }();
    return stones;
}

const std::vector<MeshPtr>& Rocks() {
    static const std::vector<MeshPtr> rocks = [] {
        std::vector<MeshPtr> v;
        for (int variant = 0; variant < 2; ++variant) {
            Color c = variant == 0 ? Palette::StoneDark : Mix(Palette::StoneDark, Palette::Lilac, 0.3f);
            ModelBuilder b;
            b.Add(Mesh::Sphere(0.85f, 6, 4), c, {0, 0.85f, 0}, {20, 35.f * variant, 15}, {1, 1, 0.9f});
            b.Add(Mesh::Sphere(0.4f, 5, 3), Palette::Shade(c, 0.1f), {0.4f, 1.3f, 0.3f}, {0, 30, 0});
            b.Add(Mesh::Sphere(0.35f, 5, 3), Palette::Soften(c, 0.1f), {-0.45f, 0.5f, -0.2f});
            v.push_back(b.BuildMesh(platform::Format("Rock_{0}", variant)));
        }
        return v;
    }();
    return rocks;
}

// ----------------------------------------------------------- fill objects

const std::vector<MeshPtr>& FillStones() {
    static const std::vector<MeshPtr> v = [] {
        std::vector<MeshPtr> out;
        for (int variant = 0; variant < 3; ++variant) {
            ModelBuilder b;
            Color c = variant == 1 ? Palette::StoneDark : Palette::Stone;
            b.Add(Mesh::Sphere(0.16f, 5, 2), c, {0, 0.05f, 0}, {0, 30.f * variant, 0}, {1.2f, 0.6f, 1});
            if (variant != 0)
                b.Add(Mesh::Sphere(0.09f, 4, 2), Palette::Soften(c, 0.2f), {0.18f, 0.03f, 0.08f}, {}, {1, 0.7f, 1});
            if (variant == 2)
                b.Add(Mesh::Sphere(0.07f, 4, 2), Palette::Shade(c, 0.1f), {-0.12f, 0.02f, 0.15f}, {}, {1, 0.7f, 1});
            out.push_back(b.BuildMesh(platform::Format("FillStone_{0}", variant)));
            out.back()->dropWhenFar = true;  // a few pixels in the fog: left out far away
        }
        return out;
    }();
    return v;
}

const std::vector<MeshPtr>& FillGrass() {
    static const std::vector<MeshPtr> v = [] {
        std::vector<MeshPtr> out;
        for (int variant = 0; variant < 3; ++variant) {
            ModelBuilder b;
            int blades = 4 + variant;
            for (int i = 0; i < blades; ++i) {
                float a = static_cast<float>(i) * (360.f / static_cast<float>(blades)) + 15.f * variant;
                float rad = a * 0.0174533f;
                Color c = i % 2 ? Palette::LeafDark : Mix(Palette::Grass, Palette::Leaf, 0.5f);
                b.Add(Mesh::Cone(0.045f, 0.32f + 0.04f * static_cast<float>(i % 3), 3), c,
                      {std::cos(rad) * 0.06f, 0.15f, std::sin(rad) * 0.06f}, {std::sin(rad) * 18.f, 0, std::cos(rad) * 18.f});
            }
            out.push_back(b.BuildMesh(platform::Format("FillGrass_{0}", variant)));
            out.back()->dropWhenFar = true;
        }
        return out;
    }();
    return v;
}

const std::vector<MeshPtr>& FillBranches() {
    static const std::vector<MeshPtr> v = [] {
        std::vector<MeshPtr> out;
        for (int variant = 0; variant < 2; ++variant) {
            ModelBuilder b;
            b.Add(Mesh::Cylinder(0.045f, 0.7f, 4), Palette::Bark, {0, 0.04f, 0}, {0, 0, 90});
            b.Add(Mesh::Cylinder(0.03f, 0.28f, 3), Palette::Shade(Palette::Bark, 0.08f), {0.12f, 0.06f, 0.09f},
                  {0, variant ? -40.f : 35.f, 90});
            if (variant == 1) b.Add(Mesh::Sphere(0.06f, 4, 2), Palette::Leaf, {-0.3f, 0.07f, 0.02f}, {}, {1.4f, 0.5f, 1});
            out.push_back(b.BuildMesh(platform::Format("FillBranch_{0}", variant)));
            out.back()->dropWhenFar = true;
        }
        return out;
    }();
    return v;
}

const std::vector<MeshPtr>& TopDecorations() {
    static const std::vector<MeshPtr> v = [] {
        std::vector<MeshPtr> out;
        auto flower = [](Color petal, const char* name) {
            ModelBuilder b;
            b.Add(Mesh::Cone(0.03f, 0.35f, 3), Palette::LeafDark, {0, 0.17f, 0});
            for (int i = 0; i < 5; ++i) {
                float rad = static_cast<float>(i) * 1.2566f;
                b.Add(Mesh::Sphere(0.07f, 4, 2), petal, {std::cos(rad) * 0.08f, 0.36f, std::sin(rad) * 0.08f}, {},
                      {1, 0.45f, 1});
            }
            b.Add(Mesh::Sphere(0.05f, 4, 2), Palette::Butter, {0, 0.38f, 0});
            return b.BuildMesh(name);
        };
        out.push_back(flower(Palette::Rose, "Deco_FlowerRose"));
        out.push_back(flower(Palette::Lavender, "Deco_FlowerLavender"));
        {
            ModelBuilder b;  // mushroom
            b.Add(Mesh::Cylinder(0.07f, 0.22f, 5), Palette::Cream, {0, 0.11f, 0});
            b.Add(Mesh::Sphere(0.19f, 6, 3), Palette::Coral, {0, 0.24f, 0}, {}, {1, 0.6f, 1});
            b.Add(Mesh::Sphere(0.035f, 3, 2), Palette::Snow, {0.08f, 0.33f, 0.05f});
            b.Add(Mesh::Sphere(0.03f, 3, 2), Palette::Snow, {-0.07f, 0.32f, -0.06f});
            out.push_back(b.BuildMesh("Deco_Mushroom"));
        }
        {
            ModelBuilder b;  // bush
            b.Add(Mesh::Sphere(0.3f, 6, 3), Palette::Leaf, {0, 0.22f, 0}, {}, {1, 0.8f, 1});
            b.Add(Mesh::Sphere(0.2f, 5, 3), Palette::Soften(Palette::Leaf, 0.2f), {0.2f, 0.3f, 0.08f});
            b.Add(Mesh::Sphere(0.05f, 3, 2), Palette::Rose, {0.05f, 0.45f, 0.18f});
            out.push_back(b.BuildMesh("Deco_Bush"));
        }
        {
            ModelBuilder b;  // tulips
            for (int i = 0; i < 3; ++i) {
                float x = -0.12f + 0.12f * static_cast<float>(i);
                b.Add(Mesh::Cone(0.025f, 0.3f + 0.06f * static_cast<float>(i % 2), 3), Palette::LeafDark,
                      {x, 0.15f, 0.03f * static_cast<float>(i)});
                b.Add(Mesh::Cone(0.06f, 0.14f, 4), i == 1 ? Palette::Butter : Palette::Lilac,
                      {x, 0.36f + 0.06f * static_cast<float>(i % 2), 0.03f * static_cast<float>(i)}, {180, 0, 0});
            }
            out.push_back(b.BuildMesh("Deco_Tulips"));
        }
        // Small decorations: a few pixels in the fog, left out far away.
        for (const MeshPtr& m : out) m->dropWhenFar = true;
        return out;
    }();
    return v;
}

// ---------------------------------------------------------------- markers

MeshPtr DragonDropMarker() {
    static const MeshPtr m = [] {
        // A rock's shadow in a red ring.
        ModelBuilder b;
        const Color red = Palette::Shade(Palette::Coral, 0.08f);
        b.Add(Mesh::Cylinder(0.92f, 0.03f, 18), red, {0, 0, 0});
        b.Add(Mesh::Cylinder(0.74f, 0.035f, 18), Mix(Palette::Charcoal, Palette::Lavender, 0.35f), {0, 0.002f, 0});
        b.Add(Mesh::Cylinder(0.4f, 0.04f, 14), red, {0, 0.004f, 0});
        return b.BuildMesh("Marker_DragonDrop");
    }();
    return m;
}

MeshPtr TileDropMarker() {
    static const MeshPtr m = [] {
        ModelBuilder b;
        Color edge = Palette::Shade(Palette::Coral, 0.08f), crack = Palette::Charcoal;
        b.Add(Mesh::Box({1.9f, 0.03f, 0.12f}), edge, {0, 0, 0.89f});
        b.Add(Mesh::Box({1.9f, 0.03f, 0.12f}), edge, {0, 0, -0.89f});
        b.Add(Mesh::Box({0.12f, 0.03f, 1.9f}), edge, {0.89f, 0, 0});
        b.Add(Mesh::Box({0.12f, 0.03f, 1.9f}), edge, {-0.89f, 0, 0});
        b.Add(Mesh::Box({0.9f, 0.035f, 0.06f}), crack, {-0.25f, 0, 0.1f}, {0, 30, 0});
        b.Add(Mesh::Box({0.7f, 0.035f, 0.06f}), crack, {0.35f, 0, -0.05f}, {0, -40, 0});
        b.Add(Mesh::Box({0.5f, 0.035f, 0.06f}), crack, {0.1f, 0, -0.45f}, {0, 75, 0});
        return b.BuildMesh("Marker_TileDrop");
    }();
    return m;
}

platform::MaterialPtr MarkerMaterial() {
    static const platform::MaterialPtr m = [] {
        auto mat = platform::Material::Create("Marker", Color::white());
        mat->unlit = true;  // a warning reads the same in sun and shade
        return mat;
    }();
    return m;
}

// ----------------------------------------------------------------- dragon

const DragonMeshes& Dragon() {
    static const DragonMeshes d = [] {
        DragonMeshes out;
        const Color skin = Color::white();  // tinted by the skin material
        const Color belly = Palette::Cream;
        const Color accent = Palette::Butter;
        ModelBuilder body;
        body.Add(Mesh::Capsule(0.45f, 1.5f, 8, 4), skin, {0, 0.9f, -0.05f}, {90, 0, 0});
        body.Add(Mesh::Sphere(0.42f, 6, 4), belly, {0, 0.78f, 0.08f}, {}, {0.85f, 0.8f, 1.4f});
        body.Add(Mesh::Capsule(0.22f, 0.75f, 6, 4), skin, {0, 1.35f, 0.55f}, {-35, 0, 0});
        body.Add(Mesh::RoundedBox({0.62f, 0.5f, 0.7f}, 0.18f, 1), skin, {0, 1.75f, 0.82f});
        body.Add(Mesh::RoundedBox({0.42f, 0.3f, 0.36f}, 0.1f, 1), belly, {0, 1.66f, 1.2f});
        for (float x : {-0.17f, 0.17f})
            body.Add(Mesh::Cone(0.08f, 0.36f, 5), accent, {x, 2.08f, 0.66f}, {-25, 0, x > 0 ? -12.f : 12.f});
        for (int i = 0; i < 3; ++i)
            body.Add(Mesh::Cone(0.09f, 0.22f, 4), accent, {0, 1.36f - 0.03f * static_cast<float>(i), 0.25f - 0.35f * static_cast<float>(i)},
                     {-20, 0, 0});
        for (float x : {-0.28f, 0.28f})
            for (float z : {-0.4f, 0.35f}) body.Add(Mesh::Capsule(0.13f, 0.6f, 5, 2), skin, {x, 0.3f, z});
        body.Add(Mesh::Cone(0.26f, 1.1f, 6), skin, {0, 0.75f, -1.25f}, {-100, 0, 0});
        body.Add(Mesh::Cone(0.12f, 0.3f, 4), accent, {0, 0.68f, -1.85f}, {-100, 0, 0}, {1.6f, 1, 0.5f});
        out.body = body.BuildMesh("Dragon_Body");

        auto wing = [](float side) {
            // An arm swept up and out, with a membrane that hangs from it in
            // three scallops; the hinge is at the origin.
            ModelBuilder w;
            const Color membrane = Palette::Shade(Color::white(), 0.1f);
            w.Add(Mesh::Capsule(0.06f, 1.25f, 5, 2), Color::white(), {side * 0.55f, 0.25f, 0}, {0, 0, side * -65.f});
            for (int i = 0; i < 3; ++i) {
                float x = side * (0.3f + 0.33f * static_cast<float>(i));
                float top = 0.12f + 0.18f * static_cast<float>(i);
                w.Add(Mesh::Box({0.42f, 0.62f - 0.08f * static_cast<float>(i), 0.04f}), membrane,
                      {x, top - 0.15f, -0.06f * static_cast<float>(i)}, {0, side * 12.f, side * 12.f});
            }
            w.Add(Mesh::Cone(0.09f, 0.26f, 4), Palette::Butter, {side * 1.12f, 0.8f, 0}, {0, 0, side * -25.f});
            return w.BuildMesh(side < 0 ? "Dragon_WingL" : "Dragon_WingR");
        };
        out.wingLeft = wing(-1.f);
        out.wingRight = wing(1.f);
        out.wingLeftRoot = {-0.3f, 1.25f, 0.0f};
        out.wingRightRoot = {0.3f, 1.25f, 0.0f};

        ModelBuilder eyes;
        for (float x : {-0.2f, 0.2f}) {
            eyes.Add(Mesh::Sphere(0.08f, 5, 3), Palette::Charcoal, {x, 1.86f, 1.1f});
            eyes.Add(Mesh::Sphere(0.03f, 3, 2), Palette::Snow, {x + 0.025f, 1.9f, 1.17f});
            eyes.Add(Mesh::Sphere(0.025f, 3, 2), Palette::Charcoal, {x * 0.5f, 1.7f, 1.39f});
        }
        eyes.Add(Mesh::Sphere(0.06f, 4, 2), Palette::Rose, {0.27f, 1.68f, 1.1f}, {}, {1, 0.6f, 1});
        eyes.Add(Mesh::Sphere(0.06f, 4, 2), Palette::Rose, {-0.27f, 1.68f, 1.1f}, {}, {1, 0.6f, 1});
        out.eyes = eyes.BuildMesh("Dragon_Eyes");
        return out;
    }();
    return d;
}

const std::vector<platform::MaterialPtr>& DragonSkins() {
    static const std::vector<platform::MaterialPtr> skins = [] {
        std::vector<platform::MaterialPtr> v;
        constexpr int kSkins = 33;
        for (int i = 0; i < kSkins; ++i) {
            // Pastel hues round the colour circle; every third a little deeper.
            float h = static_cast<float>(i) / static_cast<float>(kSkins) * 6.f;
            float s = i % 3 == 0 ? 0.48f : 0.36f, val = i % 3 == 0 ? 0.92f : 0.98f;
            float c = val * s, x = c * (1.f - std::fabs(std::fmod(h, 2.f) - 1.f)), m = val - c;
            float r = 0, g = 0, b = 0;
            switch (static_cast<int>(h) % 6) {
                case 0: r = c, g = x; break;
                case 1: r = x, g = c; break;
                case 2: g = c, b = x; break;
                case 3: g = x, b = c; break;
                case 4: r = x, b = c; break;
                default: r = c, b = x; break;
            }
            v.push_back(platform::Material::Create(platform::Format("DragonSkin_{0}", i), Color{r + m, g + m, b + m}));
        }
        return v;
    }();
    return skins;
}

// ------------------------------------------------------------ fish, boxes

MeshPtr Fish() {
    static const MeshPtr m = [] {
        // Near-white so that the material colour (and the bonus override)
        // paints it; fins a shade darker. Small and low-poly (about 80
        // triangles): fish placed a metre apart read as separate fish with
        // gaps between them, not as one line.
        const Color body = Color::white(), fin = Palette::Shade(Color::white(), 0.22f);
        ModelBuilder b;
        b.Add(Mesh::Sphere(0.22f, 6, 4), body, {0, 0, 0.02f}, {}, {0.55f, 0.72f, 1.15f});
        // A forked tail: two flat cones spread up and down.
        b.Add(Mesh::Cone(0.1f, 0.2f, 3), fin, {0, 0.055f, -0.29f}, {-120, 0, 0}, {0.25f, 1, 1});
        b.Add(Mesh::Cone(0.1f, 0.2f, 3), fin, {0, -0.055f, -0.29f}, {-60, 0, 0}, {0.25f, 1, 1});
        b.Add(Mesh::Cone(0.08f, 0.13f, 3), fin, {0, 0.17f, -0.02f}, {-25, 0, 0}, {0.22f, 1, 1.5f});
        for (float x : {-0.1f, 0.1f}) b.Add(Mesh::Sphere(0.04f, 4, 2), Palette::Charcoal, {x, 0.045f, 0.15f});
        return b.BuildMesh("Fish");
    }();
    return m;
}

MeshPtr SkillBox() {
    static const MeshPtr m = [] {
        ModelBuilder b;
        b.Add(Mesh::RoundedBox({1.1f, 0.9f, 1.1f}, 0.16f, 2), Palette::Lavender, {0, -0.1f, 0});
        b.Add(Mesh::RoundedBox({1.14f, 0.16f, 1.14f}, 0.06f, 1), Palette::Soften(Palette::Lilac, 0.2f), {0, 0.36f, 0});
        b.Add(Mesh::Box({0.18f, 0.94f, 1.14f}), Palette::Rose, {0, -0.08f, 0});
        b.Add(Mesh::Box({1.14f, 0.94f, 0.18f}), Palette::Rose, {0, -0.08f, 0});
        b.Add(Mesh::Sphere(0.17f, 6, 4), Palette::Rose, {0.15f, 0.5f, 0}, {0, 0, -30}, {1.3f, 0.7f, 0.8f});
        b.Add(Mesh::Sphere(0.17f, 6, 4), Palette::Rose, {-0.15f, 0.5f, 0}, {0, 0, 30}, {1.3f, 0.7f, 0.8f});
        b.Add(Mesh::Sphere(0.07f, 5, 3), Palette::Soften(Palette::Rose, 0.3f), {0, 0.5f, 0});
        // A paw print on the front and the back.
        for (float side : {1.f, -1.f}) {
            float z = side * 0.56f;
            b.Add(Mesh::Cylinder(0.13f, 0.03f, 10), Palette::Snow, {0.28f, -0.25f, z}, {90, 0, 0}, {1, 1, 0.85f});
            for (int i = 0; i < 3; ++i)
                b.Add(Mesh::Cylinder(0.05f, 0.03f, 8), Palette::Snow,
                      {0.28f + (static_cast<float>(i) - 1.f) * 0.1f, -0.08f + (i == 1 ? 0.04f : 0.f), z}, {90, 0, 0});
        }
        return b.BuildMesh("Box_Skill");
    }();
    return m;
}

MeshPtr FishBox() {
    static const MeshPtr m = [] {
        ModelBuilder b;
        Color wood = Palette::Soften(Palette::Bark, 0.25f), plank = Palette::Shade(wood, 0.12f);
        b.Add(Mesh::RoundedBox({1.15f, 0.8f, 1.15f}, 0.06f, 1), wood, {0, -0.15f, 0});
        for (float y : {-0.38f, 0.05f}) {
            b.Add(Mesh::Box({1.19f, 0.08f, 1.19f}), plank, {0, y, 0});
        }
        for (float x : {-0.5f, 0.5f})
            for (float z : {-0.5f, 0.5f}) b.Add(Mesh::Box({0.12f, 0.84f, 0.12f}), plank, {x, -0.15f, z});
        // Fish heaped on top, tails up, and one gold fish.
        const Color fish[] = {Palette::Sky, Palette::Mint, Palette::Sky, Palette::Gold};
        for (int i = 0; i < 4; ++i) {
            float a = static_cast<float>(i) * 1.7f;
            Vector3 p{std::cos(a) * 0.28f, 0.32f, std::sin(a) * 0.25f};
            b.Add(Mesh::Sphere(0.2f, 6, 4), fish[i], p, {-60.f + 20.f * static_cast<float>(i), a * 57.3f, 0},
                  {0.55f, 0.8f, 1.3f});
            b.Add(Mesh::Cone(0.12f, 0.18f, 4), Palette::Soften(fish[i], 0.3f), p + Vector3{0, 0.28f, 0}, {0, a * 57.3f, 0},
                  {1, 1, 0.35f});
        }
        return b.BuildMesh("Box_Fish");
    }();
    return m;
}

}  // namespace Mewlark::WorldModels
