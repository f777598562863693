#include "scenes/game/cat_model.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/render/matrix.h"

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

// Moves the cat's parts for the animator's current states.
class CatPoseDriver : public CatRigDriver {
public:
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

namespace {
// ------------------------------------------------------------ one-piece body

// A cross-section of a lofted part: its place along z, the height of its
// centre, its half width and half height.
struct Ring {
    float z, y, hw, hh;
};
constexpr int kSides = 8;  // faces around a ring; face 0 is the underside, 4 the top (the caps list 8 points)

// A point of a ring: a rounded square (superellipse) through 8 corners offset
// half a face, so the loft has a flat underside, top and flanks.
Vector3 RingPoint(const Ring& r, int k) {
    float a = (-90.f - 180.f / kSides + 360.f * static_cast<float>(k) / kSides) * kDeg2Rad;
    float c = std::cos(a), s = std::sin(a);
    constexpr float e = 2.f / 2.6f;
    float x = std::copysign(std::pow(std::fabs(c), e), c), y = std::copysign(std::pow(std::fabs(s), e), s);
    return {r.hw * x, r.y + r.hh * y, r.z};
}

// A flat-coloured polygon (a quad or a fan around its first point), facing
// away from the part's axis (the winding of the mesh builders).
void AddFace(Mesh& m, std::initializer_list<Vector3> points, Color col, Vector3 inside) {
    const Vector3* p = points.begin();
    const size_t n = points.size();
    Vector3 normal = Vector3::Cross(p[1] - p[0], p[2] - p[0]);
    bool flip = Vector3::Dot(normal, (p[0] + p[1] + p[2]) * (1.f / 3.f) - inside) < 0;
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (Vector3 v : points) {
        m.vertices.push_back(v);
        m.colors.push_back(col);
    }
    for (std::uint32_t k = 1; k + 1 < n; ++k) {
        if (flip) m.indices.insert(m.indices.end(), {base, base + k + 1, base + k});
        else m.indices.insert(m.indices.end(), {base, base + k, base + k + 1});
    }
}

// Closed loft through the rings (capped at both ends), each face coloured by
// `colour(face, band)`: markings are faces of the body itself, not pieces on it.
template <typename ColourOf>
void AddLoft(Mesh& m, const std::vector<Ring>& rings, ColourOf colour) {
    for (size_t b = 0; b + 1 < rings.size(); ++b) {
        Vector3 axis{0, (rings[b].y + rings[b + 1].y) * 0.5f, (rings[b].z + rings[b + 1].z) * 0.5f};
        for (int j = 0; j < kSides; ++j)
            AddFace(m, {RingPoint(rings[b], j), RingPoint(rings[b], j + 1), RingPoint(rings[b + 1], j + 1), RingPoint(rings[b + 1], j)},
                    colour(j, static_cast<int>(b)), axis);
    }
    for (size_t end : {size_t{0}, rings.size() - 1}) {
        const Ring& r = rings[end];
        Vector3 inside{0, r.y, end == 0 ? r.z + 1.f : r.z - 1.f};
        Color c = colour(-1, end == 0 ? -1 : static_cast<int>(rings.size()));
        AddFace(m, {RingPoint(r, 0), RingPoint(r, 1), RingPoint(r, 2), RingPoint(r, 3), RingPoint(r, 4), RingPoint(r, 5),
                    RingPoint(r, 6), RingPoint(r, 7)},
                c, inside);
    }
}

void AddPart(Mesh& m, const Mesh& part, Color c, Vector3 pos, Vector3 euler = {}, Vector3 scale = {1, 1, 1}) {
    m.Append(part, Matrix4x4::TRS(pos, Quaternion::Euler(euler), scale), c);
}

// Torso and neck in the body's space (the body sits 0.45 above the feet):
// haunches at the back, a dip at the waist, the chest rising towards the head.
const std::vector<Ring>& TorsoRings() {
    static const std::vector<Ring> rings = {
        {-0.45f, 0.05f, 0.12f, 0.11f}, {-0.39f, 0.02f, 0.23f, 0.2f},  {-0.29f, 0.01f, 0.28f, 0.23f},
        {-0.2f, 0.01f, 0.28f, 0.23f},  {-0.1f, 0.f, 0.265f, 0.22f},   {-0.02f, 0.f, 0.26f, 0.22f},
        {0.08f, 0.01f, 0.265f, 0.225f}, {0.16f, 0.02f, 0.27f, 0.23f}, {0.28f, 0.04f, 0.26f, 0.23f},
        {0.38f, 0.08f, 0.22f, 0.2f},   {0.46f, 0.13f, 0.13f, 0.12f},
    };
    return rings;
}

// The head in its own space: a rounded skull whose flat face carries the eyes.
const std::vector<Ring>& HeadRings() {
    static const std::vector<Ring> rings = {
        {-0.2f, 0.f, 0.13f, 0.11f}, {-0.13f, 0.f, 0.22f, 0.18f}, {0.03f, 0.f, 0.26f, 0.21f},
        {0.15f, 0.f, 0.24f, 0.19f}, {0.21f, -0.01f, 0.18f, 0.14f},
    };
    return rings;
}

std::shared_ptr<Mesh> BuildTorsoMesh(const CatLook& look) {
    auto m = std::make_shared<Mesh>("CatTorso");
    AddLoft(*m, TorsoRings(), [&](int face, int band) {
        bool under = face == 0 || ((face == 1 || face == 7) && band >= 6);
        if (face >= 0 && under && band >= 1 && band <= 9) return look.accent;  // belly and chest
        if (look.pattern == 1 && (band == 2 || band == 4 || band == 6) && face >= 2 && face <= 6) return look.marking;
        if (look.pattern == 2 && ((face == 3 && (band == 2 || band == 3)) || (face >= 5 && face <= 6 && band >= 6 && band <= 7)))
            return look.marking;
        return look.body;
    });
    m->RecalculateNormals();
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> BuildHeadMesh(const CatLook& look) {
    auto m = std::make_shared<Mesh>("CatHead");
    AddLoft(*m, HeadRings(), [&](int face, int band) {
        if (look.pattern == 1 && band == 1 && face >= 3 && face <= 5) return look.marking;  // a stripe over the crown
        return look.body;
    });
    static const std::shared_ptr<Mesh> muzzle = Mesh::RoundedBox({0.25f, 0.13f, 0.1f}, 0.05f, 1);
    static const std::shared_ptr<Mesh> nose = Mesh::Sphere(0.035f, 5, 3);
    static const std::shared_ptr<Mesh> ear = Mesh::Cone(0.11f, 0.21f, 4);
    static const std::shared_ptr<Mesh> innerEar = Mesh::Cone(0.06f, 0.13f, 3);
    AddPart(*m, *muzzle, look.accent, {0, -0.075f, 0.21f});
    AddPart(*m, *nose, Palette::Coral, {0, -0.02f, 0.265f});
    for (float side : {-1.f, 1.f}) {
        AddPart(*m, *ear, look.body, {side * 0.14f, 0.255f, -0.02f}, {0, 45, -side * 12});
        AddPart(*m, *innerEar, Palette::Coral, {side * 0.135f, 0.245f, 0.025f}, {0, 0, -side * 12});
    }
    m->RecalculateNormals();
    m->RecalculateBounds();
    return m;
}

// The meshes of each variant, made once and shared by every cat of that look.
struct CatMeshes {
    std::shared_ptr<Mesh> torso, head;
};
const CatMeshes& MeshesFor(int variant) {
    static CatMeshes all[kCatCount];
    int v = ((variant % kCatCount) + kCatCount) % kCatCount;
    if (!all[v].torso) all[v] = {BuildTorsoMesh(kLooks[v]), BuildHeadMesh(kLooks[v])};
    return all[v];
}

GameObject* MeshPart(Transform* parent, const char* name, std::shared_ptr<Mesh> mesh, Vector3 pos) {
    GameObject* g = GameObject::Create(name, parent);
    g->transform()->SetLocalPosition(pos);
    g->AddComponent<MeshRenderer>(std::move(mesh), ModelBuilder::VertexColorMaterial());
    return g;
}
}  // namespace

GameObject* BuildCatModel(Transform* parent, int variant) {
    const CatLook& look = kLooks[((variant % kCatCount) + kCatCount) % kCatCount];
    const CatMeshes& meshes = MeshesFor(variant);
    GameObject* root = GameObject::Create("CatModel", parent);
    GameObject* body = GameObject::Create("Body", root->transform());
    body->transform()->SetLocalPosition({0, 0.45f, 0});
    MeshPart(body->transform(), "Torso", meshes.torso, {0, 0, 0});
    // The head's back sinks into the rising chest, so it stays joined while
    // it nods and turns.
    GameObject* head = GameObject::Create("Head", body->transform());
    head->transform()->SetLocalPosition({0, 0.3f, 0.46f});
    MeshPart(head->transform(), "Skull", meshes.head, {0, 0, 0});
    static const std::shared_ptr<Mesh> eye = Mesh::Sphere(0.045f, 6, 4);
    ModelBuilder::BuildPart(head->transform(), "EyeL", eye, Palette::Charcoal, {-0.105f, 0.035f, 0.205f});
    ModelBuilder::BuildPart(head->transform(), "EyeR", eye, Palette::Charcoal, {0.105f, 0.035f, 0.205f});
    GameObject* headTop = GameObject::Create("HeadTop", head->transform());
    headTop->transform()->SetLocalPosition({0, 0.24f, 0});
    GameObject* neck = GameObject::Create("Neck", body->transform());
    neck->transform()->SetLocalPosition({0, 0.12f, 0.38f});
    GameObject* back = GameObject::Create("Back", body->transform());
    back->transform()->SetLocalPosition({0, 0.25f, -0.1f});

    auto* driver = body->AddComponent<CatPoseDriver>();
    driver->body = body->transform();
    driver->head = head->transform();
    // Legs hang from hips inside the torso: the top of each leg stays inside
    // it through the whole stride and the jump's tuck.
    // Front and back legs have a mesh each: a mesh drawn at most twice in a
    // frame is merged with the cat's other parts into one draw.
    static const std::shared_ptr<Mesh> legs[2] = {Mesh::Capsule(0.08f, 0.42f, 6, 4), Mesh::Capsule(0.08f, 0.42f, 6, 4)};
    const Vector3 legPos[4] = {{-0.16f, -0.1f, 0.3f}, {0.16f, -0.1f, 0.3f}, {-0.16f, -0.1f, -0.29f}, {0.16f, -0.1f, -0.29f}};
    for (int i = 0; i < 4; ++i) {
        GameObject* hip = GameObject::Create("Leg", body->transform());
        hip->transform()->SetLocalPosition(legPos[i]);
        ModelBuilder::BuildPart(hip->transform(), "Paw", legs[i / 2], i % 2 ? look.body : look.accent, {0, -0.14f, 0});
        driver->legs[i] = hip->transform();
    }
    GameObject* tail = GameObject::Create("Tail", body->transform());
    tail->transform()->SetLocalPosition({0, 0.1f, -0.38f});
    static const std::shared_ptr<Mesh> tailMesh = Mesh::Capsule(0.06f, 0.62f, 6, 4);
    ModelBuilder::BuildPart(tail->transform(), "TailPart", tailMesh, look.body, {0, 0, -0.25f}, {90, 0, 0});
    driver->tail = tail->transform();

    auto* animator = root->AddComponent<Animator>();
    animator->SetController(CatAnimatorController());
    driver->animator = animator;
    return root;
}

void ApplyCatVariant(GameObject* model, int variant) {
    if (!model) return;
    const CatLook& look = kLooks[((variant % kCatCount) + kCatCount) % kCatCount];
    const CatMeshes& meshes = MeshesFor(variant);
    std::vector<MeshRenderer*> parts;
    model->GetComponentsInChildren(parts, true);
    int leg = 0;
    for (MeshRenderer* r : parts) {
        const std::string& n = r->gameObject()->name;
        if (n == "Torso") r->mesh = meshes.torso;
        else if (n == "Skull") r->mesh = meshes.head;
        else if (n == "TailPart") Paint(r->gameObject(), look.body);
        else if (n == "Paw") Paint(r->gameObject(), (leg++ % 2) ? look.body : look.accent);
    }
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
