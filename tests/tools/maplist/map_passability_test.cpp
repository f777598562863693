#include "tools/maplist/map_passability.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Mewlark {
namespace {

// Builds a map from rows drawn as text, first row first. One character per
// lane from -4 to 4: '.' no tile, '1'..'3' a plain tile of that level,
// 'B' blocker, 'A' flying dragon, 'D' dropping tile, 'M' a harmless move
// point, 'X' every kind (all on level 1, trap layer 0).
MapData Draw(const std::vector<std::string>& rows, int firstRow = 1) {
    MapData map;
    map.id = 50;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int i = 0; i < 9; ++i) {
            char c = rows[r][static_cast<size_t>(i)];
            if (c == '.') continue;
            TileData t;
            t.posVec3 = {i - 4, c >= '1' && c <= '9' ? c - '0' : 1, firstRow + static_cast<int>(r)};
            TrapFlag f = c == 'B' ? TrapFlag::Blocker
                         : c == 'A' ? TrapFlag::Air_Dragon
                         : c == 'D' ? TrapFlag::DestroyTile_Drop
                         : c == 'M' ? TrapFlag::Move_Dragon_Point
                         : c == 'X' ? TrapFlag::All
                                    : TrapFlag::None;
            if (f != TrapFlag::None) {
                t.tileType = TileType::Trap;
                t.trapFlag[0] = f;
            }
            map.tileMapData.tileDataList.push_back(t);
        }
    }
    map.mapLength = firstRow + static_cast<int>(rows.size()) - 1;
    map.trapMapDataList = {{0, 1}};
    return map;
}

std::vector<std::string> Repeat(const std::string& row, int n) { return std::vector<std::string>(static_cast<size_t>(n), row); }

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const std::string kFlat = "..11111..";
const std::string kNone = ".........";
const std::string kWide = "111111111";

TEST(MapPassability, LayoutsAtEverySpeed) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        bool passable;
    };
    const Case cases[] = {
        {"flat", Repeat(kFlat, 20), true},
        {"gap of 4 rows", Join({Repeat(kFlat, 8), Repeat(kNone, 4), Repeat(kFlat, 10)}), true},
        // A jump carries 10.3 units at speed 12: five empty rows (10 units) would need a
        // jump timed to the frame.
        {"gap of 5 rows", Join({Repeat(kFlat, 8), Repeat(kNone, 5), Repeat(kFlat, 10)}), false},
        {"one level up and down", Join({Repeat(kFlat, 6), Repeat("..22222..", 6), Repeat(kFlat, 8)}), true},
        // A jump rises 2.5 units, a level is 2: two levels at once are a wall.
        {"two levels up", Join({Repeat(kFlat, 6), Repeat("..33333..", 6), Repeat(kFlat, 8)}), false},
        {"gap then one level up", Join({Repeat(kFlat, 6), Repeat(kNone, 2), Repeat("..22222..", 6), Repeat(kFlat, 8)}), true},
        {"gap of 4 then one level up", Join({Repeat(kFlat, 6), Repeat(kNone, 4), Repeat("..22222..", 6), Repeat(kFlat, 8)}), false},
        {"blocker row with a gap in it", Join({Repeat(kFlat, 6), {"..BB1BB.."}, Repeat(kFlat, 8)}), true},
        {"blocker across every lane", Join({Repeat(kWide, 6), {"BBBBBBBBB"}, Repeat(kWide, 8)}), false},
        {"blocker on the side lane only", Join({Repeat(kFlat, 6), {"..1111B.."}, Repeat(kFlat, 8)}), true},
        // From lane -1 to lane 1 takes 0.4 s of steering at least; one row between gives 0.08 s.
        {"zigzag too sharp", Join({Repeat(kWide, 6), {"BBB1BBBBB"}, {kWide}, {"BBBBB1BBB"}, Repeat(kWide, 8)}), false},
        {"zigzag with room", Join({Repeat(kWide, 6), {"BBB1BBBBB"}, Repeat(kWide, 5), {"BBBBB1BBB"}, Repeat(kWide, 8)}), true},
        {"dropping tiles across: jumped", Join({Repeat(kFlat, 6), Repeat("..DDDDD..", 2), Repeat(kFlat, 8)}), true},
        {"flying dragons across: run under", Join({Repeat(kFlat, 6), Repeat("..AAAAA..", 2), Repeat(kFlat, 8)}), true},
        // The jump over the gap must start under dragons and comes down through more of them.
        {"gap between dragon stretches",
         Join({Repeat(kWide, 6), Repeat("AAAAAAAAA", 2), Repeat(kNone, 3), Repeat("AAAAAAAAA", 4), Repeat(kWide, 8)}), false},
        // A long jump lands low under the dragons' zone.
        {"dragons after a gap", Join({Repeat(kWide, 6), Repeat(kNone, 3), Repeat("AAAAAAAAA", 4), Repeat(kWide, 8)}), true},
        {"dragons, room, then a gap", Join({Repeat(kFlat, 6), Repeat("..AAAAA..", 2), Repeat(kFlat, 2), Repeat(kNone, 3), Repeat(kFlat, 8)}), true},
        {"move points are harmless", Join({Repeat(kFlat, 6), Repeat("..MMMMM..", 3), Repeat(kFlat, 8)}), true},
        {"every kind counts as all of them", Join({Repeat(kFlat, 6), {"..XXXXX.."}, Repeat(kFlat, 8)}), false},
        {"narrow bridge", Join({Repeat(kFlat, 6), Repeat("....1....", 6), Repeat(kFlat, 8)}), true},
        {"bridge off the centre", Join({Repeat(kFlat, 6), Repeat("......1..", 6), Repeat(kFlat, 8)}), true},
        // Six units sideways in the air (plus footing) is more than 0.86 s of steering.
        {"bridge that jumps lanes", Join({Repeat(kFlat, 2), Repeat("..1......", 8), Repeat("......1..", 8), Repeat(kFlat, 8)}), false},
        {"bridge that moves one lane", Join({Repeat(kFlat, 2), Repeat("...1.....", 8), Repeat("....1....", 8), Repeat(kFlat, 8)}), true},
        {"no entry tile in lane 0", Join({Repeat("..11.11..", 1), Repeat(kFlat, 8)}), false},
        {"ends off the centre lane", Join({Repeat(kFlat, 6), Repeat("......11.", 4)}), false},
        {"ends a level up", Join({Repeat(kFlat, 6), Repeat("..22222..", 4)}), false},
    };
    MapPassability check;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PassabilityResult r = check.Check(Draw(c.rows));
        EXPECT_EQ(r.passable, c.passable) << r.problem;
        EXPECT_EQ(r.problem.empty(), c.passable);
    }
}

TEST(MapPassability, ProblemNamesTheLayerSpeedAndRow) {
    MapData map = Draw(Join({Repeat(kWide, 6), {"BBBBBBBBB"}, Repeat(kWide, 8)}));
    map.trapMapDataList = {{0, 1}, {3, 2}};
    // Layer 3 has no traps: only layer 0 fails.
    for (TileData& t : map.tileMapData.tileDataList) {
        if (t.tileType == TileType::Trap) t.trapFlag[3] = TrapFlag::None;
    }
    PassabilityResult r = MapPassability{}.Check(map);
    ASSERT_FALSE(r.passable);
    EXPECT_EQ(r.problem, "trap layer 0 at speed 12: no way past row 6");
    map.trapMapDataList = {{3, 1}};
    EXPECT_TRUE(MapPassability{}.Check(map).passable);
}

TEST(MapPassability, BaseMapStartsAtRowZeroOthersAtRowOne) {
    // Row 0 empty, rows 1..10 flat.
    MapData map = Draw(Join({{kNone}, Repeat(kFlat, 10)}), 0);
    map.mapLength = 10;
    map.id = 5;
    EXPECT_TRUE(MapPassability{}.Check(map).passable);
    map.id = 1;
    PassabilityResult r = MapPassability{}.Check(map);
    EXPECT_FALSE(r.passable);
    EXPECT_EQ(r.problem, "trap layer 0: no safe level-1 tile to enter on in lane 0 of row 0");
}

TEST(MapPassability, SpeedChangesWhatFits) {
    // Two lanes over between blocker rows three rows apart: fine at 12, too
    // tight at 16 (the cat covers more ground while it steers).
    MapData map = Draw(Join({Repeat(kWide, 6), {"BBBB1BBBB"}, Repeat(kWide, 3), {"BBBBBB1BB"}, Repeat(kWide, 8)}));
    MapPassability check;
    EXPECT_TRUE(check.CheckLayer(map, 0, 12, false).passable);
    EXPECT_FALSE(check.CheckLayer(map, 0, 16, false).passable);
}

TEST(MapPassability, ContactsAndEntryOffsetsAreTheGames) {
    // A door two lanes over three rows on: at speed 12 the cat gets through
    // when it meets the map on the step grid, not when it meets it 0.22 of a
    // step later, because then its body comes within the physics' contact
    // distance of a blocker row's edge (touching counts as a hit).
    MapData map = Draw(Join({Repeat(kWide, 6), {"BBB1BBBBB"}, Repeat(kWide, 3), {"BBBBB1BBB"}, Repeat(kWide, 8)}));
    MapPassability check;
    EXPECT_TRUE(check.CheckLayer(map, 0, 12, false, 0.f).passable);
    EXPECT_FALSE(check.CheckLayer(map, 0, 12, false, 0.22f).passable);
    RunPhysics touchingIsClear;
    touchingIsClear.contactDistance = 0;
    EXPECT_TRUE(MapPassability(touchingIsClear).CheckLayer(map, 0, 12, false, 0.22f).passable);
    // The whole check enters at several offsets and says which one failed.
    PassabilityResult r = check.Check(map);
    EXPECT_FALSE(r.passable);
    EXPECT_NE(r.problem.find("at speed 12: no way past row 10 (entered 0.333333 of a step past row 1)"), std::string::npos)
        << r.problem;
}

TEST(MapPassability, CheckedSpeedsHoldTheStepsASinglePrecisionPositionMakes) {
    // The cat's z is a float: far out, a step of 16 * 0.02 rounds to the
    // float grid, so the run goes at another speed than 16. Every speed the
    // positions make (where the run is at full speed) must be checked.
    const std::vector<float>& speeds = MapPassability::CheckedSpeeds();
    EXPECT_EQ(speeds.front(), 12.f);
    for (float z : {4500.f, 7000.f, 9000.f, 20000.f, 40000.f, 70000.f, 120000.f, 140000.f, 250000.f}) {
        volatile float step = 16.f * 0.02f;
        volatile float next = z + step;
        float speed = (next - z) / 0.02f;
        bool checked = false;
        for (float s : speeds) checked = checked || std::fabs(s - speed) < 0.01f;
        EXPECT_TRUE(checked) << "z " << z << ": " << speed << " units a second";
    }
}

TEST(MapPassability, LanesWithoutTilesAreOpenAir) {
    // At speed 12 the cat can jump round a blocker row over the empty lane
    // beside the band; lanes beyond the nine are walls, so a full row cannot be.
    MapPassability check;
    EXPECT_TRUE(check.CheckLayer(Draw(Join({Repeat(kFlat, 6), {"..BBBBB.."}, Repeat(kFlat, 8)})), 0, 12, false).passable);
    EXPECT_FALSE(check.CheckLayer(Draw(Join({Repeat(kWide, 6), {"BBBBBBBBB"}, Repeat(kWide, 8)})), 0, 12, false).passable);
}

TEST(MapPassability, LengthComesFromTheTilesWhenNotStored) {
    MapData map = Draw(Repeat(kFlat, 10));
    map.mapLength = 0;
    EXPECT_EQ(MapPassability::EffectiveLength(map), 9);
    map.tileMapData.tileDataList.clear();
    EXPECT_EQ(MapPassability::EffectiveLength(map), 0);
    EXPECT_FALSE(MapPassability{}.Check(map).passable);
}

TEST(MapPassability, OutlandishMapsAreReportedNotFollowed) {
    MapData map = Draw(Repeat(kFlat, 10));
    map.mapLength = 2000000000;
    PassabilityResult r = MapPassability{}.Check(map);
    EXPECT_FALSE(r.passable);
    EXPECT_NE(r.problem.find("more than the 2000"), std::string::npos) << r.problem;
    // A column a billion levels high is a wall like any other.
    map = Draw(Join({Repeat(kFlat, 6), {"..11111.."}, Repeat(kFlat, 6)}));
    for (TileData& t : map.tileMapData.tileDataList)
        if (t.posVec3.z == 7 && t.posVec3.x != 0) t.posVec3.y = 1000000000;
    EXPECT_TRUE(MapPassability{}.Check(map).passable);
    for (TileData& t : map.tileMapData.tileDataList)
        if (t.posVec3.z == 7) t.posVec3.y = 1000000000;
    EXPECT_FALSE(MapPassability{}.Check(map).passable);
}

TEST(RunPhysics, ForwardSpeedByDistance) {
    EXPECT_FLOAT_EQ(RunPhysics::ForwardSpeed(0), 12);
    EXPECT_FLOAT_EQ(RunPhysics::ForwardSpeed(1000), 14);
    EXPECT_FLOAT_EQ(RunPhysics::ForwardSpeed(2000), 16);
    EXPECT_FLOAT_EQ(RunPhysics::ForwardSpeed(5000), 16);
}

}  // namespace
}  // namespace Mewlark
