/*
 * Builds the lobby's scenery from simple meshes under one root and sets the global render settings
 * that go with it. BuildLobbyWorld places things around the clearing at the origin; the scattered
 * parts draw their angles, distances and sizes from one Lcg, also passed by reference into Tree,
 * so an extra draw in one place changes the scenery placed after it. Flicker is what keeps running
 * afterwards, moving the campfire's flames and light. The result holds plain pointers to two
 * objects under the root, usable only as long as those objects exist.
 */
#include "scenes/lobby/lobby_world.h"

#include <cmath>
#include <cstdint>

#include "platform/physics/box_collider.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model_builder.h"
#include "platform/render/render_settings.h"

namespace Mewlark::Scenes {
using namespace platform;

namespace {

// The world's layout is fixed: its own small generator, so that building the
// lobby leaves the game's seeded draws alone.
struct Lcg {
    // The whole state: a copy of the generator would repeat the same numbers, which is why Tree
    // takes it by reference.
    std::uint32_t s;
    float Next() {
        s = s * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result can be 0
        // but never 1. A state of 0x80000000 gives 8388608 / 16777216 = 0.5.
        return static_cast<float>(s >> 8) / 16777216.f;
    }
    float Range(float a, float b) { return a + (b - a) * Next(); }
};

// The campfire's flames flicker.
class Flicker : public Component {
public:
    // Both pointers are filled in after the component is added; Update skips whichever is null.
    Transform* flames = nullptr;
    Light* light = nullptr;
    // Both references point into the campfire's own subtree; a further reference of that kind
    // needs its own line here.
    void RemapReferences(const Remapper& m) override {
        m.Remap(flames);
        m.Remap(light);
    }
    void Update() override {
        // A fixed step for each call, so the flicker's speed follows the number of updates and not
        // measured time.
        t_ += 0.016f;
        // Two sines of different speeds keep the rhythm from looking regular. The height factor
        // stays between 0.82 and 1.18.
        float k = 1.f + 0.12f * std::sin(t_ * 13.f) + 0.06f * std::sin(t_ * 29.f);
        if (flames) flames->SetLocalScale({1.f + 0.05f * std::sin(t_ * 17.f), k, 1.f});
        // Swings between 1.2 and 2.0, replacing the intensity the light was created with from the
        // first update on.
        if (light) light->intensity = 1.6f + 0.4f * std::sin(t_ * 11.f);
    }

private:
    float t_ = 0;
};

// Takes three draws from the shared generator, in this order: the turn, the crown's shape, the
// leaf colour. Both shapes use the same number, so a change to one crown leaves the trees after it
// as they were.
void Tree(Transform* parent, Vector3 at, float size, Lcg& r) {
    GameObject* t = GameObject::Create("Tree", parent);
    t->transform()->SetLocalPosition(at);
    t->transform()->SetLocalEulerAngles({0, r.Range(0, 360), 0});
    t->transform()->SetLocalScale({size, size, size});
    ModelBuilder::BuildPart(t->transform(), "Trunk", Mesh::Cylinder(0.18f, 1.2f, 6), Palette::Bark, {0, 0.6f, 0});
    bool round = r.Next() < 0.45f;
    Color leaf = r.Next() < 0.5f ? Palette::Leaf : Palette::LeafDark;
    if (round) {
        ModelBuilder::BuildPart(t->transform(), "Crown", Mesh::Sphere(0.9f, 8, 6), leaf, {0, 1.9f, 0});
        ModelBuilder::BuildPart(t->transform(), "Crown", Mesh::Sphere(0.6f, 8, 6), Palette::Soften(leaf, 0.15f),
                                {0.4f, 2.3f, 0.2f});
    } else {
        ModelBuilder::BuildPart(t->transform(), "Crown", Mesh::Cone(1.f, 1.5f, 7), leaf, {0, 1.6f, 0});
        ModelBuilder::BuildPart(t->transform(), "Crown", Mesh::Cone(0.75f, 1.2f, 7), Palette::Soften(leaf, 0.12f),
                                {0, 2.4f, 0});
    }
}

}  // namespace

LobbyWorld BuildLobbyWorld(Transform* root) {
    LobbyWorld w;
    // These settings are global: the reset comes first so that a value left by another scene does
    // not survive where nothing is assigned below.
    RenderSettings::ResetToDefaults();
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::Linear;
    RenderSettings::fogColor = Color::FromRGB(0xE6F1F4);
    // Linear fog between the two distances from the camera: something 46 units away is half
    // fogged, (46 - 22) / (70 - 22) = 0.5.
    RenderSettings::fogStartDistance = 22.f;
    RenderSettings::fogEndDistance = 70.f;
    RenderSettings::skyTopColor = Color::FromRGB(0x9CCBF0);
    RenderSettings::skyHorizonColor = Color::FromRGB(0xFDE7D6);
    RenderSettings::ambientSkyColor = Color(0.62f, 0.64f, 0.72f);
    RenderSettings::ambientGroundColor = Color(0.45f, 0.42f, 0.4f);

    GameObject* sun = GameObject::Create("Sun", root);
    sun->transform()->SetEulerAngles({48, -40, 0});
    sun->AddComponent<Light>(LightType::Directional, Palette::SunLight, 0.8f);

    // Ground: a meadow with a collider whose top is at y 0, and a sandy clearing.
    GameObject* ground =
        ModelBuilder::BuildPart(root, "Ground", Mesh::Cylinder(60.f, 1.f, 36), Palette::Grass, {0, -0.5f, 0});
    // The box is as wide as the disc's diameter, so the round meadow lies within it.
    auto* col = ground->AddComponent<BoxCollider>();
    col->SetSize({120, 1, 120});
    // The two discs are layered by a hair to avoid flickering surfaces: this top is at 0.02, the
    // edge's at -0.005 + 0.015 = 0.01 and the meadow's at 0. The edge shows as a ring from radius
    // 5.6 to 6.1.
    ModelBuilder::BuildPart(root, "Clearing", Mesh::Cylinder(5.6f, 0.04f, 28), Color::FromRGB(0xD9B486), {0, 0.0f, 0});
    ModelBuilder::BuildPart(root, "ClearingEdge", Mesh::Cylinder(6.1f, 0.03f, 28), Palette::Moss, {0, -0.005f, 0});

    Lcg r{20260104u};
    // A ring of trees, rocks and flowers around the clearing, and a few
    // bushes between the cats' places.
    for (int i = 0; i < 26; ++i) {
        // Each tree gets one of 26 equal slots and strays at most 0.3 of a slot, so neighbours
        // keep at least 0.4 of a slot, about 5.5 degrees, between them.
        float a = (static_cast<float>(i) + r.Range(-0.3f, 0.3f)) / 26.f * 6.2831853f;
        float d = r.Range(9.f, 15.f);
        Tree(root, {std::sin(a) * d, 0, std::cos(a) * d}, r.Range(0.9f, 1.5f), r);
    }
    for (int i = 0; i < 14; ++i) {
        // Starting at 6.5 keeps the rocks' centres outside the clearing's edge at 6.1.
        float a = r.Range(0, 6.2831853f), d = r.Range(6.5f, 9.f);
        ModelBuilder::BuildPart(root, "Rock", Mesh::Sphere(r.Range(0.25f, 0.5f), 6, 4),
                                r.Next() < 0.5f ? Palette::Stone : Palette::StoneDark,
                                {std::sin(a) * d, 0.05f, std::cos(a) * d}, {r.Range(0, 40), r.Range(0, 360), 0},
                                {1.3f, 0.7f, 1.f});
    }
    const Color petals[] = {Palette::Rose, Palette::Butter, Palette::Lavender, Palette::Snow, Palette::Coral};
    for (int i = 0; i < 60; ++i) {
        float a = r.Range(0, 6.2831853f), d = r.Range(5.8f, 11.f);
        Vector3 p{std::sin(a) * d, 0, std::cos(a) * d};
        // The stem is centred at half its height, so it runs from 0 to 0.22; the flower's head at
        // 0.24 with radius 0.07 overlaps its tip.
        ModelBuilder::BuildPart(root, "Stem", Mesh::Cylinder(0.02f, 0.22f, 4), Palette::LeafDark,
                                p + Vector3{0, 0.11f, 0});
        ModelBuilder::BuildPart(root, "Flower", Mesh::Sphere(0.07f, 6, 4), petals[i % 5], p + Vector3{0, 0.24f, 0});
    }
    // Distant hills and clouds.
    for (int i = 0; i < 9; ++i) {
        float a = static_cast<float>(i) / 9.f * 6.2831853f + r.Range(-0.2f, 0.2f);
        float d = r.Range(34.f, 42.f);
        Color c = i % 2 ? Palette::Leaf : Palette::Soften(Palette::LeafDark, 0.2f);
        // Flattened spheres sunk below the meadow: radius 9 to 14 times 0.55, less 3, leaves tops
        // about 2 to 4.7 high.
        ModelBuilder::BuildPart(root, "Hill", Mesh::Sphere(r.Range(9.f, 14.f), 12, 8), c,
                                {std::sin(a) * d, -3.f, std::cos(a) * d}, {}, {1.6f, 0.55f, 1.f});
    }
    for (int i = 0; i < 12; ++i) {
        float a = r.Range(0, 6.2831853f), d = r.Range(22.f, 34.f), y = r.Range(11.f, 17.f);
        GameObject* cloud = GameObject::Create("Cloud", root);
        cloud->transform()->SetLocalPosition({std::sin(a) * d, y, std::cos(a) * d});
        // Three puffs in a row at x -1.6, 0 and 1.6, close enough to merge into one cloud.
        for (int k = 0; k < 3; ++k)
            ModelBuilder::BuildPart(cloud->transform(), "Puff", Mesh::Sphere(r.Range(1.2f, 2.f), 8, 6), Palette::Snow,
                                    {static_cast<float>(k - 1) * 1.6f, r.Range(-0.3f, 0.4f), 0}, {},
                                    {1.2f, 0.7f, 0.9f});
    }

    // The campfire in the middle of the clearing.
    GameObject* fire = GameObject::Create("Campfire", root);
    for (int i = 0; i < 8; ++i) {
        float a = static_cast<float>(i) / 8.f * 6.2831853f;
        ModelBuilder::BuildPart(fire->transform(), "Stone", Mesh::Sphere(0.16f, 6, 4), Palette::StoneDark,
                                {std::sin(a) * 0.55f, 0.06f, std::cos(a) * 0.55f}, {}, {1.2f, 0.7f, 1.f});
    }
    ModelBuilder::BuildPart(fire->transform(), "Log", Mesh::Cylinder(0.08f, 0.8f, 6), Palette::Bark, {0, 0.1f, 0},
                            {90, 30, 0});
    ModelBuilder::BuildPart(fire->transform(), "Log", Mesh::Cylinder(0.08f, 0.8f, 6), Palette::Bark, {0, 0.14f, 0},
                            {90, -40, 0});
    // The flames have a parent of their own, so that Flicker stretches them without the stones,
    // the logs or the light.
    GameObject* flames = GameObject::Create("Flames", fire->transform());
    ModelBuilder::BuildPart(flames->transform(), "Flame", Mesh::Cone(0.3f, 0.75f, 6), Palette::Coral, {0, 0.45f, 0});
    ModelBuilder::BuildPart(flames->transform(), "Flame", Mesh::Cone(0.2f, 0.55f, 6), Palette::Butter,
                            {0.05f, 0.42f, 0.03f});
    ModelBuilder::BuildPart(flames->transform(), "Flame", Mesh::Cone(0.12f, 0.4f, 5), Palette::Snow,
                            {-0.03f, 0.38f, -0.02f});
    GameObject* glow = GameObject::Create("Glow", fire->transform());
    glow->transform()->SetLocalPosition({0, 0.8f, 0});
    auto* light = glow->AddComponent<Light>(LightType::Point, Color::FromRGB(0xFFB36B), 1.8f, 6.f);
    // Flicker sits on the campfire itself, so the returned object carries the animation along with
    // the flames and the light.
    auto* flicker = fire->AddComponent<Flicker>();
    flicker->flames = flames->transform();
    flicker->light = light;
    w.campfire = fire;

    GameObject* target = GameObject::Create("TitleTarget", root);
    target->transform()->SetLocalPosition({0, 0.6f, 0});
    w.titleTarget = target->transform();
    return w;
}

}  // namespace Mewlark::Scenes
