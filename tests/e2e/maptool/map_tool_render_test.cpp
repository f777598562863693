// The map tool drawn in its window on the X display of $DISPLAY (Xvfb under
// scripts/test): a map with trap tiles, a box selection dragged over part of
// it by scripted input, and the panels. The screenshot goes to
// build/screenshots/maptool_box.png and is checked for the trap colours, the
// selection's tint inside the box only, and the panels.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/skip.h"
#include "platform/base/strings.h"
#include "world/mapdata/map_list_data.h"

namespace {
namespace fs = std::filesystem;
using namespace Mewlark;

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    bool Load(const std::string& path) {
        int n = 0;
        unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
        if (!data) return false;
        px.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
        stbi_image_free(data);
        return true;
    }
    // Share of pixels in the rectangle (y from the top) for which pred(r, g, b) holds.
    template <typename Pred>
    double Share(int x0, int y0, int x1, int y1, Pred pred) const {
        long hit = 0, all = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++all) {
                const unsigned char* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3];
                hit += pred(p[0], p[1], p[2]) ? 1 : 0;
            }
        return all ? static_cast<double>(hit) / static_cast<double>(all) : 0;
    }
};

bool Cyan(int r, int g, int b) { return g > 170 && b > 170 && b > r + 25; }
bool Reddish(int r, int g, int b) { return r > 180 && g < 150 && b < 140; }
bool PanelGrey(int r, int g, int b) { return r < 60 && g < 60 && b < 70; }

TEST(MapToolRender, ABoxSelectionTintsTheTilesInsideItAndThePanelsShow) {
    if (!std::getenv("DISPLAY")) MEWLARK_SKIP_OR_FAIL("no X display");
    std::string dir = (fs::temp_directory_path() / ("mewlark_maptool_render_" + std::to_string(::getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Map 1: nine lanes by 20 rows; rows 4 and 5 are trap tiles with a blocker on layer 0.
    MapListData d;
    MapData m;
    m.id = 1;
    m.trapMapDataList.push_back(TrapMapData{0, 1});
    for (int z = 1; z <= 20; ++z)
        for (int x = -4; x <= 4; ++x) {
            TileData t;
            t.posVec3 = {x, 1, z};
            if (z == 4 || z == 5) {
                t.tileType = TileType::Trap;
                t.trapFlag[0] = TrapFlag::Blocker;
            }
            m.tileMapData.tileDataList.push_back(t);
        }
    d.mapDataList[1] = m;
    std::ofstream(dir + "/maps.json") << d.ToJson();
    // Top view, then a box from the left of row ~12 to the right of row ~16, held while the shot is taken.
    std::ofstream(dir + "/box.jsonl") << "{\"frame\": 3, \"key\": \"4\", \"down\": true}\n"
                                         "{\"frame\": 4, \"key\": \"4\", \"down\": false}\n"
                                         "{\"frame\": 6, \"pointer\": [225, 385]}\n"
                                         "{\"frame\": 8, \"button\": 0, \"down\": true}\n"
                                         "{\"frame\": 10, \"pointer\": [360, 450]}\n"
                                         "{\"frame\": 12, \"pointer\": [490, 525]}\n";
    fs::create_directories(std::string(MEWLARK_BINARY_DIR) + "/screenshots");
    std::string shot = std::string(MEWLARK_BINARY_DIR) + "/screenshots/maptool_box.png";
    std::string cmd = "cd " + dir + " && " + std::string(MEWLARK_MAPTOOL) + " " + dir + "/maps.json --data-dir " + dir +
                      "/data --window-size 720x1280 --input " + dir + "/box.jsonl --screenshot " + shot +
                      " --screenshot-frame 16 > " + dir + "/out.txt 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << platform::ReadTextFile(dir + "/out.txt");
    Image img;
    ASSERT_TRUE(img.Load(shot));
    ASSERT_EQ(img.w, 720);
    ASSERT_EQ(img.h, 1280);
    // The top view shows row r's centre about 28 pixels per row above row 1's
    // (screen y 90). Inside the box (rows 12 to 16) the selected tiles are tinted.
    double inside = img.Share(240, 1280 - 500, 470, 1280 - 400, Cyan);
    // Rows 6 to 9, outside it: no tint.
    double below = img.Share(240, 1280 - 310, 470, 1280 - 230, Cyan);
    EXPECT_GT(inside, 0.3) << "selected tiles tinted";
    EXPECT_LT(below, 0.02) << "unselected tiles untinted";
    EXPECT_GT(img.Share(200, 0, 520, 1280, Reddish), 0.005) << "trap tiles with a trap on the shown layer are red";
    EXPECT_GT(img.Share(0, 0, 720, 110, PanelGrey), 0.5) << "the toolbar";
    EXPECT_GT(img.Share(490, 400, 710, 560, PanelGrey), 0.3) << "the selection panel, under the layer panels";
    fs::remove_all(dir);
}

}  // namespace
