// What the draw planner makes of a scene: still renderers merged into one
// draw per chunk (faces pressed against a solid neighbour left out), moving
// ones instanced, parts of one moving model merged per frame, near to far
// order, the fog's end as a cull distance, and chunks merged again only for
// changes in view.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/core/test_harness.h"
#include "platform/render/camera.h"
#include "platform/render/draw_planner.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"

using namespace platform;

namespace {

class DrawPlannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RenderSettings::ResetToDefaults();
        RenderSettings::fog = false;
        GameObject* c = GameObject::Create("Main Camera");
        c->transform()->SetPosition({0, 5, -10});
        cam_ = c->AddComponent<Camera>();
        cam_->farClipPlane = 500;
        planner_.stillFrames = 3;
    }
    MeshRenderer* Make(Vector3 at, std::shared_ptr<Mesh> mesh = nullptr, std::shared_ptr<Material> mat = nullptr) {
        GameObject* go = GameObject::Create("thing");
        go->transform()->SetPosition(at);
        return go->AddComponent<MeshRenderer>(mesh ? mesh : box_, mat ? mat : material_);
    }
    // Plans `n` frames in a row (the planner counts still frames itself).
    void Plan(int n = 1) {
        for (int i = 0; i < n; ++i) planner_.Plan(*cam_, 9.f / 16.f, ++frame_);
    }
    int MergedDraws() const {
        int n = 0;
        for (const DrawBatch& b : planner_.opaque()) n += b.merged;
        return n;
    }
    int Triangles() const {
        int n = 0;
        for (const DrawBatch& b : planner_.opaque()) n += b.mesh->triangleCount() * b.count;
        return n;
    }

    TestHarness h_;
    Camera* cam_ = nullptr;
    DrawPlanner planner_;
    long long frame_ = 0;
    std::shared_ptr<Mesh> box_ = Mesh::Box({2, 2, 2});
    std::shared_ptr<Material> material_ = Material::Create("white", Color::white());
};

TEST_F(DrawPlannerTest, StillRenderersBecomeOneDrawPerChunkMovingOnesStayInstanced) {
    for (int i = 0; i < 12; ++i) Make({float(i % 4) * 2.f - 3.f, 0, float(i / 4) * 2.f + 5.f});
    Plan();
    // Not still yet: one instanced draw of the shared mesh.
    ASSERT_EQ(planner_.opaque().size(), 1u);
    EXPECT_EQ(planner_.opaque()[0].count, 12);
    EXPECT_FALSE(planner_.opaque()[0].merged);

    Plan(3);
    ASSERT_EQ(planner_.opaque().size(), 1u);
    EXPECT_TRUE(planner_.opaque()[0].merged);
    EXPECT_EQ(planner_.stats().merged, 12);
    EXPECT_EQ(planner_.stats().rebuilt, 1);  // the frame they count as still
    Plan();
    EXPECT_EQ(planner_.stats().rebuilt, 0);  // kept since

    // One starts moving: it leaves the chunk (merged again) and is drawn on its own.
    MeshRenderer* mover = MeshRenderer::All().front();
    mover->transform()->Translate({0, 0.1f, 0});
    Plan();
    EXPECT_EQ(planner_.stats().merged, 11);
    EXPECT_EQ(planner_.stats().rebuilt, 1);
    ASSERT_EQ(planner_.dynamicRenderers().size(), 1u);
    EXPECT_EQ(planner_.dynamicRenderers()[0], mover);
}

TEST_F(DrawPlannerTest, ColoursTravelPerInstanceAndIntoMergedVertices) {
    // Materials that differ only in colour share a draw; the colour is kept.
    auto red = Material::Create("red", Color(1, 0, 0));
    auto blue = Material::Create("blue", Color(0, 0, 1));
    for (int i = 0; i < 4; ++i) Make({float(i) * 1.5f - 2.25f, 0, 10}, box_, i % 2 ? red : blue);
    Plan();
    ASSERT_EQ(planner_.opaque().size(), 1u);
    const DrawBatch& b = planner_.opaque()[0];
    ASSERT_EQ(b.count, 4);
    int reds = 0;
    for (int k = 0; k < 4; ++k) reds += planner_.instanceData()[b.offset + size_t(k) * DrawPlanner::kInstanceFloats + 16] == 1.f;
    EXPECT_EQ(reds, 2);

    Plan(3);
    ASSERT_EQ(MergedDraws(), 1);
    const Mesh& merged = *planner_.opaque()[0].mesh;
    int redVertices = 0;
    for (const Color& c : merged.colors) redVertices += c.r == 1.f && c.b == 0.f;
    EXPECT_EQ(redVertices, 2 * box_->vertexCount());
}

TEST_F(DrawPlannerTest, FacesPressedAgainstASolidNeighbourAreLeftOut) {
    auto solid = Mesh::Box({2, 2, 2});
    solid->fillsBounds = true;
    struct Case {
        const char* what;
        Vector3 second;
        bool secondSolid;
        int hiddenFaces;  // quads (two triangles each) left out
    };
    const Case cases[] = {
        {"side by side, touching", {2.02f, 0, 10}, true, 2},
        {"one in front of the other", {0, 0, 12.02f}, true, 2},
        {"stacked", {0, 2.02f, 10}, true, 2},
        {"a gap wider than a press", {2.5f, 0, 10}, true, 0},
        {"half a tile higher: the sides only half cover", {2.02f, 1.f, 10}, true, 0},
        {"next to a mesh that is not solid", {2.02f, 0, 10}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::Get().Reset();
        SetUp();
        Make({0, 0, 10}, solid);
        Make(c.second, c.secondSolid ? solid : box_);
        Plan(4);
        ASSERT_EQ(MergedDraws(), 1);
        EXPECT_EQ(Triangles(), 24 - 2 * c.hiddenFaces);
        // The corners of the faces left out go too: a software renderer
        // shades every vertex a draw holds.
        EXPECT_EQ(planner_.opaque()[0].mesh->vertexCount(), 2 * solid->vertexCount() - 4 * c.hiddenFaces);
        EXPECT_EQ(planner_.stats().merged, 2);
    }
}

TEST_F(DrawPlannerTest, EachDrawIsToldWhichPointLightsReachItsMembers) {
    Make({0, 0, 10});
    Make({2, 0, 12});
    Make({0, 0, 100});  // a chunk of its own, far from every light
    // Centre and range: touching the first box's corner, off in the air, and
    // just short of the second box.
    planner_.lightSpheres = {{1.5f, 1.5f, 8.5f, 1.f}, {40, 40, 40, 5}, {5.2f, 0, 12, 2.f}};
    auto lightsAt = [&](float z) {  // of the chunk holding z
        for (const DrawBatch& b : planner_.opaque())
            if (b.mesh->bounds.min().z <= z && b.mesh->bounds.max().z >= z) return static_cast<int>(b.lights);
        return -1;
    };
    Plan();
    // Instanced (not still yet): one draw of all three, lit by the first.
    ASSERT_EQ(planner_.opaque().size(), 1u);
    EXPECT_EQ(planner_.opaque()[0].lights, 1u);
    Plan(3);
    ASSERT_EQ(MergedDraws(), 2);
    EXPECT_EQ(lightsAt(10), 1);
    EXPECT_EQ(lightsAt(100), 0);
    // The third light moves into reach of the second box.
    planner_.lightSpheres[2].x = 4.5f;
    Plan();
    EXPECT_EQ(lightsAt(10), 1 | 4);
    planner_.lightSpheres.clear();
    Plan();
    EXPECT_EQ(lightsAt(10), 0);
}

TEST_F(DrawPlannerTest, FarAwayDecorationsAreLeftOutAndDetailedMeshesTakeTheirFarVersion) {
    // Fog from 20 to 100: detail ends at 40.
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::Linear;
    RenderSettings::fogStartDistance = 20;
    RenderSettings::fogEndDistance = 100;
    auto detailed = Mesh::Sphere(1.f, 12, 8);  // 192 triangles
    detailed->farVersion = Mesh::Box({2, 2, 2});
    auto decoration = Mesh::Box({0.2f, 0.2f, 0.2f});
    decoration->dropWhenFar = true;
    auto pebble = Mesh::Box({0.3f, 0.3f, 0.3f});  // moving, and dropped when far
    pebble->dropWhenFar = true;
    Make({0, 0, 70}, detailed);
    Make({1, 0, 70}, decoration);
    MeshRenderer* rolling = Make({-1, 0, 72}, pebble);
    Plan(4);
    EXPECT_FLOAT_EQ(planner_.detailDistance(), 40.f);
    rolling->transform()->Translate({0, 0, 0.01f});
    Plan();
    // Far: the box for the sphere, no decoration, no pebble.
    ASSERT_EQ(planner_.opaque().size(), 1u);
    EXPECT_EQ(planner_.stats().farChunks, 1);
    EXPECT_EQ(Triangles(), 12);
    // Nearer than the detail distance: merged again, in full.
    cam_->transform()->SetPosition({0, 5, 40});
    rolling->transform()->Translate({0, 0, 0.01f});
    Plan();
    EXPECT_EQ(planner_.stats().rebuilt, 1);
    EXPECT_EQ(planner_.stats().farChunks, 0);
    EXPECT_EQ(Triangles(), detailed->triangleCount() + 2 * 12);
    // Without linear fog everything is drawn in full detail.
    RenderSettings::fog = false;
    cam_->transform()->SetPosition({0, 5, -200});
    Plan();
    EXPECT_LT(planner_.detailDistance(), 0.f);
    EXPECT_EQ(Triangles(), detailed->triangleCount() + 2 * 12);
}

TEST_F(DrawPlannerTest, ChunksWaitForChangesOutOfViewAndMergeAgainForChangesInView) {
    std::vector<MeshRenderer*> row;
    for (int i = 0; i < 8; ++i) row.push_back(Make({0, 0, float(i) * 3.f}));  // z 0..21, one chunk
    Plan(5);
    ASSERT_EQ(MergedDraws(), 1);
    ASSERT_EQ(planner_.stats().rebuilt, 0);

    struct Step {
        const char* what;
        std::function<void()> change;
        int frames;
        int merges;  // over those frames
    };
    MeshRenderer* aside = Make({40, 0, 4});  // in the chunk, out of view to the side
    Plan(5);
    const Step steps[] = {
        {"nothing changed", [] {}, 1, 0},
        {"one out of view taken away", [&] { aside->gameObject()->SetActive(false); }, 1, 0},
        {"one placed out of view and still", [&] { Make({-40, 0, 8}); }, 5, 0},
        {"one taken away in view", [&] { row[3]->gameObject()->SetActive(false); }, 1, 1},
        {"one recoloured in view",
         [&] {
             auto block = std::make_shared<MaterialPropertyBlock>();
             block->SetColor("_Color", Color(0, 1, 0));
             row[4]->SetPropertyBlock(block);
         },
         1, 1},
        {"one moved away in view", [&] { row[5]->transform()->SetPosition({0, 0, 100}); }, 1, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        int merges = 0;
        for (int i = 0; i < s.frames; ++i) {
            Plan();
            merges += planner_.stats().rebuilt;
        }
        EXPECT_EQ(merges, s.merges);
    }
}

TEST_F(DrawPlannerTest, OpaqueDrawsGoNearToFarAndWhateverLiesPastTheFogsEndIsLeftOut) {
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::Linear;
    RenderSettings::fogStartDistance = 10;
    RenderSettings::fogEndDistance = 40;
    auto other = Mesh::Box({1, 1, 1});
    for (float z : {30.f, 5.f, 20.f}) Make({0, 0, z});
    Make({0, 0, 12}, other);
    Make({0, 0, 80});  // past the fog's end
    Plan();
    ASSERT_EQ(planner_.opaque().size(), 2u);
    EXPECT_EQ(planner_.stats().culled, 1);
    // The box batch holds the nearest copy (z 5), so it goes first; its copies run near to far.
    const DrawBatch& boxes = planner_.opaque()[0];
    ASSERT_EQ(boxes.mesh, box_);
    ASSERT_EQ(boxes.count, 3);
    float last = -1e9f;
    for (int k = 0; k < 3; ++k) {
        float z = planner_.instanceData()[boxes.offset + size_t(k) * DrawPlanner::kInstanceFloats + 14];
        EXPECT_GT(z, last);
        last = z;
    }
    EXPECT_LE(planner_.opaque()[0].nearest, planner_.opaque()[1].nearest);
}

TEST_F(DrawPlannerTest, PartsOfOneMovingModelAreMergedIntoOneDrawEachFrame) {
    // A model of six different part meshes that moves every frame, and a
    // flock of one mesh that stays instanced.
    GameObject* model = GameObject::Create("model");
    model->transform()->SetPosition({0, 0, 10});
    for (int i = 0; i < 6; ++i) {
        GameObject* part = GameObject::Create("part", model->transform());
        part->transform()->SetLocalPosition({0, float(i) * 0.5f, 0});
        part->AddComponent<MeshRenderer>(Mesh::Box({0.5f, 0.5f, 0.5f}), material_);
    }
    auto fish = Mesh::Sphere(0.3f);
    std::vector<MeshRenderer*> flock;
    for (int i = 0; i < 5; ++i) flock.push_back(Make({float(i) - 2.f, 1, 15}, fish));
    for (int f = 0; f < 5; ++f) {
        model->transform()->Translate({0, 0, 0.2f});
        for (MeshRenderer* r : flock) r->transform()->Rotate({0, 10, 0});
        Plan();
        ASSERT_EQ(planner_.opaque().size(), 2u);
        int instanced = 0, merged = 0;
        for (const DrawBatch& b : planner_.opaque()) {
            if (b.merged) {
                ++merged;
                EXPECT_EQ(b.mesh->triangleCount(), 6 * 12);
            } else {
                ++instanced;
                EXPECT_EQ(b.count, 5);
            }
        }
        EXPECT_EQ(merged, 1);
        EXPECT_EQ(instanced, 1);
    }
}

}  // namespace
