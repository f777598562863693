// The world as the run camera sees it, drawn by the GL renderer on the X
// display of $DISPLAY (Xvfb with Mesa's software renderer under scripts/test):
// a stretch of tiles built by the world builder from its real templates, with
// every trap kind, a fish line, a box and decoration heaps beside the lanes.
// The screenshot goes to build/screenshots/world_run.png and is checked for
// sky, grass, the tiles' soil, and the colours of the traps and pickups.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/core/resources.h"
#include "platform/core/test_harness.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/model_builder.h"
#include "platform/render/render_settings.h"
#include "platform/render_gl/window.h"
#include "scenes/world/world_templates.h"
#include "tests/world/world_fixture.h"
#include "tests/support/skip.h"

using namespace platform;
using namespace Mewlark;
using namespace Mewlark::Testing;

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    Color at(int x, int y) const {  // y from the top
        const unsigned char* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3];
        return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f};
    }
    template <typename Pred>
    double Share(int x0, int y0, int x1, int y1, Pred pred) const {
        long hit = 0, all = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++all) hit += pred(at(x, y)) ? 1 : 0;
        return all ? static_cast<double>(hit) / static_cast<double>(all) : 0;
    }
};

// A map of every trap kind on level 1 with a step up to level 2, five lanes wide.
MapData ShowcaseMap() {
    MapData m;
    m.id = 500;
    m.mapLength = 40;
    const struct {
        int x, z;
        TrapFlag kind;
    } traps[] = {
        {-1, 5, TrapFlag::Blocker},        {1, 7, TrapFlag::Blocker},       {2, 9, TrapFlag::Ground_Dragon},
        {0, 11, TrapFlag::Air_Dragon},     {-2, 13, TrapFlag::DestroyTile_Dragon},
        {1, 15, TrapFlag::DestroyTile_Drop}, {-1, 17, TrapFlag::Ground_Dragon},
    };
    for (int z = 0; z < 40; ++z)
        for (int x = -2; x <= 2; ++x) {
            TileData t;
            t.posVec3 = {x, z >= 24 ? 2 : 1, z};
            for (const auto& trap : traps)
                if (trap.x == x && trap.z == z) {
                    t.tileType = TileType::Trap;
                    t.trapFlag[0] = trap.kind;
                }
            m.tileMapData.tileDataList.push_back(t);
        }
    FishMapData fish;
    for (int z = 2; z < 22; ++z) {
        FishData f;
        f.posVec3 = {0, 1, static_cast<float>(z)};
        if (z != 11) fish.fishDataList.push_back(f);
    }
    m.fishMapDataList.push_back(fish);
    return m;
}

class WorldRender : public WorldFixture {};

TEST_F(WorldRender, RunViewShowsTilesTrapsFishAndABox) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) MEWLARK_SKIP_OR_FAIL("DISPLAY is not set: no X display to render on");
    Window window;
    WindowOptions options;
    options.width = 450;
    options.height = 800;
    ASSERT_TRUE(window.Open(options)) << "no window on " << std::getenv("DISPLAY");

    RegisterWorldTemplates();
    RenderSettings::ResetToDefaults();
    RenderSettings::fog = true;
    RenderSettings::fogColor = Palette::Fog;
    RenderSettings::fogStartDistance = 30;
    RenderSettings::fogEndDistance = 90;

    GameObject* cam = GameObject::Create("Camera");
    cam->AddComponent<Camera>()->fieldOfView = 55;
    cam->transform()->SetPosition({0, 8.5f, 190});
    cam->transform()->LookAt({0, 0, 212});
    GameObject* sun = GameObject::Create("Sun");
    sun->AddComponent<Light>(LightType::Directional, Palette::SunLight, 1.f);
    sun->transform()->SetEulerAngles({50, -30, 0});

    GameObject* tiles = GameObject::Create("Tiles");
    tiles->transform()->SetPosition({0, kTileParentY, 0});
    GameObject* pickups = GameObject::Create("Pickups");
    auto* mc = GameObject::Create("MapCreator")->AddComponent<MapCreator_InGame>();
    mc->tileParent = tiles->transform();
    mc->fishParent = pickups->transform();
    mc->tileTemplate = Resources::Load("Templates/Tile");
    mc->fishTemplate = Resources::Load("Templates/Fish");
    mc->boxTemplate = Resources::Load("Templates/Box");
    session.mapCreator = mc;

    MapListData doc = FullDocument(25);
    LoadMaps(doc);
    bool ready = false;
    mc->Init([&] { ready = true; });
    ASSERT_TRUE(h.FramesUntil([&] { return ready; }, 30));
    ready = false;
    mc->CreateBase([&] { ready = true; });
    ASSERT_TRUE(h.FramesUntil([&] { return ready; }, 30));
    // Far enough for a box among the showcase's fish; the showcase starts at
    // row 100 (world z 200), where heaps may carry dragons.
    SetDistance(1000);
    SetCatZ(195);
    MapData showcase = ShowcaseMap();
    ASSERT_EQ(mc->NowMapStartPosition(), 100);
    mc->CreateMap(&showcase, true);
    h.Frames(30);  // animators and warnings settle

    window.Render();
    std::filesystem::path dir = std::filesystem::path(MEWLARK_BINARY_DIR) / "screenshots";
    std::string path = (dir / "world_run.png").string();
    ASSERT_TRUE(window.SaveScreenshot(path));
    window.Close();

    Image img;
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &img.w, &img.h, &n, 3);
    ASSERT_NE(data, nullptr);
    img.px.assign(data, data + static_cast<size_t>(img.w) * static_cast<size_t>(img.h) * 3);
    stbi_image_free(data);
    ASSERT_EQ(img.w, 450);

    // Many colours, not a blank or single-coloured frame.
    std::set<int> colours;
    for (int y = 0; y < img.h; y += 3)
        for (int x = 0; x < img.w; x += 3) {
            Color c = img.at(x, y);
            colours.insert(int(c.r * 31) << 10 | int(c.g * 31) << 5 | int(c.b * 31));
        }
    EXPECT_GT(colours.size(), 150u);
    // Sky or fog at the top, green tile tops over the lower half.
    EXPECT_GT(img.Share(0, 0, img.w, img.h / 10, [](Color c) { return c.b > c.r && c.b > 0.6f; }), 0.8);
    auto green = [](Color c) { return c.g > c.r + 0.04f && c.g > c.b; };
    EXPECT_GT(img.Share(0, img.h / 2, img.w, img.h, green), 0.25);
    // The pickups and traps in their own colours: gold or sky-blue fish,
    // the lavender skill box or the wooden fish box, coral warnings.
    auto fishy = [](Color c) { return c.b > 0.8f && c.b > c.r + 0.15f && c.g > 0.6f; };
    EXPECT_GT(img.Share(0, 0, img.w, img.h, fishy), 0.001);
    auto coral = [](Color c) { return c.r > 0.8f && c.g < 0.7f && c.b < 0.65f; };
    EXPECT_GT(img.Share(0, 0, img.w, img.h, coral), 0.0005);
    EXPECT_EQ(mc->boxPool.activeList().size(), 1u);
}

}  // namespace
