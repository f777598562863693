// The windowed renderer end to end: mewlark-demo runs on the X display of
// $DISPLAY (Xvfb with Mesa's software renderer under scripts/test), saves a
// screenshot under build/screenshots/, and the picture is checked for what
// the scene holds: sky at the top, grass tiles below, coloured objects in the
// middle, and the UI drawn over the scene.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>

#include "tests/support/skip.h"

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    struct Px {
        int r, g, b;
    };
    // y from the top.
    Px at(int x, int y) const {
        const unsigned char* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3];
        return {p[0], p[1], p[2]};
    }
    template <typename Pred>
    double Share(int x0, int y0, int x1, int y1, Pred pred) const {
        long hit = 0, all = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++all)
                if (pred(at(x, y))) ++hit;
        return all ? double(hit) / double(all) : 0;
    }
};

bool Load(const std::string& path, Image& img) {
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &img.w, &img.h, &n, 3);
    if (!data) return false;
    img.px.assign(data, data + static_cast<size_t>(img.w) * static_cast<size_t>(img.h) * 3);
    stbi_image_free(data);
    return true;
}

int RunDemo(const std::string& args) {
    std::string cmd = std::string("\"") + MEWLARK_DEMO_PATH + "\" " + args + " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string ShotPath(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(MEWLARK_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

class DemoRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) MEWLARK_SKIP_OR_FAIL("DISPLAY is not set: no X display to render on");
    }
    // Runs the demo to frame 20 at 720x1280 and loads its screenshot.
    Image Shoot(const std::string& name, const std::string& extra) {
        std::string path = ShotPath(name);
        std::filesystem::remove(path);
        int rc = RunDemo("--window-size 720x1280 --screenshot \"" + path + "\" --screenshot-frame 20 " + extra);
        EXPECT_EQ(rc, 0) << "mewlark-demo " << extra;
        Image img;
        EXPECT_TRUE(Load(path, img)) << path;
        return img;
    }
};

TEST_F(DemoRenderTest, SceneShowsSkyGroundAndItsObjects) {
    Image img = Shoot("demo_scene.png", "--no-ui");
    ASSERT_EQ(img.w, 720);
    ASSERT_EQ(img.h, 1280);

    // Not blank: many colours (shading, fog and the palette).
    std::set<int> colours;
    for (int y = 0; y < img.h; y += 2)
        for (int x = 0; x < img.w; x += 2) {
            auto p = img.at(x, y);
            colours.insert((p.r >> 3) << 10 | (p.g >> 3) << 5 | (p.b >> 3));
        }
    EXPECT_GT(colours.size(), 400u);

    // Sky over the top: light, bluish.
    auto sky = [](Image::Px p) { return p.r > 170 && p.g > 190 && p.b > 200 && p.b >= p.r; };
    EXPECT_GT(img.Share(0, 0, 720, 150, sky), 0.95);
    // Grass tiles over the bottom: green ahead of red and blue.
    auto grass = [](Image::Px p) { return p.g > p.r + 15 && p.g > p.b + 10; };
    EXPECT_GT(img.Share(0, 1050, 720, 1280, grass), 0.8);
    EXPECT_LT(img.Share(0, 0, 720, 150, grass), 0.01);
    // In between: the warm cat and gold fish, the blue fish, the grey stones.
    auto warm = [](Image::Px p) { return p.r > p.g + 25 && p.r > p.b + 40; };
    auto blue = [](Image::Px p) { return p.b > p.r + 40 && p.b > p.g + 10; };
    EXPECT_GT(img.Share(150, 750, 570, 1000, warm), 0.1);  // the cat
    EXPECT_GT(img.Share(0, 350, 720, 700, warm), 0.005);   // gold fish, burst cubes
    EXPECT_GT(img.Share(0, 350, 720, 700, blue), 0.01);    // blue fish
    // Trees at the sides beyond the road, in the fog: green on both sides.
    auto tree = [](Image::Px p) { return p.g > p.r + 10 && p.g > p.b; };
    EXPECT_GT(img.Share(0, 250, 120, 450, tree), 0.05);
    EXPECT_GT(img.Share(600, 250, 720, 450, tree), 0.05);
}

TEST_F(DemoRenderTest, WidgetsAreDrawnOverTheScene) {
    Image bare = Shoot("demo_scene_noui.png", "--no-ui");
    Image ui = Shoot("demo_ui.png", "");
    ASSERT_EQ(bare.w, ui.w);
    ASSERT_EQ(bare.h, ui.h);
    // Same moment of the same scene; the difference is the UI layer.
    long changed = 0, changedBottom = 0;
    for (int y = 0; y < ui.h; ++y)
        for (int x = 0; x < ui.w; ++x) {
            auto a = bare.at(x, y), b = ui.at(x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30) {
                ++changed;
                if (y > ui.h * 3 / 4) ++changedBottom;
            }
        }
    EXPECT_GT(changed, 720 * 1280 / 50) << "the UI covers at least 2% of the screen";
    EXPECT_GT(changedBottom, 720 * 320 / 20) << "a panel or button in the lower quarter";
    EXPECT_LT(changed, 720 * 1280 * 9 / 10) << "the scene still shows around the widgets";
}

TEST(DemoArguments, BadArgumentsAreRefusedBeforeAnyWindowOpens) {
    EXPECT_EQ(RunDemo("--screenshot-frame zero"), 64);
    EXPECT_EQ(RunDemo("--window-size 720"), 64);
    EXPECT_EQ(RunDemo("--what"), 64);
}

}  // namespace
