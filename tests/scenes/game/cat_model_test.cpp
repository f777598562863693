// The cat model as one animal: in every pose of its animations each leg, the
// tail and the head overlap the torso and the eyes sit in the head (no part
// floats apart), every decoration touches the cat where it is worn, and the
// model stays within its triangle budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/test_harness.h"
#include "platform/render/animator.h"
#include "platform/render/mesh_renderer.h"
#include "progression/char_equipment.h"
#include "scenes/game/cat_decorations.h"
#include "scenes/game/cat_model.h"

namespace Mewlark {
namespace {
using namespace platform;

struct Tri {
    Vector3 a, b, c;
};

// A renderer's triangles in world space.
std::vector<Tri> WorldTriangles(const MeshRenderer* r) {
    std::vector<Tri> out;
    const Mesh& m = *r->mesh;
    const Transform* w = r->transform();
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
        out.push_back({w->TransformPoint(m.vertices[m.indices[i]]), w->TransformPoint(m.vertices[m.indices[i + 1]]),
                       w->TransformPoint(m.vertices[m.indices[i + 2]])});
    return out;
}

std::vector<Vector3> WorldVertices(const MeshRenderer* r) {
    std::vector<Vector3> out;
    for (Vector3 v : r->mesh->vertices) out.push_back(r->transform()->TransformPoint(v));
    return out;
}

// Inside a closed mesh: a ray from the point crosses its surface an odd
// number of times (a slanted ray, so it misses edges and seams).
bool Inside(const std::vector<Tri>& mesh, Vector3 p) {
    const Vector3 d = Vector3{0.31f, 0.87f, 0.38f}.normalized();
    int crossings = 0;
    for (const Tri& t : mesh) {
        Vector3 e1 = t.b - t.a, e2 = t.c - t.a, h = Vector3::Cross(d, e2);
        float det = Vector3::Dot(e1, h);
        if (std::fabs(det) < 1e-9f) continue;
        float inv = 1.f / det;
        Vector3 s = p - t.a;
        float u = Vector3::Dot(s, h) * inv;
        if (u < 0 || u > 1) continue;
        Vector3 q = Vector3::Cross(s, e1);
        float v = Vector3::Dot(d, q) * inv;
        if (v < 0 || u + v > 1) continue;
        if (Vector3::Dot(e2, q) * inv > 0) ++crossings;
    }
    return crossings % 2 == 1;
}

// Distance from a point to a triangle.
float Distance(const Tri& t, Vector3 p) {
    Vector3 n = Vector3::Cross(t.b - t.a, t.c - t.a);
    float len = n.magnitude();
    if (len < 1e-9f) return (p - t.a).magnitude();
    n = n * (1.f / len);
    Vector3 onPlane = p - n * Vector3::Dot(p - t.a, n);
    auto sameSide = [&](Vector3 x, Vector3 y, Vector3 z) { return Vector3::Dot(Vector3::Cross(y - x, onPlane - x), n) >= 0; };
    if (sameSide(t.a, t.b, t.c) && sameSide(t.b, t.c, t.a) && sameSide(t.c, t.a, t.b)) return (p - onPlane).magnitude();
    auto seg = [&](Vector3 x, Vector3 y) {
        Vector3 e = y - x;
        float k = std::clamp(Vector3::Dot(p - x, e) / std::max(1e-9f, Vector3::Dot(e, e)), 0.f, 1.f);
        return (p - (x + e * k)).magnitude();
    };
    return std::min({seg(t.a, t.b), seg(t.b, t.c), seg(t.c, t.a)});
}

class CatModelTest : public ::testing::Test {
protected:
    TestHarness h_;
    GameObject* root_ = GameObject::Create("Root");

    static std::vector<MeshRenderer*> Renderers(GameObject* g, const std::string& name) {
        std::vector<MeshRenderer*> all, out;
        g->GetComponentsInChildren(all, false);
        for (MeshRenderer* r : all)
            if (r->gameObject()->name == name) out.push_back(r);
        return out;
    }
    static bool Overlaps(const MeshRenderer* part, const std::vector<Tri>& into) {
        for (Vector3 v : WorldVertices(part))
            if (Inside(into, v)) return true;
        return false;
    }
};

TEST_F(CatModelTest, EveryPartOfEveryCatStaysJoinedInEveryPose) {
    struct Pose {
        const char* what;
        int charState;
        float moveX;
        bool jump;
        float seconds;
    };
    // Idle breathing, the run's stride at several phases and steering hard
    // either way, the jump's tuck, the game-over roll.
    const Pose poses[] = {{"idle", 0, 0, false, 0.4f},      {"idle later", 0, 0, false, 1.1f},
                          {"run", 1, 0, false, 0.1f},       {"run mid-stride", 1, 0, false, 0.21f},
                          {"run steering left", 1, -7.5f, false, 0.3f}, {"run steering right", 1, 7.5f, false, 0.36f},
                          {"jump", 1, 3, true, 0.2f},       {"game over", 2, 0, false, 0.6f}};
    for (int variant = 0; variant < Scenes::kCatCount; ++variant) {
        for (const Pose& pose : poses) {
            GameObject* cat = Scenes::BuildCatModel(root_->transform(), variant);
            auto* animator = cat->GetComponent<Animator>();
            animator->SetInteger("CharState", pose.charState);
            animator->SetFloat("MoveX", pose.moveX);
            if (pose.jump) animator->SetTrigger("Jump");
            for (float t = 0; t < pose.seconds; t += 1.f / 60.f) animator->Advance(1.f / 60.f);
            std::string at = "cat " + std::to_string(variant) + ", " + pose.what;
            auto torso = Renderers(cat, "Torso");
            auto skull = Renderers(cat, "Skull");
            ASSERT_EQ(torso.size(), 1u) << at;
            ASSERT_EQ(skull.size(), 1u) << at;
            std::vector<Tri> torsoTris = WorldTriangles(torso[0]), headTris = WorldTriangles(skull[0]);
            auto paws = Renderers(cat, "Paw");
            ASSERT_EQ(paws.size(), 4u) << at;
            for (size_t i = 0; i < paws.size(); ++i) EXPECT_TRUE(Overlaps(paws[i], torsoTris)) << at << ": leg " << i;
            ASSERT_EQ(Renderers(cat, "TailPart").size(), 1u) << at;
            EXPECT_TRUE(Overlaps(skull[0], torsoTris)) << at << ": head";
            // Nothing else is laid on the surface apart from it: every other
            // part (tail, eyes, markings if any) sinks into the torso or head.
            std::vector<MeshRenderer*> all;
            cat->GetComponentsInChildren(all, false);
            for (MeshRenderer* r : all) {
                if (r == torso[0] || r == skull[0]) continue;
                EXPECT_TRUE(Overlaps(r, torsoTris) || Overlaps(r, headTris)) << at << ": " << r->gameObject()->name;
            }
            // The feet stand on the ground while idle.
            if (pose.charState == 0) {
                float lowest = std::numeric_limits<float>::max();
                for (MeshRenderer* p : paws)
                    for (Vector3 v : WorldVertices(p)) lowest = std::min(lowest, v.y);
                EXPECT_NEAR(lowest, 0.f, 0.04f) << at;
            }
            Destroy(cat);
            h_.Frame();
        }
    }
}

TEST_F(CatModelTest, EachDecorationTouchesTheCatWhereItIsWorn) {
    GameObject* cat = Scenes::BuildCatModel(root_->transform(), 0);
    CharEquipment* eq = Scenes::AttachDecorations(cat);
    ASSERT_NE(eq, nullptr);
    std::vector<Tri> catTris;
    for (const char* part : {"Torso", "Skull", "Paw", "TailPart", "EyeL", "EyeR"})
        for (MeshRenderer* r : Renderers(cat, part))
            for (const Tri& t : WorldTriangles(r)) catTris.push_back(t);
    ASSERT_FALSE(catTris.empty());
    for (GameObject* deco : eq->objectList) {
        if (!deco) continue;
        deco->SetActive(true);
        std::vector<MeshRenderer*> pieces;
        deco->GetComponentsInChildren(pieces, false);
        ASSERT_FALSE(pieces.empty()) << deco->name;
        float nearest = std::numeric_limits<float>::max();
        for (MeshRenderer* piece : pieces)
            for (Vector3 v : WorldVertices(piece)) {
                if (Inside(catTris, v)) nearest = 0;
                for (const Tri& t : catTris) nearest = std::min(nearest, Distance(t, v));
            }
        EXPECT_LT(nearest, 0.04f) << deco->name << " floats " << nearest << " from the cat";
        deco->SetActive(false);
    }
}

TEST_F(CatModelTest, EveryCatKeepsToItsTriangleBudget) {
    // The cat is on screen all run long; the budget of the render pass
    // leaves it about 1,000 triangles.
    for (int variant = 0; variant < Scenes::kCatCount; ++variant) {
        GameObject* cat = Scenes::BuildCatModel(root_->transform(), variant);
        std::vector<MeshRenderer*> all;
        cat->GetComponentsInChildren(all, false);
        int triangles = 0, vertices = 0;
        for (MeshRenderer* r : all) {
            triangles += r->mesh->triangleCount();
            vertices += r->mesh->vertexCount();
        }
        EXPECT_LE(triangles, 1000) << "cat " << variant;
        std::printf("cat %d: %d triangles, %d vertices in %zu parts\n", variant, triangles, vertices, all.size());
        EXPECT_GT(triangles, 200) << "cat " << variant;
        Destroy(cat);
    }
}

}  // namespace
}  // namespace Mewlark
