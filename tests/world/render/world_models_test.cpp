// The world's models as the run draws them: tiles as wide as the grid, so
// neighbouring tops and columns (the cliffs) meet with no gap to see the sky
// through and the sides they press together are left out of the merge; fish
// small enough that fish placed a metre apart keep a gap between them.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/test_harness.h"
#include "platform/render/camera.h"
#include "platform/render/draw_planner.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model_builder.h"
#include "platform/render/render_settings.h"
#include "scenes/world/world_models.h"

using namespace platform;
using namespace Mewlark;

namespace {

constexpr float kGrid = 2.f;  // tiles stand 2 apart in x and z

std::vector<MeshPtr> TileMeshes() {
    std::vector<MeshPtr> all = WorldModels::TileTops();
    for (const MeshPtr& m : WorldModels::TileBases()) all.push_back(m);
    return all;
}

TEST(WorldModels, TilesAreAsWideAsTheGridAndColumnsHaveOnlyTheirSides) {
    for (const MeshPtr& m : TileMeshes()) {
        SCOPED_TRACE(m->name);
        EXPECT_TRUE(m->fillsBounds);
        EXPECT_NEAR(m->bounds.size().x, kGrid, 1e-4f);
        EXPECT_NEAR(m->bounds.size().z, kGrid, 1e-4f);
    }
    // The column's top lies under the slab and its bottom is never seen.
    for (const MeshPtr& m : WorldModels::TileBases())
        for (const Vector3& n : m->normals) EXPECT_NEAR(n.y, 0.f, 1e-5f) << m->name;
}

TEST(WorldModels, NeighbouringTilesMergeWithNothingBetweenThem) {
    TestHarness h;
    RenderSettings::ResetToDefaults();
    GameObject* c = GameObject::Create("Main Camera");
    c->transform()->SetPosition({1, 6, -4});
    c->transform()->SetEulerAngles({30, 0, 0});
    Camera* cam = c->AddComponent<Camera>();
    // Two rows of two tiles, every top and column variant, the columns of
    // the front row stretched as the tiles stretch them.
    int raw = 0, k = 0;
    for (int row = 0; row < 2; ++row)
        for (int lane = 0; lane < 2; ++lane, ++k) {
            const Vector3 at{kGrid * static_cast<float>(lane), 0, 10 + kGrid * static_cast<float>(row)};
            for (bool top : {true, false}) {
                const auto& list = top ? WorldModels::TileTops() : WorldModels::TileBases();
                GameObject* g = GameObject::Create(top ? "Top" : "Base");
                g->transform()->SetPosition(at);
                const MeshPtr& mesh = list[static_cast<std::size_t>(k) % list.size()];
                g->AddComponent<MeshRenderer>(mesh, ModelBuilder::VertexColorMaterial());
                raw += mesh->triangleCount();
            }
        }
    DrawPlanner planner;
    planner.stillFrames = 1;
    for (int f = 1; f <= 3; ++f) planner.Plan(*cam, 9.f / 16.f, f);
    ASSERT_EQ(planner.opaque().size(), 1u);
    const Mesh& merged = *planner.opaque()[0].mesh;
    ASSERT_TRUE(planner.opaque()[0].merged);

    // No triangle lies on a plane where two tiles meet (x 1, z 11): the
    // sides pressed together are gone, the groove between tops is bevels.
    int onSeam = 0;
    for (std::size_t t = 0; t + 2 < merged.indices.size(); t += 3) {
        const Vector3 a = merged.vertices[merged.indices[t]], b = merged.vertices[merged.indices[t + 1]],
                      d = merged.vertices[merged.indices[t + 2]];
        const bool onX = std::fabs(a.x - 1) < 1e-3f && std::fabs(b.x - 1) < 1e-3f && std::fabs(d.x - 1) < 1e-3f;
        const bool onZ = std::fabs(a.z - 11) < 1e-3f && std::fabs(b.z - 11) < 1e-3f && std::fabs(d.z - 11) < 1e-3f;
        onSeam += onX || onZ;
    }
    EXPECT_EQ(onSeam, 0);
    EXPECT_LT(merged.triangleCount(), raw * 3 / 4);
}

TEST(WorldModels, FishAreSmallAndLowPolySoALineOfThemKeepsItsGaps) {
    const MeshPtr fish = WorldModels::Fish();
    // The maps place fish a metre apart; at the bonus's 1.5 scale too.
    EXPECT_LT(fish->bounds.size().z * 1.5f, 1.f);
    EXPECT_LT(fish->bounds.size().x, 0.5f);
    EXPECT_LE(fish->triangleCount(), 100);
}

}  // namespace
