/*
 * Tests the map generator and the map list in the data folder. Generated maps go through the same
 * MapListValidator that checks whole documents, and ExpectFishOverTheRun adds rules for where fish
 * may stand. Further tests pin down that a seed repeats its map, that a document keeps the maps it
 * was not asked to replace, and which links a map gets. The last test loads the stored document,
 * reduces each difficulty list to a few figures and compares neighbouring lists, so it depends on
 * the order of MapDifficulty::Tiers().
 */
#include "tools/mapgen/map_generator.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/base/strings.h"
#include "tools/maplist/map_list_validator.h"
#include "world/mapdata/map_difficulty.h"

namespace Mewlark {
namespace {

// The tile under a fish line, or the gap an arc spans: every fish of a layer
// stands one level above a trap-free tile, or over a gap higher than that.
void ExpectFishOverTheRun(const MapData& map) {
    // Keyed by lane and row. The pointers refer to the map's own tile list, which must not change
    // while they are in use.
    std::map<std::pair<int, int>, const TileData*> tiles;
    for (const TileData& t : map.tileMapData.tileDataList) tiles[{t.posVec3.x, t.posVec3.z}] = &t;
    for (const FishMapData& layer : map.fishMapDataList) {
        EXPECT_GT(layer.genProbability, 0);
        for (const FishData& f : layer.fishDataList) {
            SCOPED_TRACE(platform::Format("map {0} fish ({1}, {2}, {3})", map.id, f.posVec3.x, f.posVec3.y, f.posVec3.z));
            EXPECT_EQ(f.posVec3.x, std::floor(f.posVec3.x));
            EXPECT_GE(f.posVec3.x, -4);
            EXPECT_LE(f.posVec3.x, 4);
            // Doubling tests for half steps: 2.5 becomes 5 and passes, 2.25 becomes 4.5 and fails.
            EXPECT_EQ(f.posVec3.z * 2, std::floor(f.posVec3.z * 2));
            int x = static_cast<int>(f.posVec3.x);
            // A fish between two rows is matched with the lower row, so z 2.5 looks up row 2.
            auto near = tiles.find({x, static_cast<int>(std::floor(f.posVec3.z))});
            // Equal y means the fish belongs to this tile, for example y 1 with a tile of level 1.
            // A missing tile or a different height leads to the looser check for arcs.
            if (near != tiles.end() && f.posVec3.y == static_cast<float>(near->second->posVec3.y)) {
                EXPECT_EQ(near->second->tileType, TileType::Normal);
            } else {
                EXPECT_GE(f.posVec3.y, 1.f);  // on an arc
            }
        }
    }
}

TEST(MapGenerator, EveryTierGivesValidMapsWithLayersThatDiffer) {
    MapGenerator generator(99);
    MapListValidator validator;
    MapListData list;
    list.mapDataList[1] = generator.GenerateBase();
    // The same index picks the generator's tier and the difficulty list, so both tables must be in
    // the same order.
    for (size_t t = 0; t < MapGenerator::Tiers().size(); ++t) {
        for (int id : {MapDifficulty::Tiers()[t].mapIds->at(0), MapDifficulty::Tiers()[t].mapIds->at(1)}) {
            SCOPED_TRACE(id);
            std::string why;
            // With no links passed, nextMapList holds just its leading 0, and the map names no id
            // that the list lacks.
            std::optional<MapData> map = generator.Generate(id, static_cast<int>(t), {}, &why);
            ASSERT_TRUE(map) << why;
            EXPECT_EQ(validator.FirstProblem(list, id, *map), "");
            EXPECT_GE(map->trapMapDataList.size(), 2u);
            EXPECT_GE(map->fishMapDataList.size(), 2u);
            EXPECT_NE(map->fishMapDataList[0].fishDataList, map->fishMapDataList[1].fishDataList);
            // Layers place their traps differently.
            std::set<std::vector<std::pair<int, int>>> layouts;
            // Cells are gathered in tile order for every layer, so equal vectors mean equal trap
            // positions. The set drops duplicates: three layers of which two match would leave two
            // layouts and fail the count. The kind of trap is not compared.
            for (const TrapMapData& layer : map->trapMapDataList) {
                std::vector<std::pair<int, int>> cells;
                for (const TileData& tile : map->tileMapData.tileDataList) {
                    auto it = tile.trapFlag.find(layer.id);
                    if (it != tile.trapFlag.end()) cells.emplace_back(tile.posVec3.x, tile.posVec3.z);
                }
                layouts.insert(cells);
            }
            EXPECT_EQ(layouts.size(), map->trapMapDataList.size());
            ExpectFishOverTheRun(*map);
            EXPECT_EQ(map->nextMapList, (std::vector<int>{0}));
        }
    }
    EXPECT_EQ(validator.FirstProblem(list, 1, list.mapDataList[1]), "");
}

TEST(MapGenerator, SameSeedSameMapOtherSeedOtherMap) {
    // Each call uses a new generator, so the result can depend on the seed and the arguments but
    // not on earlier calls.
    std::optional<MapData> a = MapGenerator(5).Generate(70, 2, {71});
    std::optional<MapData> b = MapGenerator(5).Generate(70, 2, {71});
    std::optional<MapData> c = MapGenerator(6).Generate(70, 2, {71});
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(*a, *b);
    EXPECT_NE(a->tileMapData, c->tileMapData);
    EXPECT_EQ(a->nextMapList, (std::vector<int>{0, 71}));
}

TEST(MapGenerator, OnlyRegeneratesTheNamedMapsAndFillsInMissingOnes) {
    // A designer's document: every id present (as a stub), but 136 missing.
    MapListData base;
    // A stub has an id and a length but no tiles, which makes an untouched map easy to tell from a
    // generated one.
    auto stub = [](int id) {
        MapData m;
        m.id = id;
        m.mapLength = 3;
        return m;
    };
    base.mapDataList[1] = stub(1);
    for (const MapDifficulty::Tier& tier : MapDifficulty::Tiers())
        for (int id : *tier.mapIds) base.mapDataList[id] = stub(id);
    base.mapDataList.erase(136);

    // 135 is regenerated because it is named, 136 because it is absent from the base. The size
    // therefore grows by one, and stubs such as 1 and 2 come back equal.
    std::optional<MapListData> list = MapGenerator(1).GenerateDocument({135}, &base);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->mapDataList.size(), base.mapDataList.size() + 1);
    EXPECT_EQ(list->mapDataList.at(2), stub(2));
    EXPECT_EQ(list->mapDataList.at(1), stub(1));
    EXPECT_NE(list->mapDataList.at(135), stub(135));
    EXPECT_FALSE(list->mapDataList.at(136).tileMapData.tileDataList.empty());
    MapListValidator validator;
    EXPECT_EQ(validator.FirstProblem(*list, 135, list->mapDataList.at(135)), "");
    EXPECT_EQ(validator.FirstProblem(*list, 136, list->mapDataList.at(136)), "");
}

TEST(MapGenerator, LinksStayWithinTheirListOrLeadToTheNext) {
    // These lists are in stored form, without the leading 0 that a loaded nextMapList has.
    EXPECT_EQ(MapGenerator::StoredNextMaps(1), std::vector<int>{});
    EXPECT_EQ(MapGenerator::StoredNextMaps(135), std::vector<int>{});
    EXPECT_EQ(MapGenerator::StoredNextMaps(68), std::vector<int>{69});
    EXPECT_EQ(MapGenerator::StoredNextMaps(69), std::vector<int>{});
    EXPECT_EQ(MapGenerator::StoredNextMaps(77), std::vector<int>{2});    // last normal -> first hard
    EXPECT_EQ(MapGenerator::StoredNextMaps(110), std::vector<int>{});   // last super
}

// The shipped document: harder lists have denser traps, longer gaps, fewer
// lanes and longer maps; links point to maps of the same or the next list.
TEST(ShippedMapList, DifficultyRisesAcrossTheLists) {
    bool ok = false;
    std::string text = platform::ReadTextFile(std::string(MEWLARK_SOURCE_DIR) + "/data/maps/MapList.json", &ok);
    ASSERT_TRUE(ok);
    MapDocumentError error;
    std::optional<MapListData> list = MapListData::Load(text, &error);
    ASSERT_TRUE(list) << error.ToString();

    struct Figures {
        double trapsPer10Rows = 0, lanes = 0, rows = 0;
        int longestGap = 0;
    };
    // One entry per list, in difficulty order. trapsPer10Rows, lanes and rows are means over the
    // maps, while longestGap is the maximum over them.
    std::vector<Figures> tiers;
    for (const MapDifficulty::Tier& tier : MapDifficulty::Tiers()) {
        Figures f;
        for (int id : *tier.mapIds) {
            const MapData& m = list->mapDataList.at(id);
            std::map<int, int> perRow;
            int traps = 0;
            for (const TileData& t : m.tileMapData.tileDataList) {
                ++perRow[t.posVec3.z];
                traps += static_cast<int>(t.trapFlag.size());
            }
            // Flags are summed over all layers, so they are divided by the layer count as well as
            // the length: 36 flags in 3 layers over 40 rows give 3. This needs at least one trap
            // layer and a length above 0.
            f.trapsPer10Rows += 10.0 * traps / static_cast<double>(m.trapMapDataList.size()) / m.mapLength;
            // Rows without tiles have no entry in perRow, so gaps do not lower the mean width: 50
            // tiles in 10 occupied rows give 5.
            f.lanes += static_cast<double>(m.tileMapData.tileDataList.size()) / static_cast<double>(perRow.size());
            f.rows += m.mapLength;
            // Rows come in ascending order. Starting from 0 makes a first tile row of 1 count as
            // no gap, while row 4 after row 2 counts as a gap of 1.
            int previous = 0;
            for (const auto& [row, count] : perRow) {
                f.longestGap = std::max(f.longestGap, row - previous - 1);
                previous = row;
            }
            for (int next : m.nextMapList) {
                // 0 is the filler at the front of a loaded link list, not a map id.
                if (next == 0) continue;
                int from = MapGenerator::TierOf(id), to = MapGenerator::TierOf(next);
                EXPECT_TRUE(to == from || to == from + 1) << id << " -> " << next;
            }
        }
        double n = static_cast<double>(tier.mapIds->size());
        f.trapsPer10Rows /= n;
        f.lanes /= n;
        f.rows /= n;
        tiers.push_back(f);
    }
    for (size_t t = 1; t < tiers.size(); ++t) {
        SCOPED_TRACE(MapDifficulty::Tiers()[t].name);
        // Trap density and length must rise strictly from list to list, but the longest gap may
        // stay equal.
        EXPECT_GT(tiers[t].trapsPer10Rows, tiers[t - 1].trapsPer10Rows);
        EXPECT_GE(tiers[t].longestGap, tiers[t - 1].longestGap);
        EXPECT_GT(tiers[t].rows, tiers[t - 1].rows);
    }
    // Width is compared between the last and the first list alone, so a list in the middle may be
    // wider than its predecessor.
    EXPECT_LT(tiers.back().lanes, tiers.front().lanes);
    EXPECT_EQ(tiers.front().longestGap, 1);
    // Four rows is also the longest level gap that map_passability_test.cpp expects to be
    // passable; five rows fail there.
    EXPECT_EQ(tiers.back().longestGap, 4);
}

}  // namespace
}  // namespace Mewlark
