/*
 * Checks that the validator accepts a complete map list and words its problems as expected, and
 * that WriteForSameRead keeps link lists unchanged over a read. The tests start from Complete(), a
 * list of short passable maps built by Straight(), and then damage chosen maps. Each call builds a
 * new list, so the edits of one test do not reach another.
 */
#include "tools/maplist/map_list_validator.h"

#include <gtest/gtest.h>

#include "tools/maplist/same_read_writer.h"
#include "world/mapdata/map_difficulty.h"
#include "world/mapdata/map_list_data_extensions.h"

namespace Mewlark {
namespace {

// A straight, trap-free map of `rows` rows in lanes -2..2.
MapData Straight(int id, int rows = 12) {
    // The default 12 rows give 60 tiles stored row by row, so index 7 is lane 0 of row 2. The trap
    // layer and the fish layer both have weight 1.
    MapData map;
    map.id = id;
    for (int z = 1; z <= rows; ++z)
        for (int x = -2; x <= 2; ++x) {
            TileData t;
            t.posVec3 = {x, 1, z};
            map.tileMapData.tileDataList.push_back(t);
        }
    map.mapLength = rows;
    map.trapMapDataList = {{0, 1}};
    map.fishMapDataList = {FishMapData{0, 1, {FishData{{0, 1, 3}, {}, 0}}}};
    return map;
}

// Map 1 and every id of the difficulty lists, all straight.
MapListData Complete() {
    MapListData list;
    MapData base = Straight(1);
    // The base map is entered on row 0 and the others on row 1, so its tiles move back one row and
    // its length becomes its last row, 11.
    for (TileData& t : base.tileMapData.tileDataList) --t.posVec3.z;  // rows 0..11
    base.mapLength = 11;
    list.mapDataList[1] = base;
    for (const MapDifficulty::Tier& tier : MapDifficulty::Tiers())
        for (int id : *tier.mapIds) list.mapDataList[id] = Straight(id);
    return list;
}

TEST(MapListValidator, CompleteDocumentHasNoProblem) {
    std::vector<MapProblem> problems = MapListValidator{}.Validate(Complete());
    for (const MapProblem& p : problems) ADD_FAILURE() << p.ToString();
}

TEST(MapListValidator, FirstProblemOfEachMap) {
    MapListData list = Complete();
    list.mapDataList.erase(139);  // named by the very easy list
    // This link is the second fault of map 2 and stays unreported, because the weight is reported
    // first. Map 9 has the same link as its one fault.
    list.mapDataList[2].nextMapList = {0, 999};
    list.mapDataList[2].trapMapDataList[0].genProbability = 0;  // the first of two problems of map 2
    list.mapDataList[3].fishMapDataList[0].genProbability = -1;
    list.mapDataList[4].mapLength = 0;
    list.mapDataList[4].tileMapData.tileDataList.clear();
    list.mapDataList[5].tileMapData.tileDataList[7].tileType = static_cast<TileType>(9);
    // Rows 1 to 3 and 10 to 12 remain. The gap is too long for a jump at speed 12, and the message
    // names its last row, 9.
    MapData cut = Straight(7);
    // A gap of six rows.
    std::erase_if(cut.tileMapData.tileDataList, [](const TileData& t) { return t.posVec3.z >= 4 && t.posVec3.z <= 9; });
    list.mapDataList[7] = cut;
    list.mapDataList[8].id = 80;
    list.mapDataList[9].nextMapList = {0, 999};

    std::vector<std::string> got;
    // The problem of the id lists comes first, then those of the maps by ascending id.
    for (const MapProblem& p : MapListValidator{}.Validate(list)) got.push_back(p.ToString());
    EXPECT_EQ(got, (std::vector<std::string>{
                       "veryEasyMapIdList names map 139, which the document lacks",
                       "map 2: trap layer 0 has weight 0",
                       "map 3: fish layer 0 (index 0) has weight -1",
                       "map 4: mapLength is 0 and there are no tiles to measure it by",
                       "map 5: tile at (0, 1, 2) has unknown type 9",
                       "map 7: not passable: trap layer 0 at speed 12: no way past row 9",
                       "map 8: stored under 8 but its id is 80",
                       "map 9: nextMapList names map 999, which the document lacks",
                   }));
}

TEST(MapListValidator, MissingBaseMap) {
    MapListData list = Complete();
    list.mapDataList.erase(1);
    // The exact count shows that a missing base map is reported once and brings no further problem
    // with it.
    std::vector<MapProblem> problems = MapListValidator{}.Validate(list);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].ToString(), "map 1 (the base of every run) is missing");
}

TEST(SameReadWriter, ReadingTheTextGivesTheSameList) {
    MapListData list = Complete();
    // Reading appends the stored links to a default {0}, so the text has to leave out one leading
    // 0 for {0, 69} to come back as it was.
    list.mapDataList[68].nextMapList = {0, 69};
    list.mapDataList[69].nextMapList = {0, 0, 70};
    std::optional<MapListData> again = MapListData::Load(WriteForSameRead(list));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, list);
    // The plain writer adds one leading 0 per round trip.
    EXPECT_EQ(MapListData::Load(list.ToJson())->mapDataList.at(68).nextMapList, (std::vector<int>{0, 0, 69}));
}

}  // namespace
}  // namespace Mewlark
