/*
 * Tests reading, writing and cloning of the map list document. Loading covers the migration of
 * versions 1 and 2, the defaults for absent members and the position reported for a malformed
 * text; writing covers member names, order and number forms. Valid texts go through MustLoad, and
 * the results are compared as whole values where possible. One rule runs through many expected
 * values: a stored nextMapList is appended to the default {0}, so each write and read, and each
 * clone of a map, adds one leading 0.
 */
#include "world/mapdata/map_list_data.h"

#include <gtest/gtest.h>

#include "platform/base/json.h"
#include "world/mapdata/map_list_data_extensions.h"
#include "world/mapdata/map_list_json.h"

namespace Mewlark {
namespace {

MapListData MustLoad(const std::string& text) {
    MapDocumentError error;
    std::optional<MapListData> list = MapListData::Load(text, &error);
    // A non-fatal check is needed because ASSERT macros cannot be used in a function that returns
    // a value. After a failure the caller gets an empty list, and its lookups with at() throw.
    EXPECT_TRUE(list.has_value()) << error.ToString();
    return list ? *list : MapListData{};
}

// A version-2 document as the old tool wrote it: tiles carry only the legacy
// position, height and kind; fish only the legacy position and height.
const char* kVersion2 = R"({
  "version": 2,
  "mapDataList": {
    "4": {
      "id": 4,
      "tileMapData": {"tileDataList": [
        {"pos": {"x": 1, "y": 7}, "height": 2, "type": 1},
        {"pos": {"x": -2, "y": 3}, "height": 1, "type": 4, "trapFlag": {"0": 1, "3": 2}},
        {"pos": {"x": 0, "y": 9}, "height": 5, "type": 9}
      ], "combineTileList": []},
      "fishMapDataList": [{"index": 0, "genProbability": 3,
                           "fishDataList": [{"pos": {"x": 0.5, "y": 2.5}, "height": 1.5}]}],
      "mapLength": 9,
      "nextMapList": [5]
    },
    "6": {
      "id": 6,
      "tileMapData": {"tileDataList": [{"pos": {"x": 3, "y": 1}, "height": 1, "type": 8}]},
      "trapMapDataList": [{"id": 4, "genProbability": 2}]
    }
  }
})";

TEST(MapListLoad, Version2IsMigrated) {
    MapListData list = MustLoad(kVersion2);
    // The version is raised on loading, so a list written out again is not migrated a second time.
    EXPECT_EQ(list.version, 3);
    ASSERT_EQ(list.mapDataList.size(), 2u);

    const MapData& m4 = list.mapDataList.at(4);
    const auto& tiles = m4.tileMapData.tileDataList;
    ASSERT_EQ(tiles.size(), 3u);
    // The old y becomes z and the old height becomes y: pos (1, 7) with height 2 gives (1, 2, 7).
    EXPECT_EQ(tiles[0].posVec3, (platform::Vector3Int{1, 2, 7}));
    EXPECT_EQ(tiles[0].tileType, TileType::Normal);
    EXPECT_TRUE(tiles[0].trapFlag.empty());
    EXPECT_EQ(tiles[1].posVec3, (platform::Vector3Int{-2, 1, 3}));
    EXPECT_EQ(tiles[1].tileType, TileType::Trap);
    // Layer 0 is replaced by All; other layers stay as read.
    EXPECT_EQ(tiles[1].trapFlag, (std::map<int, TrapFlag>{{0, TrapFlag::All}, {3, TrapFlag::Air_Dragon}}));
    EXPECT_EQ(tiles[2].posVec3, (platform::Vector3Int{0, 5, 9}));
    EXPECT_EQ(tiles[2].tileType, TileType::DecoTile);
    // A map without trap layers gains layer 0 with weight 1.
    EXPECT_EQ(m4.trapMapDataList, (std::vector<TrapMapData>{{0, 1}}));
    ASSERT_EQ(m4.fishMapDataList.size(), 1u);
    EXPECT_EQ(m4.fishMapDataList[0].genProbability, 3);
    // Fish move in the same way, with fractions kept: pos (0.5, 2.5) with height 1.5 gives (0.5,
    // 1.5, 2.5).
    EXPECT_EQ(m4.fishMapDataList[0].fishDataList[0].posVec3, (platform::Vector3{0.5f, 1.5f, 2.5f}));
    EXPECT_EQ(m4.mapLength, 9);
    EXPECT_EQ(m4.nextMapList, (std::vector<int>{0, 5}));

    // A map that has trap layers keeps them as they are (no layer 0 added).
    const MapData& m6 = list.mapDataList.at(6);
    EXPECT_EQ(m6.trapMapDataList, (std::vector<TrapMapData>{{4, 2}}));
    // The tile had no trapFlag member, yet its old kind 8 gives it layer 0, although the one trap
    // layer of this map has id 4.
    EXPECT_EQ(m6.tileMapData.tileDataList[0].trapFlag, (std::map<int, TrapFlag>{{0, TrapFlag::All}}));
    // Without a nextMapList member the default {0} stays.
    EXPECT_EQ(m6.nextMapList, (std::vector<int>{0}));
}

TEST(MapListLoad, Version1LegacyKinds) {
    struct Case {
        int legacy;
        TileType expected;
    };
    // The cases touch both ends of the trap kinds, 2 and 8, and numbers outside the known kinds,
    // 42 and -1, which become Normal. Kind 0 also loads as a normal tile.
    const Case cases[] = {{0, TileType::Normal},      {1, TileType::Normal},  {2, TileType::Trap},
                          {7, TileType::Trap},        {8, TileType::Trap},    {9, TileType::DecoTile},
                          {10, TileType::DecoTileTop}, {42, TileType::Normal}, {-1, TileType::Normal}};
    std::string tiles;
    // All cases go into one document as tiles at the same position. They are not merged, so the
    // loaded tile i belongs to case i.
    for (const Case& c : cases) {
        if (!tiles.empty()) tiles += ",";
        tiles += R"({"pos": {"x": 0, "y": 0}, "height": 1, "type": )" + std::to_string(c.legacy) + "}";
    }
    MapListData list = MustLoad(R"({"version": 1, "mapDataList": {"1": {"id": 1, "tileMapData": {"tileDataList": [)" +
                                tiles + "]}}}}");
    const auto& loaded = list.mapDataList.at(1).tileMapData.tileDataList;
    // This must stop the test on a mismatch, because the loop below indexes `loaded` by the number
    // of cases.
    ASSERT_EQ(loaded.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("legacy kind " + std::to_string(cases[i].legacy));
        EXPECT_EQ(loaded[i].tileType, cases[i].expected);
        // Migration gives trap flags to trap tiles alone.
        EXPECT_EQ(loaded[i].trapFlag.empty(), cases[i].expected != TileType::Trap);
    }
}

TEST(MapListLoad, Version3IsUsedAsRead) {
    // The old members contradict the new ones on purpose. Migrating this tile would move it to
    // (-4, 7, 40) and add a flag for layer 0.
    MapListData list = MustLoad(R"({"version": 3, "mapDataList": {"2": {"id": 2,
        "tileMapData": {"tileDataList": [
          {"posVec3": {"x": 3, "y": 1, "z": 4}, "tileType": 1, "trapFlag": {},
           "pos": {"x": -4, "y": 40}, "height": 7, "type": 2}]},
        "fishMapDataList": [{"fishDataList": [{"posVec3": {"x": 1, "y": 1, "z": 2}, "pos": {"x": 8, "y": 8}, "height": 3}]}]}}})");
    const MapData& map = list.mapDataList.at(2);
    const TileData& tile = map.tileMapData.tileDataList.at(0);
    EXPECT_EQ(tile.posVec3, (platform::Vector3Int{3, 1, 4}));
    EXPECT_EQ(tile.tileType, TileType::Trap);
    EXPECT_TRUE(tile.trapFlag.empty());
    // The old members are still read into their own fields, so they are not lost when the document
    // is written again.
    EXPECT_EQ(tile.pos, (Vector2Int{-4, 40}));
    EXPECT_EQ(tile.type, TileType_Legacy::Trap_Blocker);
    // The default trap layer is a migration step too, so a version 3 map without trap layers stays
    // without them.
    EXPECT_TRUE(map.trapMapDataList.empty());
    EXPECT_EQ(map.fishMapDataList.at(0).fishDataList.at(0).posVec3, (platform::Vector3{1, 1, 2}));
}

TEST(MapListLoad, MissingVersionCountsAsCurrent) {
    MapListData list = MustLoad(R"({"mapDataList": {"1": {"tileMapData": {"tileDataList": [
        {"posVec3": {"x": 1, "y": 1, "z": 1}, "pos": {"x": 5, "y": 5}}]}}}})");
    EXPECT_EQ(list.version, 3);
    // Treating the text as an old version would have rebuilt the position from pos and put the
    // tile at x 5 and z 5.
    EXPECT_EQ(list.mapDataList.at(1).tileMapData.tileDataList.at(0).posVec3, (platform::Vector3Int{1, 1, 1}));
}

TEST(MapListLoad, ListsAppendToTheirDefaults) {
    MapListData list = MustLoad(R"({"version": 3, "mapDataList": {
        "7": {"id": 7, "nextMapList": [12, 0]},
        "8": {"id": 8, "nextMapList": [0]},
        "9": {"id": 9, "nextMapList": []},
        "10": {"id": 10}}})");
    // Zeros in the stored list are neither merged nor removed: [12, 0] becomes {0, 12, 0} and [0]
    // becomes {0, 0}. An empty list and an absent one both load as {0}.
    EXPECT_EQ(list.mapDataList.at(7).nextMapList, (std::vector<int>{0, 12, 0}));
    EXPECT_EQ(list.mapDataList.at(8).nextMapList, (std::vector<int>{0, 0}));
    EXPECT_EQ(list.mapDataList.at(9).nextMapList, (std::vector<int>{0}));
    EXPECT_EQ(list.mapDataList.at(10).nextMapList, (std::vector<int>{0}));
}

TEST(MapListLoad, RoundTripAddsOneLeadingZeroAndKeepsEverythingElse) {
    MapListData list;
    MapData map;
    map.id = 7;
    map.mapLength = 12;
    map.nextMapList = {12, 0};
    TileData tile;
    tile.posVec3 = {-3, 2, 11};
    tile.tileType = TileType::Trap;
    // A combined flag has to survive as one number, so this layer holds two kinds at once.
    tile.trapFlag = {{0, TrapFlag::All}, {2, TrapFlag::Blocker | TrapFlag::DestroyTile_Drop}};
    tile.wallFlag = WallFlag::LeftOn | WallFlag::RightOn;
    tile.isContinueTile = true;
    tile.pos = {4, 5};
    tile.height = 6;
    tile.type = TileType_Legacy::DecoTile;
    map.tileMapData.tileDataList.push_back(tile);
    FishMapData fish;
    fish.index = 1;
    fish.genProbability = 4;
    // 3.1, 0.1 and 0.3 have no exact binary form, so the equality below holds only if the text
    // carries enough digits to restore the same floats.
    fish.fishDataList.push_back(FishData{{0.5f, 1.25f, 3.1f}, {0.1f, -2.5f}, 0.3f});
    map.fishMapDataList.push_back(fish);
    map.trapMapDataList = {{0, 1}, {2, 3}};
    list.mapDataList[7] = map;

    MapListData again = MustLoad(list.ToJson());
    MapData expected = map;
    // The link list is the one expected difference. The comparison that follows covers every other
    // field set above.
    expected.nextMapList = {0, 12, 0};
    EXPECT_EQ(again.mapDataList.at(7), expected);
    // The second trip starts from {0, 12, 0} and adds one more 0.
    EXPECT_EQ(MustLoad(again.ToJson()).mapDataList.at(7).nextMapList, (std::vector<int>{0, 0, 12, 0}));
}

TEST(MapListWrite, FreshMapLayout) {
    MapListData list;
    list.mapDataList[1].id = 1;
    // OrderedJson keeps members in the order of the text; a sorting JSON type would hide a change
    // in the written order.
    platform::OrderedJson doc = platform::OrderedJson::parse(list.ToJson());
    EXPECT_EQ(doc["version"], 3);
    const auto& map = doc["mapDataList"]["1"];
    std::vector<std::string> members;
    for (const auto& [key, value] : map.items()) members.push_back(key);
    EXPECT_EQ(members, (std::vector<std::string>{"id", "tileMapData", "fishMapDataList", "trapMapDataList",
                                                 "mapLength", "nextMapList"}));
    // Empty lists are written as [] and not left out, and the default link list is written with
    // its 0.
    EXPECT_EQ(map["nextMapList"], platform::OrderedJson::array({0}));
    EXPECT_EQ(map["trapMapDataList"], platform::OrderedJson::array());
    EXPECT_EQ(map["fishMapDataList"], platform::OrderedJson::array());
    EXPECT_EQ(map["tileMapData"]["tileDataList"], platform::OrderedJson::array());
    EXPECT_EQ(map["tileMapData"]["combineTileList"], platform::OrderedJson::array());
    EXPECT_EQ(map["mapLength"], 0);
}

TEST(MapListWrite, TileAndFishMembersAndVectors) {
    MapListData list;
    MapData& map = list.mapDataList[3];
    map.id = 3;
    TileData tile;
    tile.posVec3 = {1, 2, 3};
    tile.trapFlag = {{0, TrapFlag::All}};
    map.tileMapData.tileDataList.push_back(tile);
    map.fishMapDataList.push_back(FishMapData{0, 1, {FishData{{0.5f, 1, 2.5f}, {}, 0}}});
    platform::OrderedJson doc = platform::OrderedJson::parse(list.ToJson());
    const auto& t = doc["mapDataList"]["3"]["tileMapData"]["tileDataList"][0];
    std::vector<std::string> members;
    for (const auto& [key, value] : t.items()) members.push_back(key);
    // The old members pos, height and type are written as well, after the current ones.
    EXPECT_EQ(members, (std::vector<std::string>{"posVec3", "tileType", "trapFlag", "wallFlag", "isContinueTile",
                                                 "areaIndex", "pos", "height", "type"}));
    EXPECT_EQ(t["posVec3"], platform::OrderedJson::parse(R"({"x":1,"y":2,"z":3})"));
    // Flags are written as numbers under the layer id as a string key, and All is -1.
    EXPECT_EQ(t["trapFlag"], platform::OrderedJson::parse(R"({"0":-1})"));
    EXPECT_EQ(t["pos"], platform::OrderedJson::parse(R"({"x":0,"y":0})"));
    EXPECT_EQ(t["isContinueTile"], false);
    EXPECT_EQ(t["areaIndex"], -1);
    const auto& f = doc["mapDataList"]["3"]["fishMapDataList"][0]["fishDataList"][0];
    // 0.5 and 2.5 are exact in binary, so comparing the parsed numbers for equality is sound.
    EXPECT_EQ(f["posVec3"]["x"], 0.5);
    EXPECT_EQ(f["posVec3"]["z"], 2.5);
    EXPECT_EQ(f.size(), 3u);
}

TEST(MapListLoad, VectorExtrasAreIgnored) {
    // Unknown members are skipped without a check of their type: the string "big" and the null
    // would be errors in a member that the reader knows.
    MapListData list = MustLoad(R"({"mapDataList": {"1": {"id": 1,
      "tileMapData": {"tileDataList": [{"posVec3": {"x": 1, "y": 2, "z": 3, "magnitude": 3.74,
                                                     "sqrMagnitude": 14, "normalized": {"x": 0.2}}}]},
      "fishMapDataList": [{"fishDataList": [{"posVec3": {"x": 0.5, "y": 1, "z": 1.5, "magnitude": "big"}}]}],
      "someLaterMember": [1, 2, {"x": null}]}}})");
    const MapData& map = list.mapDataList.at(1);
    EXPECT_EQ(map.tileMapData.tileDataList.at(0).posVec3, (platform::Vector3Int{1, 2, 3}));
    EXPECT_EQ(map.fishMapDataList.at(0).fishDataList.at(0).posVec3, (platform::Vector3{0.5f, 1, 1.5f}));
}

TEST(MapListLoad, MalformedDocumentsNameWhereAndWhat) {
    struct Case {
        const char* name;
        std::string text;
        int line, column;
        std::string member;
        std::string messagePart;
    };
    // Lines and columns count from 1. A value of the wrong type is reported at its first
    // character: 2.5 in the third wrong-value text starts at column 37. A bad key is reported at
    // the value that follows it. A parse error points to where the text breaks off, so `tru` at
    // columns 30 to 32 gives 33, and a truncated text gives the column after its end.
    const Case cases[] = {
        {"not json", "{\"version\": 3,\n \"mapDataList\": {\"1\": {\"id\": tru}}}", 2, 33, "mapDataList.1.id",
         "parse error"},
        {"truncated", "{\"version\": 3, \"mapDataList\": {\"1\": {\"id\": 1,", 1, 46, "mapDataList.1.id", "parse error"},
        {"string for an enum",
         "{\"mapDataList\": {\"1\": {\"tileMapData\": {\"tileDataList\": [{}, {\"tileType\": \"Trap\"}]}}}}", 1, 74,
         "mapDataList.1.tileMapData.tileDataList[1].tileType", "expected an integer, found a string"},
        {"fraction for an int", "{\"mapDataList\": {\"1\": {\"mapLength\": 2.5}}}", 1, 37, "mapDataList.1.mapLength",
         "expected an integer"},
        {"int out of range", "{\"version\": 3, \"mapDataList\": {\"1\": {\"id\": 4294967296}}}", 1, 44,
         "mapDataList.1.id", "out of range"},
        {"null for a list", "{\"mapDataList\": {\"1\": {\"nextMapList\": null}}}", 1, 39, "mapDataList.1.nextMapList",
         "expected an array, found null"},
        {"string in a list", "{\"mapDataList\": {\"1\": {\"nextMapList\": [3, \"4\"]}}}", 1, 43,
         "mapDataList.1.nextMapList[1]", "expected an integer, found a string"},
        {"bad map key", "{\"mapDataList\": {\"one\": {\"id\": 1}}}", 1, 25, "mapDataList.one", "not an integer key"},
        {"bad trap layer key",
         "{\"mapDataList\": {\"1\": {\"tileMapData\": {\"tileDataList\": [{\"trapFlag\": {\"a\": 1}}]}}}}", 1, 76,
         "mapDataList.1.tileMapData.tileDataList[0].trapFlag.a", "not an integer key"},
        {"bool as a number", "{\"mapDataList\": {\"1\": {\"tileMapData\": {\"tileDataList\": [{\"isContinueTile\": 1}]}}}}",
         1, 76, "mapDataList.1.tileMapData.tileDataList[0].isContinueTile", "expected true/false"},
        {"float out of range",
         "{\"mapDataList\": {\"1\": {\"fishMapDataList\": [{\"fishDataList\": [{\"height\": 1e300}]}]}}}", 1, 73,
         "mapDataList.1.fishMapDataList[0].fishDataList[0].height", "range of a float"},
        {"root is an array", "[1, 2]", 1, 1, "", "expected an object, found an array"},
        {"root is null", "null", 1, 1, "", "expected an object, found null"},
        {"text after the document", "{\"mapDataList\": {}} x", 1, 21, "", "parse error"},
        {"newer version", "{\"mapDataList\": {},\n  \"version\": 4}", 2, 14, "version", "newer than this reader"},
        {"empty text", "", 1, 1, "", "parse error"},
        {"bad token in an array", "{\"mapDataList\": {\"1\": {\"nextMapList\": [1, 2, x]}}}", 1, 46,
         "mapDataList.1.nextMapList[2]", "parse error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapDocumentError error;
        std::optional<MapListData> list = MapListData::Load(c.text, &error);
        EXPECT_FALSE(list.has_value());
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.column, c.column);
        // The member path joins object keys with dots and gives list positions from 0 in brackets.
        // It is empty when the fault concerns the root.
        EXPECT_EQ(error.member, c.member);
        // Only part of the message is compared, so its remaining wording can change freely.
        EXPECT_NE(error.message.find(c.messagePart), std::string::npos) << error.message;
        EXPECT_NE(error.ToString().find("line " + std::to_string(c.line)), std::string::npos);
    }
}

TEST(MapListLoad, DeepNestingIsRefused) {
    // The nesting sits under a member the reader does not know, so the depth limit must also hold
    // for values that would otherwise be skipped.
    std::string text = "{\"mapDataList\": {\"1\": {\"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}}}";
    MapDocumentError error;
    EXPECT_FALSE(MapListData::Load(text, &error).has_value());
    EXPECT_NE(error.message.find("nest deeper"), std::string::npos) << error.message;
}

MapListData ListWithMap7() {
    // Map 7 fills every part a clone has to copy: a tile with a trap flag, a fish layer, a trap
    // layer, a length and a link. Map 9 is there to occupy an id. After loading, the links of map
    // 7 are {0, 8}.
    return MustLoad(R"({"version": 3, "mapDataList": {
        "7": {"id": 7, "tileMapData": {"tileDataList": [{"posVec3": {"x": 1, "y": 1, "z": 2}, "tileType": 1,
                                                         "trapFlag": {"0": 4}}]},
              "fishMapDataList": [{"index": 0, "genProbability": 2, "fishDataList": [{"posVec3": {"x": 0.5, "y": 1, "z": 3}}]}],
              "trapMapDataList": [{"id": 0, "genProbability": 1}],
              "mapLength": 30, "nextMapList": [8]},
        "9": {"id": 9, "mapLength": 5}}})");
}

TEST(MapListClone, OntoAnExistingIdFailsAndChangesNothing) {
    MapListData list = ListWithMap7();
    // A full copy taken beforehand lets one comparison show that neither map 7 nor map 9 was
    // touched.
    MapListData before = list;
    EXPECT_FALSE(MapListDataExtensions::Clone(list, list.mapDataList.at(7), 9));
    EXPECT_EQ(list, before);
}

TEST(MapListClone, OntoAFreeIdAddsAnEqualMapWithOneMoreLeadingZero) {
    MapListData list = ListWithMap7();
    ASSERT_TRUE(MapListDataExtensions::Clone(list, list.mapDataList.at(7), 11));
    MapData expected = list.mapDataList.at(7);
    expected.id = 11;
    // The source has {0, 8}, so the clone is expected to have {0, 0, 8}, the same growth as one
    // write and read.
    expected.nextMapList.insert(expected.nextMapList.begin(), 0);
    EXPECT_EQ(list.mapDataList.at(11), expected);
    // A deep copy: changing the clone leaves the original alone.
    list.mapDataList.at(11).tileMapData.tileDataList[0].trapFlag[0] = TrapFlag::None;
    // The original still has the 4 from the text, which is Ground_Dragon.
    EXPECT_EQ(list.mapDataList.at(7).tileMapData.tileDataList[0].trapFlag.at(0), TrapFlag::Ground_Dragon);
}

TEST(MapListClone, FishLayerCopyIsAppendedWithItsNewIndex) {
    MapListData list = ListWithMap7();
    MapData& map = list.mapDataList.at(7);
    // The source layer is an element of the very list that the copy is appended to, so the call
    // also covers growth of that list around its own source.
    MapDataExtensions::Clone(map, map.fishMapDataList[0], 1);
    ASSERT_EQ(map.fishMapDataList.size(), 2u);
    // The weight of 2 and the fish must match the source; the index alone is replaced by the one
    // passed in.
    FishMapData expected = map.fishMapDataList[0];
    expected.index = 1;
    EXPECT_EQ(map.fishMapDataList[1], expected);
}

}  // namespace
}  // namespace Mewlark
