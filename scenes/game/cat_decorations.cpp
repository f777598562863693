/*
 * Finds the attachment points in a cat model by object name, hangs one group of simple shapes on
 * them for each wearable, and records the groups in a CharEquipment on the model. Each group is a
 * child of a moving part, so the hat and glasses nod with the head and hand-held items swing with
 * a front leg. Positions inside a group are relative to its attachment point. All groups end up
 * inactive, so a newly decorated cat wears nothing until one is activated.
 */
#include "scenes/game/cat_decorations.h"

#include <memory>
#include <string>

#include "platform/render/mesh_renderer.h"
#include "platform/render/model_builder.h"
#include "progression/char_equipment.h"

namespace Mewlark::Scenes {
using namespace platform;

namespace {
GameObject* Group(Transform* parent, const char* name, Vector3 pos = {}, Vector3 euler = {}) {
    GameObject* g = GameObject::Create(name, parent);
    g->transform()->SetLocalPosition(pos);
    g->transform()->SetLocalEulerAngles(euler);
    return g;
}

// Depth-first search, a parent before its children, that returns the match numbered nth counting
// from 0, or null when there are too few. The start object itself can match.
Transform* FindDeep(Transform* t, const std::string& name, int nth = 0) {
    int seen = 0;
    Transform* found = nullptr;
    std::function<void(Transform*)> walk = [&](Transform* x) {
        if (found) return;
        // The counter moves on only for a matching name, because && skips the increment otherwise.
        // With nth = 1 the first match compares 0 == 1 and the walk goes on; the second compares 1
        // == 1 and is taken.
        if (x->gameObject()->name == name && seen++ == nth) {
            found = x;
            return;
        }
        for (Transform* c : x->children()) walk(c);
    };
    walk(t);
    return found;
}

constexpr Color kStraw = Color::FromRGB(0xF6D98B);
constexpr Color kStrawDark = Color::FromRGB(0xE2BC62);
constexpr Color kRibbon = Color::FromRGB(0xF28C9B);
// Shared: the glasses and the dried fish's eyes both use it, just as kStraw colours both the hat's
// brim and the bag's buckle.
constexpr Color kFrame = Color::FromRGB(0x4E4458);
constexpr Color kLens = Color(0.78f, 0.9f, 1.f, 1);
constexpr Color kBag = Color::FromRGB(0x7FC4B8);
constexpr Color kBagFlap = Color::FromRGB(0x5FA89C);
constexpr Color kWood = Color::FromRGB(0xB58863);
constexpr Color kLeaf = Color::FromRGB(0x8CCB7E);
constexpr Color kPan = Color::FromRGB(0x5C5A68);
constexpr Color kPanInside = Color::FromRGB(0x7B7988);
constexpr Color kSteel = Color::FromRGB(0xD9DEE8);
constexpr Color kFish = Color::FromRGB(0x9EB7C9);
constexpr Color kFishBelly = Color::FromRGB(0xE4ECF2);
}  // namespace

// The model must not be null, and each call builds another full set. Part names must stay clear of
// "Torso", "Skull", "TailPart", "Paw", "EyeL" and "EyeR": ApplyCatVariant and ApplyCatFace pick
// renderers anywhere under the model by those names and would change a decoration too.
CharEquipment* AttachDecorations(GameObject* model) {
    Transform* root = model->transform();
    Transform* headTop = FindDeep(root, "HeadTop");
    // Has to come before headTop falls back to the root, or a model with no HeadTop would hang its
    // glasses on the root's parent.
    Transform* head = headTop ? headTop->parent() : root;
    Transform* back = FindDeep(root, "Back");
    // BuildCatModel names all four hips "Leg" and creates the front pair first, so index 1 is the
    // front leg at x = 0.16.
    Transform* paw = FindDeep(root, "Leg", 1);
    if (!headTop) headTop = root;
    if (!back) back = root;
    if (!paw) paw = root;

    // Indexed by EquipType; a slot that gets no model below stays null.
    std::vector<GameObject*> list(CharEquipment::Max, nullptr);

    // Hat: a straw sun hat with a pink ribbon, tipped back a little.
    GameObject* hat = Group(headTop, "Deco_Hat", {0, 0.01f, -0.02f}, {-8, 0, 4});
    ModelBuilder::BuildPart(hat->transform(), "Brim", Mesh::Cylinder(0.34f, 0.03f, 14), kStraw, {0, 0, 0});
    ModelBuilder::BuildPart(hat->transform(), "Crown", Mesh::Cylinder(0.17f, 0.16f, 12), kStrawDark, {0, 0.09f, 0});
    // Slightly wider than the crown (0.175 against 0.17), so the ribbon shows outside the straw.
    ModelBuilder::BuildPart(hat->transform(), "Band", Mesh::Cylinder(0.175f, 0.05f, 12), kRibbon, {0, 0.04f, 0});
    ModelBuilder::BuildPart(hat->transform(), "Bow", Mesh::Sphere(0.05f, 6, 4), kRibbon, {0.16f, 0.05f, 0.05f}, {},
                            {0.6f, 1, 1.4f});
    list[CharEquipment::Hat] = hat;

    // Glasses: two round lenses and a bridge in front of the eyes.
    GameObject* glasses = Group(head, "Deco_Glasses", {0, 0.04f, 0.235f});
    // The centres nearly match the eyes at x = ±0.105. The quarter turn about x makes the discs
    // face along z.
    for (float x : {-0.11f, 0.11f}) {
        ModelBuilder::BuildPart(glasses->transform(), "Frame", Mesh::Cylinder(0.085f, 0.02f, 12), kFrame, {x, 0, 0},
                                {90, 0, 0});
        ModelBuilder::BuildPart(glasses->transform(), "Lens", Mesh::Cylinder(0.068f, 0.024f, 12), kLens, {x, 0, 0.002f},
                                {90, 0, 0});
    }
    // The frames leave a gap of 2 * (0.11 - 0.085) = 0.05, so a width of 0.07 overlaps each rim by
    // 0.01.
    ModelBuilder::BuildPart(glasses->transform(), "Bridge", Mesh::Box({0.07f, 0.02f, 0.02f}), kFrame, {0, 0.01f, 0});
    ModelBuilder::BuildPart(glasses->transform(), "ArmL", Mesh::Box({0.02f, 0.02f, 0.2f}), kFrame, {-0.19f, 0, -0.1f});
    ModelBuilder::BuildPart(glasses->transform(), "ArmR", Mesh::Box({0.02f, 0.02f, 0.2f}), kFrame, {0.19f, 0, -0.1f});
    list[CharEquipment::Glasses] = glasses;

    // Bag: a mint backpack with a flap and two straps.
    GameObject* bag = Group(back, "Deco_Bag", {0, 0.06f, -0.06f});
    ModelBuilder::BuildPart(bag->transform(), "Pack", Mesh::RoundedBox({0.36f, 0.26f, 0.3f}, 0.08f, 2), kBag,
                            {0, 0, 0});
    ModelBuilder::BuildPart(bag->transform(), "Flap", Mesh::RoundedBox({0.37f, 0.08f, 0.22f}, 0.03f, 1), kBagFlap,
                            {0, 0.13f, 0.02f});
    // z = -0.15 is half the pack's depth of 0.3, which puts the buckle on the face towards the
    // tail.
    ModelBuilder::BuildPart(bag->transform(), "Buckle", Mesh::Box({0.06f, 0.05f, 0.03f}), kStraw, {0, 0.08f, -0.15f});
    ModelBuilder::BuildPart(bag->transform(), "StrapL", Mesh::Box({0.04f, 0.04f, 0.5f}), kBagFlap,
                            {-0.14f, -0.05f, 0.24f}, {20, 0, 0});
    ModelBuilder::BuildPart(bag->transform(), "StrapR", Mesh::Box({0.04f, 0.04f, 0.5f}), kBagFlap,
                            {0.14f, -0.05f, 0.24f}, {20, 0, 0});
    list[CharEquipment::Bag] = bag;

    // Hand-held items sit at the tip of the front paw, held up and forward.
    Vector3 grip{0.02f, -0.3f, 0.06f};
    // All four hand-held groups share this grip and tilt, with local y running along the item away
    // from the paw.
    GameObject* stick = Group(paw, "Deco_Stick", grip, {-55, 0, 0});
    ModelBuilder::BuildPart(stick->transform(), "Wood", Mesh::Cylinder(0.028f, 0.62f, 6), kWood, {0, 0.22f, 0});
    ModelBuilder::BuildPart(stick->transform(), "Twig", Mesh::Cylinder(0.018f, 0.18f, 5), kWood, {0.05f, 0.38f, 0},
                            {0, 0, -40});
    // Placed at the twig's tip: half its length, 0.09, tilted by 40 degrees from (0.05, 0.38) ends
    // near (0.11, 0.45).
    ModelBuilder::BuildPart(stick->transform(), "Leaf", Mesh::Sphere(0.07f, 6, 4), kLeaf, {0.11f, 0.46f, 0},
                            {0, 0, -30}, {1, 0.45f, 0.7f});
    ModelBuilder::BuildPart(stick->transform(), "Leaf", Mesh::Sphere(0.06f, 6, 4), kLeaf, {-0.04f, 0.55f, 0},
                            {0, 0, 25}, {1, 0.45f, 0.7f});
    list[CharEquipment::Stick] = stick;

    GameObject* pan = Group(paw, "Deco_Pan", grip, {-55, 0, 0});
    ModelBuilder::BuildPart(pan->transform(), "Handle", Mesh::Cylinder(0.025f, 0.3f, 6), kWood, {0, 0.1f, 0});
    ModelBuilder::BuildPart(pan->transform(), "Pan", Mesh::Cylinder(0.17f, 0.05f, 14), kPan, {0, 0.4f, 0}, {90, 0, 0});
    // Thicker than the pan and shifted along z, so it shows on the front face only; the egg and
    // yolk are stacked further out on the same side.
    ModelBuilder::BuildPart(pan->transform(), "Inside", Mesh::Cylinder(0.14f, 0.055f, 14), kPanInside,
                            {0, 0.4f, 0.004f}, {90, 0, 0});
    ModelBuilder::BuildPart(pan->transform(), "Egg", Mesh::Sphere(0.06f, 8, 4), Palette::Snow, {0, 0.4f, 0.03f}, {},
                            {1.3f, 1.1f, 0.3f});
    ModelBuilder::BuildPart(pan->transform(), "Yolk", Mesh::Sphere(0.03f, 6, 4), Palette::Butter,
                            {0.01f, 0.41f, 0.045f}, {}, {1, 1, 0.5f});
    list[CharEquipment::Pan] = pan;

    GameObject* fork = Group(paw, "Deco_Fork", grip, {-55, 0, 0});
    ModelBuilder::BuildPart(fork->transform(), "Handle", Mesh::Box({0.045f, 0.4f, 0.025f}), kSteel, {0, 0.16f, 0});
    ModelBuilder::BuildPart(fork->transform(), "Neck", Mesh::Box({0.14f, 0.05f, 0.025f}), kSteel, {0, 0.37f, 0});
    // The outer prongs reach 0.055 + 0.011 = 0.066, just within the neck's half width of 0.07.
    for (float x : {-0.055f, 0.f, 0.055f})
        ModelBuilder::BuildPart(fork->transform(), "Prong", Mesh::Box({0.022f, 0.16f, 0.022f}), kSteel, {x, 0.47f, 0});
    list[CharEquipment::Fork] = fork;

    GameObject* fish = Group(paw, "Deco_DeadFish", grip, {-55, 0, 0});
    ModelBuilder::BuildPart(fish->transform(), "FishBody", Mesh::Sphere(0.1f, 8, 6), kFish, {0, 0.3f, 0}, {},
                            {0.55f, 1.9f, 0.4f});
    // Front depth is 0.02 + 0.08 * 0.35 = 0.048 against the body's 0.1 * 0.4 = 0.04, so the pale
    // belly breaks through on one side only.
    ModelBuilder::BuildPart(fish->transform(), "FishBelly", Mesh::Sphere(0.08f, 8, 6), kFishBelly, {0, 0.3f, 0.02f}, {},
                            {0.45f, 1.6f, 0.35f});
    ModelBuilder::BuildPart(fish->transform(), "FishTail", Mesh::Cone(0.08f, 0.12f, 4), kFish, {0, 0.05f, 0},
                            {180, 0, 0}, {1, 1, 0.35f});
    // This bar and the next cross at 45 degrees either way to draw an X for the eye.
    ModelBuilder::BuildPart(fish->transform(), "FishEyeA", Mesh::Box({0.05f, 0.012f, 0.012f}), kFrame,
                            {0, 0.45f, 0.04f}, {0, 0, 45});
    ModelBuilder::BuildPart(fish->transform(), "FishEyeB", Mesh::Box({0.05f, 0.012f, 0.012f}), kFrame,
                            {0, 0.45f, 0.04f}, {0, 0, -45});
    list[CharEquipment::DeadFish] = fish;

    // Deactivating the group is enough to hide its parts; the check skips slots left null.
    for (GameObject* g : list)
        if (g) g->SetActive(false);
    auto* eq = model->AddComponent<CharEquipment>();
    eq->objectList = list;
    return eq;
}

}  // namespace Mewlark::Scenes
