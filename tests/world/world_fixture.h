#pragma once
// Shared set-up of the world tests: a fresh engine, a run session that is a
// plain GameManager (not attached to a scene object, so none of the scene
// start-up runs) with a cat whose recorded position the test moves, a map
// list, and helpers to make small maps.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/core/test_harness.h"
#include "run/game_manager.h"
#include "run/map_tool_manager.h"
#include "run/player_controller.h"
#include "world/map_creator.h"
#include "world/mapdata/map_difficulty.h"
#include "world/mapdata/map_list_data.h"

namespace Mewlark::Testing {

// A straight map of `length` rows, three lanes wide, one fish line;
// `storedNext` is its next-map list as a document stores it.
inline MapData StraightMap(int id, int length, std::vector<int> storedNext = {}) {
    MapData m;
    m.id = id;
    m.mapLength = length;
    for (int z = 0; z < length; ++z)
        for (int x = -1; x <= 1; ++x) {
            TileData t;
            t.posVec3 = {x, 1, z};
            m.tileMapData.tileDataList.push_back(t);
        }
    FishMapData fish;
    for (int z = 2; z < length; z += 4) {
        FishData f;
        f.posVec3 = {0, 1, static_cast<float>(z)};
        fish.fishDataList.push_back(f);
    }
    m.fishMapDataList.push_back(fish);
    if (!storedNext.empty()) m.nextMapList = storedNext;  // as stored: the reader puts a 0 in front
    return m;
}

// Map 1 and every id of the difficulty lists.
inline MapListData FullDocument(int length = 20) {
    MapListData doc;
    doc.mapDataList[1] = StraightMap(1, length);
    for (const auto& tier : MapDifficulty::Tiers())
        for (int id : *tier.mapIds) doc.mapDataList[id] = StraightMap(id, length);
    return doc;
}

inline std::set<int> ListOf(const std::vector<int>& ids) { return {ids.begin(), ids.end()}; }

struct WorldFixture : ::testing::Test {
    platform::TestHarness h;
    GameManager session;
    PlayerController cat;
    InGameMapDataManager maps;

    void SetUp() override {
        GameManager::instance = &session;
        session.playerController = &cat;
        session.inGameMapDataManager = &maps;
        MapToolManager::IsMapTool = false;
    }
    void TearDown() override {
        GameManager::instance = nullptr;
        MapToolManager::IsMapTool = false;
    }

    // Loads `doc` through its JSON text, as the game does.
    void LoadMaps(const MapListData& doc) {
        maps.mapTextData = doc.ToJson();
        ASSERT_TRUE(maps.Init());
    }
    void SetDistance(float metres) { session.playerScore.SetMoveDistance(metres); }
    void SetCatZ(float z) { cat.PlayerPosition = {0, 1.2f, z}; }
};

}  // namespace Mewlark::Testing
