// What the run costs to draw, planned headless from the game scene itself
// (its world, camera, fog and models) while the autopilot plays seed 1: the
// world stays within a mobile runner's budget of draws and triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/base/config.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/draw_planner.h"
#include "headless/headless_game.h"
#include "tests/support/temp_folder.h"

using namespace platform;
using namespace Mewlark::Scenes;

TEST(RunDraws, TheWorldTakesAtMostTwelveDrawsAndStaysUnderItsTriangleBudget) {
    testsupport::TempFolder folder("mewlark-run-draws");
    const std::filesystem::path dir = folder.path();
    SetResourceDir(MEWLARK_SOURCE_DIR "/data");
    SetDataDir(dir.string());
    Config::Load(ResourceDir());
    ASSERT_TRUE(Prefs::Open((dir / "prefs.sqlite").string()));

    DrawPlanner planner;
    long long frame = 0;
    int worstDraws = 0, worstTriangles = 0, planned = 0, merged = 0;
    EventSubscription each(Engine::Get().onEndOfFrame, [&] {
        Camera* cam = Camera::main();
        if (!cam) return;
        planner.Plan(*cam, 720.f / 1280.f, ++frame);
        if (frame < 300) return;  // loading cover and countdown; the world is still being placed
        int draws = 0, triangles = 0;
        for (const auto* list : {&planner.opaque(), &planner.transparent()})
            for (const DrawBatch& b : *list) {
                ++draws;
                triangles += b.mesh->triangleCount() * b.count;
            }
        worstDraws = std::max(worstDraws, draws);
        worstTriangles = std::max(worstTriangles, triangles);
        merged = std::max(merged, planner.stats().merged);
        ++planned;
    });
    HeadlessOptions o;
    o.seed = 1;
    o.autopilot = true;
    o.frames = 1500;  // 25 s: well into the run, past several maps
    o.reportFile = (dir / "report.json").string();
    ASSERT_EQ(RunHeadless(o), 0);
    each.Reset();

    ASSERT_GT(planned, 1000);
    EXPECT_GT(merged, 200);  // the tiles go through chunk meshes
    EXPECT_LE(worstDraws, 12);
    // Tiles of one bevel step as wide as the grid (hidden sides left out),
    // low-poly fish and decorations, small ones left out and tops plain a
    // quarter of the way into the fog, nothing past its end: about 32,600 at
    // the worst frame of this run.
    EXPECT_LE(worstTriangles, 36000);
}
