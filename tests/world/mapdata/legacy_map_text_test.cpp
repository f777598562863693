/*
 * Tests the parsers for the old comma-separated map text, one line at a time. A tile line holds
 * the map id, the next maps and then one field per tile; a fish line holds the layer index, the
 * map id and then one field per fish. Both parsers return an empty optional on failure, put the
 * line and field into the error text and leave the caller's outputs as they were. Fields are
 * counted from 0.
 */
#include "world/mapdata/legacy_map_text.h"

#include <gtest/gtest.h>

namespace Mewlark {
namespace {

TEST(TileMapDataParser, ReadsIdNextMapsAndTilesDroppingEmpty) {
    int id = -1;
    std::vector<int> next;
    std::string error;
    // A tile reads lane|row/height/kind, and lane 4 is the centre: 3|2/1/9 gives x 3 - 4 = -1, y
    // 1, z 2 and kind 9. The tile 5|0/0/0 yields nothing, so two of three remain.
    std::optional<TileMapData> tiles = TileMapDataParser::ParseString("7,8/9,4|0/1/1,5|0/0/0,3|2/1/9", id, next, &error);
    ASSERT_TRUE(tiles) << error;
    EXPECT_EQ(id, 7);
    EXPECT_EQ(next, (std::vector<int>{8, 9}));
    ASSERT_EQ(tiles->tileDataList.size(), 2u);
    EXPECT_EQ(tiles->tileDataList[0].posVec3, (platform::Vector3Int{0, 1, 0}));
    EXPECT_EQ(tiles->tileDataList[0].tileType, TileType::Normal);
    EXPECT_EQ(tiles->tileDataList[1].posVec3, (platform::Vector3Int{-1, 1, 2}));
    EXPECT_EQ(tiles->tileDataList[1].tileType, TileType::DecoTile);
}

TEST(TileMapDataParser, KindsBecomeTileTypesWithDefaults) {
    struct Case {
        int kind;
        TileType expected;
    };
    // Kinds 2, 5 and 8 all become Trap. Numbers outside the known kinds, here 11 and -3, fall back
    // to Normal instead of failing the line.
    const Case cases[] = {{1, TileType::Normal}, {2, TileType::Trap},  {5, TileType::Trap},
                          {8, TileType::Trap},   {9, TileType::DecoTile}, {10, TileType::DecoTileTop},
                          {11, TileType::Normal}, {-3, TileType::Normal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        int id = 0;
        std::vector<int> next;
        auto tiles = TileMapDataParser::ParseString("3,0,6|12/2/" + std::to_string(c.kind), id, next);
        ASSERT_TRUE(tiles);
        ASSERT_EQ(tiles->tileDataList.size(), 1u);
        const TileData& t = tiles->tileDataList[0];
        EXPECT_EQ(t.tileType, c.expected);
        EXPECT_EQ(t.posVec3, (platform::Vector3Int{2, 2, 12}));
        // Only position and type are set: a trap tile carries no trap flags.
        TileData defaults;
        defaults.posVec3 = t.posVec3;
        defaults.tileType = t.tileType;
        EXPECT_EQ(t, defaults);
    }
}

TEST(TileMapDataParser, LineWithoutTilesIsAnEmptyMap) {
    int id = 0;
    std::vector<int> next;
    // The carriage return of a Windows line end is tolerated after the last field. The links are
    // kept as read, including the 0 and the repeated 13.
    auto tiles = TileMapDataParser::ParseString("12,0/13/13\r", id, next);
    ASSERT_TRUE(tiles);
    EXPECT_EQ(id, 12);
    EXPECT_EQ(next, (std::vector<int>{0, 13, 13}));
    EXPECT_TRUE(tiles->tileDataList.empty());
}

TEST(TileMapDataParser, FailuresNameTheLineAndTheField) {
    struct Case {
        const char* line;
        std::string expected;
    };
    // A trailing comma opens one more, empty field, which is why the line ending in "1," fails at
    // field 3. A line with just an id fails at field 1, which it does not have.
    const Case cases[] = {
        {"", "line 4, field 0 (\"\")"},
        {"x7,8,4|0/1/1", "line 4, field 0 (\"x7\")"},
        {"7", "line 4, field 1"},
        {"7,8//9,4|0/1/1", "line 4, field 1 (\"8//9\")"},
        {"7,8,4|0/1", "line 4, field 2 (\"4|0/1\")"},
        {"7,8,4|0/1/1,", "line 4, field 3 (\"\")"},
        {"7,8,4|0/1/1,,5|0/1/1", "line 4, field 3 (\"\")"},
        {"7,8,4/1/1", "line 4, field 2 (\"4/1/1\")"},
        {"7,8,4|a/1/1", "line 4, field 2"},
        {"7,8,4|0/h/1", "line 4, field 2"},
        {"7,8,4|0/1/Trap", "line 4, field 2"},
        {"7,8,99999999999|0/1/1", "line 4, field 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int id = -5;
        // Recognisable starting values show whether a failed parse has written to its outputs.
        std::vector<int> next = {42};
        std::string error;
        EXPECT_FALSE(TileMapDataParser::ParseString(c.line, id, next, &error, 4));
        // rfind with position 0 can match at the start alone, so this tests for a prefix and
        // leaves the rest of the message open.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
        // Nothing is handed back from a failed line.
        EXPECT_EQ(id, -5);
        EXPECT_EQ(next, (std::vector<int>{42}));
    }
}

TEST(FishMapDataParser, GridFishThenMidpoints) {
    struct Case {
        const char* line;
        std::vector<platform::Vector3> fish;
    };
    // The listed points come first, at height 1, followed by a midpoint for each pair at most one
    // lane and one row apart. 4|0 and 5|1 add (0.5, 1, 0.5), while 4|0 and 6|0 are two lanes apart
    // and add none. In the third case the repeated 4|1 pairs with 4|0 again and with its twin,
    // which gives 0.5 twice and then 1.
    const Case cases[] = {
        {"0,3,4|0,5|1", {{0, 1, 0}, {1, 1, 1}, {0.5f, 1, 0.5f}}},
        {"0,3,4|0,6|0", {{0, 1, 0}, {2, 1, 0}}},
        // Side neighbours, a far point, and a point listed twice (a fish on itself).
        {"1,3,4|0,4|1,4|5,4|1",
         {{0, 1, 0}, {0, 1, 1}, {0, 1, 5}, {0, 1, 1}, {0, 1, 0.5f}, {0, 1, 0.5f}, {0, 1, 1}}},
        {"2,9", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int mapId = 0;
        std::string error;
        auto layer = FishMapDataParser::ParseString(c.line, mapId, &error);
        ASSERT_TRUE(layer) << error;
        EXPECT_EQ(layer->genProbability, 1);
        std::vector<platform::Vector3> got;
        for (const FishData& f : layer->fishDataList) got.push_back(f.posVec3);
        EXPECT_EQ(got, c.fish);
    }
    // Here the index and the map id differ, so a mix-up of the two leading fields would show.
    int mapId = 0;
    auto layer = FishMapDataParser::ParseString("2,9,4|0", mapId);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->index, 2);
    EXPECT_EQ(mapId, 9);
}

TEST(FishMapDataParser, FailuresNameTheLineAndTheField) {
    struct Case {
        const char* line;
        std::string expected;
    };
    const Case cases[] = {
        {"a,3,4|0", "line 12, field 0"},
        {"0", "line 12, field 1"},
        {"0,,4|0", "line 12, field 1"},
        {"0,3,4|0,", "line 12, field 3"},
        {"0,3,4", "line 12, field 2"},
        {"0,3,4|z", "line 12, field 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int mapId = -1;
        std::string error;
        // The last argument is the line number that the error text quotes.
        EXPECT_FALSE(FishMapDataParser::ParseString(c.line, mapId, &error, 12));
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
        // Even when the fault lies in a later field, after a valid map id, the caller's mapId
        // stays unset.
        EXPECT_EQ(mapId, -1);
    }
}

}  // namespace
}  // namespace Mewlark
