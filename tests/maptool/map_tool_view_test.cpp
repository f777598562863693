// The grid and the free camera of the editor's world view.
#include <cmath>
#include <set>

#include "map_tool_fixture.h"
#include "maptool/map_tool_grid.h"
#include "platform/input/input.h"
#include "platform/render/graphics.h"

namespace Mewlark::MapTool::Testing {
namespace {

using MapToolView = MapToolFixture;

TEST_F(MapToolView, GridLinesLieOnTheLaneAndRowBordersAtThePlacementHeight) {
    MapToolGrid* grid = nullptr;
    for (platform::GameObject* g : platform::Engine::Get().objects())
        if (auto* c = g->GetComponent<MapToolGrid>()) grid = c;
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->ml);
    // Every line is two quads (one per side), four corners each.
    EXPECT_EQ(grid->ml->vertices.size(), (10u + 150u) * 2u * 4u);
    std::set<int> xs, zs;
    platform::Vector3 origin = grid->transform()->position();
    EXPECT_FLOAT_EQ(origin.y, 2.f);
    for (size_t i = 0; i < grid->ml->vertices.size(); i += 4) {
        // The line's middle: the mean of its four corners.
        platform::Vector3 c{};
        for (size_t k = 0; k < 4; ++k) c = c + grid->ml->vertices[i + k];
        c = c * 0.25f + origin;
        const platform::Vector3& a = grid->ml->vertices[i];
        const platform::Vector3& b = grid->ml->vertices[i + 2];
        bool alongRun = std::fabs(a.z - b.z) > 1.f;
        if (alongRun) xs.insert(static_cast<int>(std::lround(c.x)));
        else zs.insert(static_cast<int>(std::lround(c.z)));
        EXPECT_NEAR(std::fabs((a - grid->ml->vertices[i + 1]).magnitude()), 0.1f, 1e-4f) << "lines are 0.1 wide";
    }
    // Lane borders at odd world x from -9 to 9; row borders at odd world z from 1 to 299.
    std::set<int> wantX, wantZ;
    for (int i = 0; i < 10; ++i) wantX.insert(-9 + 2 * i);
    for (int i = 0; i < 150; ++i) wantZ.insert(1 + 2 * i);
    EXPECT_EQ(xs, wantX);
    EXPECT_EQ(zs, wantZ);
    h.Frame();
    bool drawn = false;
    for (const auto& cmd : platform::Graphics::Pending()) drawn = drawn || cmd.mesh == grid->ml;
    EXPECT_TRUE(drawn) << "the grid is one mesh drawn each frame";
}

TEST_F(MapToolView, TheCameraFliesInItsOwnAxesAndJumpsToPresets) {
    MapToolCameraController& cam = *scene.cameraController;
    cam.SetPreset(1);
    EXPECT_EQ(cam.transform()->localPosition(), (platform::Vector3{0, 10, -10}));
    struct Case {
        platform::KeyCode key;
        bool shift;
        platform::Vector3 perSecond;  // in the camera's own axes
    };
    const Case cases[] = {
        {platform::KeyCode::W, false, {0, 0, 10}}, {platform::KeyCode::S, false, {0, 0, -10}},
        {platform::KeyCode::D, false, {10, 0, 0}}, {platform::KeyCode::E, true, {0, 50, 0}},
    };
    for (const Case& c : cases) {
        cam.SetPreset(4);  // looking straight down: its forward is world -y, its up world +z
        platform::Vector3 before = cam.transform()->position();
        if (c.shift) platform::Input::FeedKey(platform::KeyCode::LeftShift, true);
        platform::Input::FeedKey(c.key, true);
        h.Frames(60);
        platform::Input::FeedKey(c.key, false);
        if (c.shift) platform::Input::FeedKey(platform::KeyCode::LeftShift, false);
        h.Frame();
        platform::Vector3 moved = cam.transform()->position() - before;
        platform::Vector3 local = cam.transform()->rotation().Inverse() * moved;
        EXPECT_NEAR(local.x, c.perSecond.x, 0.5f) << platform::Input::KeyName(c.key);
        EXPECT_NEAR(local.y, c.perSecond.y, 0.9f) << platform::Input::KeyName(c.key);
        EXPECT_NEAR(local.z, c.perSecond.z, 0.5f) << platform::Input::KeyName(c.key);
    }
    // A text field holding the keyboard: no flying.
    cam.SetPreset(2);
    MapToolCameraController::keysBlocked = true;
    platform::Input::FeedKey(platform::KeyCode::W, true);
    h.Frames(10);
    platform::Input::FeedKey(platform::KeyCode::W, false);
    platform::Input::FeedKey(platform::KeyCode::Alpha4, true);
    h.Frame();
    platform::Input::FeedKey(platform::KeyCode::Alpha4, false);
    h.Frame();
    MapToolCameraController::keysBlocked = false;
    EXPECT_EQ(cam.transform()->localPosition(), (platform::Vector3{25, 3, 40}));
}

}  // namespace
}  // namespace Mewlark::MapTool::Testing
