#include "scenes/game/cat_model.h"

#include <cmath>

#include "platform/render/mesh_renderer.h"
#include "platform/render/model_builder.h"

namespace Mewlark::Scenes {
using namespace platform;

namespace {
struct CatLook {
    Color body, accent, marking;
    int pattern;  // 0 plain, 1 stripes, 2 patches
};
const CatLook kLooks[kCatCount] = {
    {Palette::Peach, Palette::Cream, Palette::Coral, 1},       // orange tabby
    {Palette::Charcoal, Palette::Snow, Palette::Snow, 2},      // tuxedo
    {Palette::Snow, Palette::Peach, Palette::Peach, 2},        // white with ginger patches
    {Palette::Stone, Palette::Snow, Palette::StoneDark, 1},    // grey tabby
    {Palette::Butter, Palette::Cream, Palette::Gold, 0},       // cream
    {Palette::Lavender, Palette::Snow, Palette::Lilac, 1},     // lilac
    {Palette::Soil, Palette::Cream, Palette::Bark, 1},         // brown tabby
    {Palette::Mint, Palette::Snow, Palette::LeafDark, 2},      // mint
    {Palette::Rose, Palette::Cream, Palette::Coral, 0},        // rose
    {Palette::Sky, Palette::Snow, Palette::Lilac, 2},          // sky blue
};

void Paint(GameObject* part, Color c) {
    if (!part) return;
    if (auto* r = part->GetComponent<MeshRenderer>()) r->material = ModelBuilder::ColorMaterial(c);
}

GameObject* Part(Transform* parent, const char* name, std::shared_ptr<Mesh> mesh, Color c, Vector3 pos,
                 Vector3 euler = {}, Vector3 scale = {1, 1, 1}) {
    GameObject* g = GameObject::Create(name, parent);
    g->transform()->SetLocalPosition(pos);
    g->transform()->SetLocalEulerAngles(euler);
    g->transform()->SetLocalScale(scale);
    g->AddComponent<MeshRenderer>(mesh, ModelBuilder::ColorMaterial(c));
    return g;
}

// Moves the cat's parts for the animator's current states.
class CatPoseDriver : public AnimatorDriver {
public:
    Transform *body = nullptr, *head = nullptr, *tail = nullptr;
    Transform* legs[4] = {nullptr, nullptr, nullptr, nullptr};
    void RemapReferences(const Remapper& m) override {
        AnimatorDriver::RemapReferences(m);
        m.Remap(body);
        m.Remap(head);
        m.Remap(tail);
        for (auto*& l : legs) m.Remap(l);
    }
    void OnAnimatorPose(Animator& a) override {
        if (!body) return;
        AnimatorStateInfo base = a.GetCurrentAnimatorStateInfo(0);
        AnimatorStateInfo action = a.GetCurrentAnimatorStateInfo(1);
        float t = base.normalizedTime;
        float phase = (t - std::floor(t)) * 6.2831853f;
        float lean = std::clamp(a.GetFloat("MoveX") / 7.5f, -1.f, 1.f);
        bool jumping = action.IsName("Jump");
        if (base.IsName("Dead")) {
            float k = std::min(1.f, t * 3.f);
            body->SetLocalPosition({0, 0.45f - 0.2f * k, 0});
            body->SetLocalEulerAngles({0, 0, 85.f * k});
            for (auto* l : legs) l->SetLocalEulerAngles({0, 0, 0});
            if (tail) tail->SetLocalEulerAngles({-20, 0, 0});
            return;
        }
        if (base.IsName("Run")) {
            float bob = std::fabs(std::sin(phase)) * 0.08f;
            body->SetLocalPosition({0, 0.45f + bob, 0});
            body->SetLocalEulerAngles({jumping ? -15.f : std::sin(phase) * 4.f, lean * 8.f, -lean * 12.f});
            float swing = jumping ? 0.f : 38.f;
            float tuck = jumping ? 50.f : 0.f;
            if (legs[0]) legs[0]->SetLocalEulerAngles({std::sin(phase) * swing - tuck, 0, 0});
            if (legs[1]) legs[1]->SetLocalEulerAngles({-std::sin(phase) * swing - tuck, 0, 0});
            if (legs[2]) legs[2]->SetLocalEulerAngles({-std::sin(phase) * swing + tuck, 0, 0});
            if (legs[3]) legs[3]->SetLocalEulerAngles({std::sin(phase) * swing + tuck, 0, 0});
            if (tail) tail->SetLocalEulerAngles({-35.f + std::sin(phase * 2) * 10.f, lean * 25.f, 0});
            if (head) head->SetLocalEulerAngles({std::sin(phase) * 3.f, -lean * 10.f, 0});
        } else {  // idle: breathing and a slow tail sway
            float breath = std::sin(phase) * 0.015f;
            body->SetLocalPosition({0, 0.45f + breath, 0});
            body->SetLocalEulerAngles({0, 0, 0});
            for (auto* l : legs) l->SetLocalEulerAngles({0, 0, 0});
            if (tail) tail->SetLocalEulerAngles({-50.f, std::sin(phase) * 25.f, 0});
            if (head) head->SetLocalEulerAngles({0, std::sin(phase * 0.5f) * 8.f, 0});
        }
    }
};
}  // namespace

std::shared_ptr<const AnimatorController> CatAnimatorController() {
    static std::shared_ptr<const AnimatorController> shared = [] {
        auto c = std::make_shared<AnimatorController>();
        c->name = "Cat";
        c->AddInt("CharState", 0).AddFloat("MoveX", 0).AddTrigger("Jump").AddTrigger("CancelJump");
        AnimatorLayer& base = c->AddLayer("Base");
        base.AddState("Idle", 1.6f, true);
        base.AddState("Run", 0.42f, true);
        base.AddState("Dead", 1.f, false);
        base.AddAnyStateTransition("Idle").When("CharState", AnimatorConditionMode::Equals, 0);
        base.AddAnyStateTransition("Run").When("CharState", AnimatorConditionMode::Equals, 1);
        base.AddAnyStateTransition("Dead").When("CharState", AnimatorConditionMode::Equals, 2);
        AnimatorLayer& action = c->AddLayer("Action");
        action.AddState("None", 1.f, true);
        action.AddState("Jump", 0.86f, false);
        action.AddTransition("None", "Jump").When("Jump");
        action.AddTransition("Jump", "None").When("CancelJump");
        action.AddTransition("Jump", "None").ExitTime(1.f);
        return std::shared_ptr<const AnimatorController>(c);
    }();
    return shared;
}

GameObject* BuildCatModel(Transform* parent, int variant) {
    const CatLook& look = kLooks[((variant % kCatCount) + kCatCount) % kCatCount];
    GameObject* root = GameObject::Create("CatModel", parent);
    GameObject* body = GameObject::Create("Body", root->transform());
    body->transform()->SetLocalPosition({0, 0.45f, 0});
    Part(body->transform(), "Torso", Mesh::RoundedBox({0.56f, 0.46f, 0.86f}, 0.18f, 2), look.body, {0, 0, 0});
    Part(body->transform(), "Belly", Mesh::RoundedBox({0.42f, 0.2f, 0.6f}, 0.08f, 2), look.accent, {0, -0.16f, 0.02f});
    if (look.pattern == 1) {
        for (int i = 0; i < 3; ++i)
            Part(body->transform(), "Stripe", Mesh::Box({0.58f, 0.06f, 0.09f}), look.marking, {0, 0.2f, -0.25f + i * 0.22f});
    } else if (look.pattern == 2) {
        Part(body->transform(), "Patch", Mesh::Sphere(0.16f, 8, 6), look.marking, {0.16f, 0.14f, -0.15f}, {}, {1, 0.6f, 1.3f});
        Part(body->transform(), "Patch", Mesh::Sphere(0.12f, 8, 6), look.marking, {-0.14f, 0.16f, 0.2f}, {}, {1, 0.6f, 1.2f});
    }
    GameObject* head = GameObject::Create("Head", body->transform());
    head->transform()->SetLocalPosition({0, 0.3f, 0.46f});
    Part(head->transform(), "Skull", Mesh::RoundedBox({0.5f, 0.42f, 0.42f}, 0.16f, 2), look.body, {0, 0, 0});
    Part(head->transform(), "Muzzle", Mesh::RoundedBox({0.26f, 0.14f, 0.12f}, 0.05f, 1), look.accent, {0, -0.08f, 0.21f});
    Part(head->transform(), "Nose", Mesh::Sphere(0.035f, 6, 4), Palette::Coral, {0, -0.03f, 0.28f});
    Part(head->transform(), "EarL", Mesh::Cone(0.11f, 0.2f, 4), look.body, {-0.15f, 0.27f, -0.02f}, {0, 45, -12});
    Part(head->transform(), "EarR", Mesh::Cone(0.11f, 0.2f, 4), look.body, {0.15f, 0.27f, -0.02f}, {0, 45, 12});
    Part(head->transform(), "EyeL", Mesh::Sphere(0.045f, 6, 4), Palette::Charcoal, {-0.11f, 0.04f, 0.21f});
    Part(head->transform(), "EyeR", Mesh::Sphere(0.045f, 6, 4), Palette::Charcoal, {0.11f, 0.04f, 0.21f});
    GameObject* headTop = GameObject::Create("HeadTop", head->transform());
    headTop->transform()->SetLocalPosition({0, 0.24f, 0});
    GameObject* neck = GameObject::Create("Neck", body->transform());
    neck->transform()->SetLocalPosition({0, 0.12f, 0.38f});
    GameObject* back = GameObject::Create("Back", body->transform());
    back->transform()->SetLocalPosition({0, 0.25f, -0.1f});

    auto* driver = body->AddComponent<CatPoseDriver>();
    driver->body = body->transform();
    driver->head = head->transform();
    const Vector3 legPos[4] = {{-0.17f, -0.12f, 0.3f}, {0.17f, -0.12f, 0.3f}, {-0.17f, -0.12f, -0.3f}, {0.17f, -0.12f, -0.3f}};
    for (int i = 0; i < 4; ++i) {
        GameObject* hip = GameObject::Create("Leg", body->transform());
        hip->transform()->SetLocalPosition(legPos[i]);
        Part(hip->transform(), "Paw", Mesh::Capsule(0.075f, 0.36f, 6), i % 2 ? look.body : look.accent, {0, -0.14f, 0});
        driver->legs[i] = hip->transform();
    }
    GameObject* tail = GameObject::Create("Tail", body->transform());
    tail->transform()->SetLocalPosition({0, 0.12f, -0.42f});
    Part(tail->transform(), "TailPart", Mesh::Capsule(0.055f, 0.55f, 6), look.body, {0, 0, -0.22f}, {90, 0, 0});
    driver->tail = tail->transform();

    auto* animator = root->AddComponent<Animator>();
    animator->SetController(CatAnimatorController());
    driver->animator = animator;
    return root;
}

void ApplyCatVariant(GameObject* model, int variant) {
    if (!model) return;
    const CatLook& look = kLooks[((variant % kCatCount) + kCatCount) % kCatCount];
    std::vector<MeshRenderer*> parts;
    model->GetComponentsInChildren(parts, true);
    for (MeshRenderer* r : parts) {
        const std::string& n = r->gameObject()->name;
        if (n == "Torso" || n == "Skull" || n == "EarL" || n == "EarR" || n == "TailPart") Paint(r->gameObject(), look.body);
        else if (n == "Belly" || n == "Muzzle") Paint(r->gameObject(), look.accent);
        else if (n == "Stripe" || n == "Patch") Paint(r->gameObject(), look.marking);
    }
    std::vector<Transform*> legs;
    int i = 0;
    for (MeshRenderer* r : parts)
        if (r->gameObject()->name == "Paw") Paint(r->gameObject(), (i++ % 2) ? look.body : look.accent);
}

void ApplyCatFace(GameObject* model, int aniState) {
    if (!model) return;
    std::vector<MeshRenderer*> parts;
    model->GetComponentsInChildren(parts, true);
    for (MeshRenderer* r : parts) {
        const std::string& n = r->gameObject()->name;
        if (n == "EyeL" || n == "EyeR") r->transform()->SetLocalScale(aniState == 2 ? Vector3{1.4f, 0.25f, 1} : Vector3{1, 1, 1});
    }
}

}  // namespace Mewlark::Scenes
