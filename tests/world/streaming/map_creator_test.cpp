// The streaming world builder: pool warm-up over frames, the base of a run,
// weighted layer choice, the difficulty lists, boxes among the fish,
// decoration heaps outside the lanes, the safe floor after a continue, area
// clearing and the spreading of maps placed during play.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/base/log.h"
#include "platform/core/random.h"
#include "platform/physics/physics.h"
#include "tests/world/world_fixture.h"
#include "world/box_obj.h"
#include "world/fish_obj.h"
#include "world/tile_obj.h"

using namespace platform;
using namespace Mewlark;
using namespace Mewlark::Testing;

namespace {

// Drives the map builder through a bare scene in which bone-simple tile, fish and box templates
// stand in for the real ones. SetUp wires the builder to them and hands it to the session, and
// tests that place objects then run WarmUp so the pools are filled first. A test feeds maps in
// through LoadMaps or straight into CreateMap, sets the distance run, and reads the outcome from
// the pools' active lists, placedMapIds and NowMapStartPosition. Those lists and the next start
// row carry over from one placement to the next, so the order of calls inside a test matters.
// Random rules are checked either by replaying a seed or by counting many draws.
class Streaming : public WorldFixture {
protected:
    MapCreator_InGame* mc = nullptr;
    GameObject* tileParent = nullptr;
    GameObject* fishParent = nullptr;

    void SetUp() override {
        WorldFixture::SetUp();
        // Light templates: the builder only needs the components, and a
        // collider each for the area clearing.
        GameObject* tile = GameObject::Create("TileT");
        tile->AddComponent<TileObj>();
        GameObject* top = GameObject::Create("Top", tile->transform());
        top->tag = "Tile";
        auto* tc = top->AddComponent<BoxCollider>();
        tc->SetCenter({0, 0.8f, 0});
        // Centre 0.8 and height 0.4 make a slab from 0.6 to 1.0 above the tile's origin. It is 2
        // wide and 2 deep, one cell, so neighbouring rows touch without a gap; the area clearing
        // test counts on this.
        tc->SetSize({2, 0.4f, 2});
        tile->SetActive(false);

        GameObject* fish = GameObject::Create("FishT");
        fish->tag = "Fish";
        fish->AddComponent<FishObj>();
        auto* fc = fish->AddComponent<SphereCollider>();
        fc->SetIsTrigger(true);
        fish->SetActive(false);

        GameObject* box = GameObject::Create("BoxT");
        box->tag = "Box";
        box->AddComponent<BoxObj>();
        box->AddComponent<BoxCollider>()->SetIsTrigger(true);
        box->SetActive(false);

        tileParent = GameObject::Create("Tiles");
        // Lowered by 10 so that a tile of level 1, placed at local height 10, ends at world height
        // 0.
        tileParent->transform()->SetPosition({0, -10, 0});
        fishParent = GameObject::Create("Fish");

        GameObject* creator = GameObject::Create("MapCreator");
        mc = creator->AddComponent<MapCreator_InGame>();
        mc->tileTemplate = tile;
        mc->fishTemplate = fish;
        mc->boxTemplate = box;
        mc->tileParent = tileParent->transform();
        mc->fishParent = fishParent->transform();
        session.mapCreator = mc;
    }

    // Init finishes over later frames, so the helper steps frames until the callback has run.
    // Eleven are needed and 20 allowed. A failed assertion here leaves this helper but not the
    // test that called it.
    void WarmUp() {
        bool done = false;
        mc->Init([&] { done = true; });
        ASSERT_TRUE(h.FramesUntil([&] { return done; }, 20));
    }

    // Builds a fresh vector on every call, so a caller can go on placing or clearing tiles while
    // it walks an older result.
    std::vector<TileObj*> ActiveTiles() {
        std::vector<TileObj*> out;
        for (GameObject* g : mc->mapTilePool.activeList()) out.push_back(g->GetComponent<TileObj>());
        return out;
    }
    size_t ActiveFish() const { return mc->fishPool.activeList().size(); }
    size_t ActiveBoxes() const { return mc->boxPool.activeList().size(); }
};

TEST_F(Streaming, PoolsWarmUpOverElevenFramesThenCallBack) {
    bool done = false;
    mc->Init([&] { done = true; });
    EXPECT_EQ(mc->NowMapStartPosition(), 0);
    // 100 tiles more each frame (and a tenth of the fish pool alongside),
    // then the final tile size, then the fish pool's, then boxes.
    ASSERT_EQ(mc->fishPoolCapacity, 100);  // no map list: the smallest size
    // Init makes the first batch before any frame has passed, so frame n below finds n + 1
    // batches. Each pool also counts one object beyond its batches, hence 101 and 11.
    EXPECT_EQ(mc->mapTilePool.TotalCount(), 101u);
    EXPECT_EQ(mc->fishPool.TotalCount(), 11u);
    // For example, after frame 8 there are 9 * 100 + 1 = 901 tiles and 9 * 10 + 1 = 91 fish.
    for (int frame = 1; frame <= 8; ++frame) {
        h.Frame();
        EXPECT_EQ(mc->mapTilePool.TotalCount(), static_cast<size_t>((frame + 1) * 100 + 1)) << "frame " << frame;
        EXPECT_EQ(mc->fishPool.TotalCount(), static_cast<size_t>((frame + 1) * 10 + 1)) << "frame " << frame;
    }
    // The ninth frame completes the tiles and leaves the fish at 91; their last ten come in the
    // tenth, and the boxes with the callback in the eleventh.
    h.Frame();
    EXPECT_EQ(mc->mapTilePool.TotalCount(), 1001u);
    EXPECT_EQ(mc->fishPool.TotalCount(), 91u);
    h.Frame();
    EXPECT_EQ(mc->fishPool.TotalCount(), 101u);
    EXPECT_FALSE(done);
    h.Frame();
    EXPECT_TRUE(done);
    EXPECT_EQ(mc->boxPool.TotalCount(), 6u);
    // Boxes hang under the same parent as the fish, because a box takes the place of a fish in its
    // line.
    EXPECT_EQ(mc->boxPool.objParent, fishParent->transform());
    EXPECT_TRUE(mc->mapTilePool.activeList().empty());
}

TEST_F(Streaming, BaseOfARunIsMapOneThenMapsUntilRowHundredAllAtOnce) {
    LoadMaps(FullDocument(30));
    WarmUp();
    bool done = false;
    mc->CreateBase([&] { done = true; });
    // Ten decoration clusters, one per frame, before any map.
    for (int i = 0; i < 9; ++i) {
        h.Frame();
        EXPECT_TRUE(mc->placedMapIds.empty());
    }
    // The tenth frame makes the last cluster and, in the same frame, places the maps and calls
    // back.
    h.Frame();
    ASSERT_TRUE(done);
    EXPECT_EQ(mc->randomDecoTileList.size(), 10u);
    ASSERT_EQ(mc->placedMapIds.size(), 4u);  // 30-row maps: rows 0, 30, 60, 90
    EXPECT_EQ(mc->placedMapIds[0], 1);
    // A map is added while the next start row is below 100: 90 still gets one, and the 120 that
    // follows ends the run's base.
    EXPECT_EQ(mc->NowMapStartPosition(), 120);
    std::set<int> veryEasy = ListOf(MapDifficulty::veryEasyMapIdList);
    for (size_t i = 1; i < mc->placedMapIds.size(); ++i) EXPECT_TRUE(veryEasy.count(mc->placedMapIds[i]));
    // Everything stands already: 4 maps of 90 tiles and their fish lines.
    size_t mapTiles = 0;
    std::vector<int> rows(4, 0);
    for (TileObj* t : ActiveTiles()) {
        // Decoration heaps share the tile pool, so they are left out before the map tiles are
        // counted.
        if (t->tileData.tileType != TileType::Normal) continue;
        ++mapTiles;
        // createLine is the row at which the tile's map begins, the same for all tiles of that
        // map, so 60 / 30 gives slot 2. The four slots hold as long as no map starts at row 120 or
        // later.
        rows[static_cast<size_t>(t->createLine / 30)]++;
    }
    EXPECT_EQ(mapTiles, 4u * 90u);
    EXPECT_EQ(rows, std::vector<int>(4, 90));
    EXPECT_EQ(ActiveFish(), 4u * 7u);
    // At distance 0 no box is made.
    EXPECT_EQ(ActiveBoxes(), 0u);
}

TEST_F(Streaming, AMapPlacedDuringPlaySpreadsOverFramesOneObjectAtATime) {
    LoadMaps(FullDocument(20));
    WarmUp();
    // A single entry leaves nothing to chance, so the map placed is known.
    mc->nextMapIndex = {MapDifficulty::veryEasyMapIdList[0]};
    mc->randomDecoTileList = {{{-1, 3, 0, -1}, {0, 4, 0, 1}, {1, 3, 0, -1}}};
    // The counts below are taken relative to these, so they measure just what this one map adds.
    size_t tiles0 = ActiveTiles().size(), fish0 = ActiveFish();
    mc->CreateNextMap(false);
    EXPECT_EQ(mc->NowMapStartPosition(), 20);
    // The first tile and fish come at once, then one of each per frame.
    EXPECT_EQ(ActiveTiles().size(), tiles0 + 1);
    EXPECT_EQ(ActiveFish(), fish0 + 1);
    // 20 rows hold 60 tiles. One stands already, so 59 frames bring the rest, and an exact count
    // in each frame shows that none is skipped or doubled up.
    for (int frame = 1; frame < 60; ++frame) {
        h.Frame();
        ASSERT_EQ(ActiveTiles().size(), tiles0 + 1 + static_cast<size_t>(frame)) << "frame " << frame;
    }
    EXPECT_EQ(ActiveFish(), fish0 + 5);  // the map's whole fish line
    // Then the decoration heaps, still one tile per frame.
    size_t before = ActiveTiles().size();
    // From here on the test allows a frame without a new tile, so it bounds the growth instead of
    // fixing it.
    h.Frame();
    EXPECT_LE(ActiveTiles().size(), before + 1);
    for (int frame = 0; frame < 200; ++frame) {
        size_t n = ActiveTiles().size();
        h.Frame();
        ASSERT_LE(ActiveTiles().size(), n + 1);
    }
    // Without this the limit of one tile per frame would also hold if no heap were ever built.
    EXPECT_GT(ActiveTiles().size(), before);
}

TEST_F(Streaming, TrapLayerDrawWalksTheWeightsFromTheLast) {
    MapData map = StraightMap(5, 10);
    map.trapMapDataList = {TrapMapData{0, 1}, TrapMapData{2, 3}};
    std::map<int, int> seen;  // draw r -> chosen id
    // The weights 1 and 3 add up to 4, so the draw has four outcomes, 0 to 3. Seeds are tried
    // until each of them has turned up.
    for (std::uint64_t seed = 1; seed < 200 && seen.size() < 4; ++seed) {
        Random::InitState(seed);
        int r = Random::Range(0, 3);
        // Seeding again makes ChooseTrapLayer see the very draw just read into r. This works as
        // long as its first draw is over the same range.
        Random::InitState(seed);
        int id = MapCreator::ChooseTrapLayer(map);
        // emplace keeps the id stored first for a draw, so a later seed with the same draw is
        // compared against it.
        auto [it, fresh] = seen.emplace(r, id);
        EXPECT_EQ(it->second, id) << "the same draw chose differently";
    }
    ASSERT_EQ(seen.size(), 4u);
    // The walk begins at the last entry: id 2 with weight 3 takes draws 0, 1 and 2, which leaves
    // draw 3 to id 0.
    EXPECT_EQ(seen[0], 2);
    EXPECT_EQ(seen[1], 2);
    EXPECT_EQ(seen[2], 2);
    EXPECT_EQ(seen[3], 0);

    map.trapMapDataList.clear();
    // A map without trap layers answers layer 0, whereas one without fish layers answers null, so
    // a caller has to check the fish layer before using it.
    EXPECT_EQ(MapCreator::ChooseTrapLayer(map), 0);
    map.fishMapDataList.clear();
    EXPECT_EQ(MapCreator::ChooseFishLayer(map), nullptr);
}

TEST_F(Streaming, NextListWithZeroAndTwelveSplitsBetweenMapTwelveAndTheDistanceList) {
    MapListData doc = FullDocument(2);
    // Stored as [12]: the reader puts a 0 in front.
    doc.mapDataList[12] = StraightMap(12, 2, {12});
    LoadMaps(doc);
    ASSERT_EQ(maps.GetMapData(12)->nextMapList, (std::vector<int>{0, 12}));
    WarmUp();
    SetDistance(150);  // the easy list
    std::set<int> easy = ListOf(MapDifficulty::easyMapIdList);
    int twelve = 0, listed = 0;
    const int draws = 400;
    for (int i = 0; i < draws; ++i) {
        // Placing map 12 again in each round puts its list {0, 12} back, since the map placed next
        // brings its own list.
        mc->CreateMap(maps.GetMapData(12), false);
        mc->CreateNextMap(false);
        int id = mc->placedMapIds.back();
        if (id == 12) ++twelve;
        else if (easy.count(id)) ++listed;
    }
    // Every draw must land in one of the two groups; an id from anywhere else makes the sum fall
    // short.
    EXPECT_EQ(twelve + listed, draws);
    // Two equal entries give about 200 of 400, with a spread of about 10, so the limits of 160 and
    // 240 lie four spreads away.
    EXPECT_GT(twelve, draws * 4 / 10);
    EXPECT_LT(twelve, draws * 6 / 10);
}

TEST_F(Streaming, ZeroEntryTakesTheListOfTheDistanceRun) {
    LoadMaps(FullDocument(2));
    WarmUp();
    // A boundary belongs to the list that begins there: 99.9 is still very easy, 100 is already
    // easy. The last list has no upper end.
    const struct {
        float distance;
        const std::vector<int>* list;
    } cases[] = {
        {0, &MapDifficulty::veryEasyMapIdList},    {99.9f, &MapDifficulty::veryEasyMapIdList},
        {100, &MapDifficulty::easyMapIdList},      {299.9f, &MapDifficulty::easyMapIdList},
        {300, &MapDifficulty::normalMapIdList},    {500, &MapDifficulty::hardMapIdList},
        {999.9f, &MapDifficulty::hardMapIdList},   {1000, &MapDifficulty::veryHardMapIdList},
        {2999.9f, &MapDifficulty::veryHardMapIdList}, {3000, &MapDifficulty::superMapIdList},
        {250000, &MapDifficulty::superMapIdList},
    };
    for (const auto& c : cases) {
        SetDistance(c.distance);
        std::set<int> expected = ListOf(*c.list);
        std::set<int> drawn;
        for (int i = 0; i < 40; ++i) {
            // Set again before each draw, because the map placed by the previous one may have left
            // other entries here.
            mc->nextMapIndex = {0};
            mc->CreateNextMap(false);
            drawn.insert(mc->placedMapIds.back());
        }
        for (int id : drawn) EXPECT_TRUE(expected.count(id)) << "map " << id << " at " << c.distance << " m";
        EXPECT_GT(drawn.size(), 1u) << "the list is drawn from, not read in order";
    }
}

TEST_F(Streaming, UnknownNextMapIsLoggedAndReplacedByAMapForTheDistance) {
    MapListData doc = FullDocument(2);
    doc.mapDataList[7] = StraightMap(7, 2, {999});
    LoadMaps(doc);
    WarmUp();
    SetDistance(320);
    mc->CreateMap(maps.GetMapData(7), false);
    // Taken first and compared as a difference, so errors logged earlier do not count.
    long errors = Log::Count(LogLevel::Error);
    // Map 7's own list would also hold the 0 that the reader puts in front, which could be drawn
    // instead. With 999 alone the unknown id is certain to be met.
    mc->nextMapIndex = {999};
    mc->CreateNextMap(false);
    EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1);
    std::string message = Log::LastMessage(LogLevel::Error);
    EXPECT_NE(message.find("999"), std::string::npos) << message;
    EXPECT_NE(message.find("map 7"), std::string::npos) << message;
    EXPECT_TRUE(ListOf(MapDifficulty::normalMapIdList).count(mc->placedMapIds.back()));
    // Map 7 fills rows 0 and 1 and the replacement rows 2 and 3, so the failed lookup itself uses
    // up no row.
    EXPECT_EQ(mc->NowMapStartPosition(), 4);
}

TEST_F(Streaming, ListIdMissingFromTheDocumentFallsBackToAnotherOfTheList) {
    MapListData doc = FullDocument(2);
    // Starts at 1 so that the first id of the list is the one left in the document.
    for (size_t i = 1; i < MapDifficulty::veryEasyMapIdList.size(); ++i)
        doc.mapDataList.erase(MapDifficulty::veryEasyMapIdList[i]);
    LoadMaps(doc);
    WarmUp();
    // Repeated because a single draw could hit the remaining id by luck.
    for (int i = 0; i < 10; ++i) {
        mc->nextMapIndex = {0};
        mc->CreateNextMap(false);
        EXPECT_EQ(mc->placedMapIds.back(), MapDifficulty::veryEasyMapIdList[0]);
    }
}

TEST_F(Streaming, MapWithoutLengthIsMeasuredFromItsRowsAndStored) {
    MapData map = StraightMap(40, 0);
    for (int z : {3, 9, 17}) {
        TileData t;
        t.posVec3 = {0, 1, z};
        map.tileMapData.tileDataList.push_back(t);
    }
    // Zero stands for a length that is not given and makes CreateMap measure the map.
    map.mapLength = 0;
    WarmUp();
    mc->CreateMap(&map, true);
    // The length is the distance between the first and last row, 17 - 3 = 14, and it is written
    // back into the map that was passed in.
    EXPECT_EQ(map.mapLength, 14);
    EXPECT_EQ(mc->NowMapStartPosition(), 14);

    // Nothing to measure: the world still moves on by a row, and says why.
    MapData empty;
    empty.id = 41;
    long errors = Log::Count(LogLevel::Error);
    mc->CreateMap(&empty, true);
    // The empty map counts as one row long, 14 + 1. With a length of 0 the next map would start at
    // the same row again.
    EXPECT_EQ(mc->NowMapStartPosition(), 15);
    EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1);
}

// -------------------------------------------------------------- boxes

TEST_F(Streaming, BoxChanceAtTwoHundredFiftyMetresIsThirtyFourInHundred) {
    mc->lastBoxCreatePos = 100;
    SetDistance(250);
    // k = 20 * 0.5 + (250 - 100 - 100) * 0.5 = 35: a box when the draw is 66..99.
    std::map<int, bool> byDraw;
    // Tries seeds until each draw from 0 to 99 has been seen once, so the chance is checked
    // exactly and not estimated.
    for (std::uint64_t seed = 1; seed < 20000 && byDraw.size() < 100; ++seed) {
        Random::InitState(seed);
        int r = Random::Range(0, 99);
        Random::InitState(seed);
        // A set flag makes the answer no whatever the draw, so it is cleared before each call.
        mc->checkBoxCreated = false;
        byDraw[r] = mc->CalcFishToBoxChance({1, 1, 20});
    }
    ASSERT_EQ(byDraw.size(), 100u);
    int yes = 0;
    for (auto [r, box] : byDraw) {
        EXPECT_EQ(box, r >= 66) << "draw " << r;
        yes += box;
    }
    // With k = 35 a draw of 65 adds up to just 100 and gives no box, while 66 reaches 101 and
    // does. That leaves 34 draws, one fewer than k.
    EXPECT_EQ(yes, 34);
}

TEST_F(Streaming, NoBoxFromHighFishTooSoonOrTwiceInALayer) {
    mc->lastBoxCreatePos = 0;
    SetDistance(5000);  // k far above 100: every eligible fish would be a box
    // The height has to be below 1.5: 1.4 passes, and 1.5 itself is refused below.
    EXPECT_TRUE(mc->CalcFishToBoxChance({0, 1.4f, 0}));
    EXPECT_FALSE(mc->CalcFishToBoxChance({0, 2, 0}));
    EXPECT_FALSE(mc->CalcFishToBoxChance({0, 1.5f, 0}));
    mc->checkBoxCreated = true;
    EXPECT_FALSE(mc->CalcFishToBoxChance({0, 1, 0}));
    mc->checkBoxCreated = false;
    // At z 200 the chance would be k = 200 * 0.5 + 0 = 100, close to certain, so the refusal comes
    // from the spacing rule and not from the draw.
    mc->lastBoxCreatePos = 4900;  // exactly 100 m ago: not yet
    EXPECT_FALSE(mc->CalcFishToBoxChance({0, 1, 200}));
    SetDistance(5000.5f);
    EXPECT_TRUE(mc->CalcFishToBoxChance({0, 1, 400}));
    mc->AfterCreateBox();
    EXPECT_TRUE(mc->checkBoxCreated);
    // The distance is kept in whole metres, so 5000.5 is stored as 5000.
    EXPECT_EQ(mc->lastBoxCreatePos, 5000);
}

TEST_F(Streaming, OneFishOfALayerBecomesABoxAndTheRestStayFish) {
    WarmUp();
    SetDistance(1000);
    MapData low = StraightMap(2, 20);
    // Brings the fish under the height limit so that they can turn into boxes.
    for (FishData& f : low.fishMapDataList[0].fishDataList) f.posVec3.y = 1;
    mc->CreateMap(&low, true);
    EXPECT_EQ(ActiveBoxes(), 1u);
    // The box replaces its fish and does not join it, so the line is one fish short.
    EXPECT_EQ(ActiveFish(), low.fishMapDataList[0].fishDataList.size() - 1);
    EXPECT_EQ(mc->lastBoxCreatePos, 1000);
    BoxObj* box = mc->boxPool.activeList()[0]->GetComponent<BoxObj>();
    // The box stands where the first fish of the line would have.
    EXPECT_FLOAT_EQ(box->objZPos, 2.f * (low.fishMapDataList[0].fishDataList[0].posVec3.z + 0));

    // Fish at height 2 never turn into boxes, whatever the distance.
    SetDistance(9000);
    MapData high = StraightMap(3, 20);
    for (FishData& f : high.fishMapDataList[0].fishDataList) f.posVec3.y = 2;
    mc->CreateMap(&high, true);
    // The one box still counted is that of the first map.
    EXPECT_EQ(ActiveBoxes(), 1u);
}

// ------------------------------------------------------------- decoration

TEST_F(Streaming, DecorationClustersFollowTheSlopesAndStayOffTheLanes) {
    // Slope factor 1: flat (tan 0); 0.5: one level per two cells (tan 45 = 1).
    const struct {
        platform::Vector4 slope;
        int x, z, origin, height;
    } cases[] = {
        {{1, 1, 1, 1}, 2, 2, 6, 6},  {{0.5f, 0.5f, 0.5f, 0.5f}, 1, 0, 6, 5},
        {{0.5f, 0.5f, 0.5f, 0.5f}, -2, 1, 6, 4}, {{0.5f, 1, 1, 1}, 0, -1, 5, 4},
        {{1, 0.5f, 1, 1}, 0, -2, 5, 5},          {{1, 1, 1, 0.5f}, -2, 0, 7, 7},
    };
    // From 6, the cell (-2, 1) comes out at 4, a drop of 2 where adding both offsets would give 3.
    // Lowering one factor slopes one side: the first takes z -1 from 5 to 4, while the second
    // leaves z -2 at 5.
    for (const auto& c : cases)
        EXPECT_EQ(MapCreator_InGame::CalcHeight(c.slope, c.x, c.z, c.origin), c.height)
            << c.x << "," << c.z << " from " << c.origin;

    WarmUp();
    // One cluster: a row of five cells across, its centre the heap top.
    mc->randomDecoTileList = {{{-2, 3, 0, -1}, {-1, 3, 0, -1}, {0, 5, 0, 1}, {1, 3, 0, -1}, {2, 3, 0, -1}}};
    MapData empty;
    empty.id = 50;
    empty.mapLength = 1;  // every heap at row 0 of the map
    bool sawEdge = false;
    for (std::uint64_t seed = 1; seed < 60; ++seed) {
        Random::InitState(seed);
        // Returns the previous seed's tiles, so that the cells looked at belong to one placement.
        mc->mapTilePool.DeactiveAllObject();
        mc->CreateMap(&empty, true);
        std::set<int> xs;
        for (TileObj* t : ActiveTiles()) {
            int x = t->tileData.posVec3.x;
            EXPECT_TRUE(x < -4 || x > 4) << "decoration on lane " << x;
            EXPECT_EQ(t->tileData.tileType, t->tileData.posVec3.y == 5 ? TileType::DecoTileTop : TileType::DecoTile);
            xs.insert(x);
        }
        // A heap centred on x = 5 keeps 5, 6, 7 and drops 3 and 4.
        if (xs.count(5) && !xs.count(4)) {
            bool centre = false;
            // Cell 5 may also be the flank of a heap centred on 6 or 7. Just a top tile on 5
            // proves the case wanted here.
            for (TileObj* t : ActiveTiles())
                centre |= t->tileData.posVec3.x == 5 && t->tileData.tileType == TileType::DecoTileTop;
            if (centre) {
                sawEdge = true;
                EXPECT_TRUE(xs.count(6) && xs.count(7));
            }
        }
    }
    // The check for 6 and 7 sits behind conditions, so it would pass unnoticed if no seed ever met
    // them.
    EXPECT_TRUE(sawEdge) << "no seed put a heap at the lane edge";
}

// ------------------------------------------------- continue: clear, safe floor

TEST_F(Streaming, SafeFloorAfterAContinueAtZ301StartsAtRow150) {
    WarmUp();
    // 150.5 is cut to row 150, whose world z of 300 lies just behind the cat at 301.
    mc->CreateSafeArea(static_cast<int>(301.f * 0.5f));
    std::vector<TileObj*> tiles = ActiveTiles();
    // Rows 150 to 160 are 11 rows, z 300 to 320 at 2 units each; 55 tiles make five lanes of them.
    ASSERT_EQ(tiles.size(), 55u);
    std::set<std::pair<int, int>> cells;
    for (TileObj* t : tiles) {
        EXPECT_EQ(t->createLine, 150);
        EXPECT_EQ(t->trapLayerId, 0);
        EXPECT_EQ(t->tileData.tileType, TileType::Normal);
        EXPECT_EQ(t->tileData.wallFlag, WallFlag::LeftOn | WallFlag::RightOn);
        EXPECT_EQ(t->tileData.posVec3.y, 1);
        cells.insert({t->tileData.posVec3.x, t->tileData.posVec3.z});
        Vector3 world = t->transform()->position();
        EXPECT_FLOAT_EQ(world.y, 0.f);  // level 1: local 10 under the parent at -10
        EXPECT_GE(world.z, 300.f);
        EXPECT_LE(world.z, 320.f);
    }
    // As many distinct cells as tiles means that no cell is covered twice.
    EXPECT_EQ(cells.size(), 55u);
}

TEST_F(Streaming, ClearingAnAreaGivesBackWhatOverlapsIt) {
    WarmUp();
    // Tiles of level 1 on rows 140..170 across five lanes, fish and a box.
    TileData t;
    // 31 rows of five lanes make 155 tiles, and the far one below brings them to 156.
    for (int z = 140; z <= 170; ++z)
        for (int x = -2; x <= 2; ++x) {
            t.posVec3 = {x, 1, z};
            mc->CreateTile(t, 0, 0);
        }
    t.posVec3 = {8, 1, 150};  // far to the side
    mc->CreateTile(t, 0, 0);
    FishData f;
    // Every fifth row puts the seven fish 10 units apart, from z 280 to 340.
    for (int z = 140; z <= 170; z += 5) {
        f.posVec3 = {0, 1, static_cast<float>(z)};
        mc->fishPool.GetComponentObject()->Init(f, 0);
    }
    f.posVec3 = {0, 1, 152};
    mc->boxPool.GetComponentObject()->Init(f, 0, BoxObj::BoxType::FishBox);

    float catZ = 301;
    // Box from z 298 to 318 (centre z + 7, half length 10), x and y within 5.
    mc->RemoveObjInArea({0, 1.2f, catZ}, 5, 10);
    for (TileObj* tile : ActiveTiles()) {
        float z = tile->transform()->position().z, x = tile->transform()->position().x;
        // The area reaches 5 to each side, and a tile extends 1 beyond its centre, so a tile
        // centred less than 6 away overlaps it. The same 1 widens the z range.
        bool inside = std::fabs(x) < 6.f && z > 298.f - 1.f && z < 318.f + 1.f;
        EXPECT_FALSE(inside) << "tile left at " << x << ", " << z;
    }
    EXPECT_EQ(ActiveBoxes(), 0u);
    // Fish at z 290 and 300..310 go (300, 310); 280, 320, 330, 340 stay.
    std::set<float> fishLeft;
    for (GameObject* g : mc->fishPool.activeList()) fishLeft.insert(g->transform()->position().z);
    EXPECT_EQ(fishLeft, (std::set<float>{280, 290, 320, 330, 340}));
    // Rows 140..148 (z up to 296) and 160..170 (z from 320) stay, and the far tile.
    EXPECT_EQ(ActiveTiles().size(), 5u * 9u + 5u * 11u + 1u);
}

}  // namespace
