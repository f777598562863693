#pragma once
// The editor scene in a fresh headless engine, with a pointer that can be put
// over any world point and a few small documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "maptool/fish_obj_map_tool.h"
#include "maptool/map_creator_map_tool.h"
#include "maptool/map_tool_camera_controller.h"
#include "maptool/tile_obj_map_tool.h"
#include "platform/core/test_harness.h"
#include "platform/render/camera.h"
#include "scenes/maptool/map_tool_scene.h"

namespace Mewlark::MapTool::Testing {

inline std::string TempFolder(const std::string& name) {
    std::string dir = (std::filesystem::temp_directory_path() /
                       ("mewlark-maptool-" + name + "-" + std::to_string(::getpid())))
                          .string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline TileData Tile(int x, int y, int z, TileType type = TileType::Normal) {
    TileData t;
    t.posVec3 = {x, y, z};
    t.tileType = type;
    return t;
}

inline FishData Fish(float x, float y, float z) {
    FishData f;
    f.posVec3 = {x, y, z};
    return f;
}

// Map `id`: three lanes over `rows` rows, trap layer 0, one fish layer.
inline MapData Road(int id, int rows) {
    MapData m;
    m.id = id;
    for (int z = 1; z <= rows; ++z)
        for (int x = -1; x <= 1; ++x) m.tileMapData.tileDataList.push_back(Tile(x, 1, z));
    m.trapMapDataList.push_back(TrapMapData{0, 1});
    FishMapData f;
    f.fishDataList = {Fish(0, 1, 2), Fish(0, 1, 4)};
    m.fishMapDataList.push_back(f);
    m.mapLength = rows;
    return m;
}

struct MapToolFixture : ::testing::Test {
    platform::TestHarness h;
    std::string folder = TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    MapToolScene scene;

    void SetUp() override {
        Mewlark::MapToolManager::IsMapTool = false;
        MapToolUI::DebugMessage.clear();
        MapToolSceneOptions o;
        o.toolFolder = folder;
        scene = BuildMapToolScene(o);
        h.Frame();
        // Top view: every row from 0 to about 40 is on screen.
        scene.cameraController->SetPreset(4);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        Mewlark::MapToolManager::IsMapTool = false;
    }

    MapToolManager& M() { return *scene.manager; }
    MapToolPanels& P() { return *scene.panels; }

    void Load(const MapListData& doc) {
        M().LoadMapListData(doc.ToJson());
        M().InitMap();
    }
    // Puts the pointer over the world point (x, planeHeight, z).
    platform::Vector2 Over(float x, float z, float y = 2.f) {
        platform::Vector3 s = scene.camera->WorldToScreenPoint({x, y, z});
        M().pointerPosition = {s.x, s.y};
        return {s.x, s.y};
    }
    // World point of a tile's top (tile parent one unit down, top one unit above the tile).
    platform::Vector2 OverCell(int x, int z) { return Over(2.f * static_cast<float>(x), 2.f * static_cast<float>(z)); }
    void ClickCell(int x, int z) {
        OverCell(x, z);
        M().OnClicked();
    }
    std::string Text() { return M().GetSaveTextMapListData(); }
    MapData& Map() { return *M().SelectedMap(); }
    std::vector<TileData>& Tiles() { return Map().tileMapData.tileDataList; }
};

}  // namespace Mewlark::MapTool::Testing
