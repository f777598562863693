// The editing core: placing on the grid, picking and boxes, nudges, types,
// continue tiles, map and layer choice, the world view's colour coding, and
// the legacy import.
#include <cmath>

#include "map_tool_fixture.h"
#include "maptool/do_undo_system.h"

namespace Mewlark::MapTool::Testing {
namespace {

using CT = MapToolManager::ControlType;
using OT = MapToolManager::ObjType;

// The slot is keyed by the map's own id, so a caller must set `id` first. `std::move(m)` is only a
// cast, so `m.id` is still readable when the slot is looked up.
MapListData OneMap(MapData m) {
    MapListData d;
    d.mapDataList[m.id] = std::move(m);
    return d;
}

// The stack and its two events are static, so the test clears the stack first and last. What it
// observes is the order in which actions reach the subscribers, not any change to a document.
TEST(DoUndoSystemTest, NewEditForgetsWhatWasUndone) {
    DoUndoSystem::ClearStack();
    std::vector<std::string> undone, redone;
    // `any_cast` throws unless the target holds exactly a `std::string`. That is why `act` wraps
    // its literal in one instead of storing the bare `const char*`.
    auto name = [](const DoUndoSystem::ActionPtr& a) { return std::any_cast<std::string>(a->target); };
    auto u = DoUndoSystem::onUndo.Subscribe([&](const DoUndoSystem::ActionPtr& a) { undone.push_back(name(a)); });
    auto r = DoUndoSystem::onRedo.Subscribe([&](const DoUndoSystem::ActionPtr& a) { redone.push_back(name(a)); });
    auto act = [](const char* n) {
        auto a = std::make_shared<DoUndoSystem::Action>();
        a->target = std::string(n);
        return a;
    };
    DoUndoSystem::AddStack(act("A"));
    DoUndoSystem::AddStack(act("B"));
    DoUndoSystem::Undo();
    // B is waiting to be redone at this point. Adding C drops it, so the Redo that follows has
    // nothing to report.
    DoUndoSystem::AddStack(act("C"));
    DoUndoSystem::Redo();  // nothing left to redo
    DoUndoSystem::Undo();
    DoUndoSystem::Undo();
    DoUndoSystem::Undo();  // empty: nothing
    // B comes from the first Undo. C and then A come from the later ones, and the last call finds
    // an empty stack. B does not appear a second time because C replaced it.
    EXPECT_EQ(undone, (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_TRUE(redone.empty());

    undone.clear();
    DoUndoSystem::ClearStack();
    DoUndoSystem::AddStack(act("A"));
    DoUndoSystem::AddStack(act("B"));
    DoUndoSystem::Undo();
    DoUndoSystem::Undo();
    DoUndoSystem::Redo();
    DoUndoSystem::Redo();
    EXPECT_EQ(undone, (std::vector<std::string>{"B", "A"}));
    // Redo replays in the order of the original edits, the reverse of the undo order: B, A undone,
    // then A, B redone.
    EXPECT_EQ(redone, (std::vector<std::string>{"A", "B"}));

    // A bounded history forgets its oldest steps.
    undone.clear();
    DoUndoSystem::ClearStack();
    size_t depth = DoUndoSystem::maxDepth;
    // The limit is a static too, so the old value is kept and put back before the check below.
    // Otherwise the later tests would run with a history of two steps.
    DoUndoSystem::maxDepth = 2;
    for (const char* n : {"A", "B", "C"}) DoUndoSystem::AddStack(act(n));
    // With room for two, adding C pushes A out. Three undos therefore report C and B, and the
    // third does nothing.
    for (int i = 0; i < 3; ++i) DoUndoSystem::Undo();
    DoUndoSystem::maxDepth = depth;
    EXPECT_EQ(undone, (std::vector<std::string>{"C", "B"}));
    // The handlers hold references to `undone` and `redone`, which die with this test. Left
    // subscribed, they would write to dead vectors on the next undo anywhere.
    DoUndoSystem::onUndo.Unsubscribe(u);
    DoUndoSystem::onRedo.Unsubscribe(r);
    DoUndoSystem::ClearStack();
}

TEST(MapToolManagerInstance, GetInstanceMakesTheControllerOnceAndSetsTheWorldFlag) {
    platform::TestHarness h;
    Mewlark::MapToolManager::IsMapTool = false;
    // Clearing the pointer forces the creating path. The second GetInstance call below must then
    // return the same object instead of making another.
    MapToolManager::instance = nullptr;
    MapToolManager* m = MapToolManager::GetInstance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->gameObject()->name, "MapToolManager");
    EXPECT_EQ(MapToolManager::GetInstance(), m);
    EXPECT_TRUE(Mewlark::MapToolManager::IsMapTool);
    // Without a document every operation is refused quietly.
    EXPECT_FALSE(m->AddMap());
    m->OnClicked();
    EXPECT_EQ(m->GetSaveTextMapListData(), "");
    // The flag is global to the process, so it is lowered again for whatever test runs next.
    Mewlark::MapToolManager::IsMapTool = false;
}

using MapToolEditing = MapToolFixture;

TEST_F(MapToolEditing, StartingTheEditorSetsTheWorldFlag) {
    EXPECT_TRUE(Mewlark::MapToolManager::IsMapTool);
    EXPECT_EQ(MapToolManager::instance, &M());
}

// A cell is two world units wide: x 2.6 is 1.3 cells and lands in lane 1, z 14 lands in row 7.
// Points off the grid are pulled to its edge, lanes -4 to 4 and rows 1 to 149, so x 40 gives lane
// 4 and z -30 gives row 1.
TEST_F(MapToolEditing, TilesSnapToLanesAndRowsAtHeightOne) {
    MapData empty;
    empty.id = 1;
    Load(OneMap(empty));
    M().ChangeControlType(CT::Deploy);
    struct Case {
        float worldX, worldZ;
        platform::Vector3Int cell;
    };
    const Case cases[] = {
        {0.9f, 10.f, {0, 1, 5}},   {2.6f, 14.f, {1, 1, 7}},    {-2.6f, 18.f, {-1, 1, 9}},
        {40.f, 22.f, {4, 1, 11}},  {-40.f, 26.f, {-4, 1, 13}}, {0.f, -30.f, {0, 1, 1}},
        {0.f, 900.f, {0, 1, 149}}, {-1.f, 30.f, {0, 1, 15}},
    };
    // Each case expects a different cell. A repeat would hit an occupied cell, place nothing, and
    // break both the `back()` check and the final counts.
    for (const Case& c : cases) {
        Over(c.worldX, c.worldZ);
        M().OnClicked();
        ASSERT_FALSE(Tiles().empty());
        EXPECT_EQ(Tiles().back().posVec3, c.cell) << "over x " << c.worldX << " z " << c.worldZ;
        EXPECT_EQ(Tiles().back().tileType, TileType::Normal);
    }
    EXPECT_EQ(Tiles().size(), std::size(cases));
    // Records and scene objects are counted separately, since every placed record must also have
    // its tile object.
    EXPECT_EQ(scene.creator->ActiveTiles().size(), std::size(cases));
}

TEST_F(MapToolEditing, FishSnapToHalfCellsAndSkipAnOccupiedPoint) {
    MapData m = Road(1, 4);
    Load(OneMap(m));
    M().ChangeObjType(OT::Fish);
    M().ChangeControlType(CT::Deploy);
    Over(3, 7);
    M().OnClicked();
    // This refers to the layer, not to a fish in it, so it stays good while `fishDataList` grows.
    // The last fish is read afresh after each click.
    FishMapData& layer = *M().SelectedFishLayer();
    ASSERT_EQ(layer.fishDataList.size(), 3u);
    // World 3 and 7 halve to 1.5 and 3.5. Fish keep the half, where a tile would have to take a
    // whole lane and row.
    EXPECT_EQ(layer.fishDataList.back().posVec3, (platform::Vector3{1.5f, 1, 3.5f}));
    M().OnClicked();  // the same point again
    EXPECT_EQ(layer.fishDataList.size(), 3u);
    // The fish stands two above its cell in the editor.
    FishObj_MapTool* placed = scene.creator->ActiveFish().back();
    // The record's height 1 is 2 in world units, and the lift of two brings it to 4.
    EXPECT_FLOAT_EQ(placed->transform()->position().y, 4.f);
}

TEST_F(MapToolEditing, PlacingIsIgnoredOnAnOccupiedCellOrWithoutAChoice) {
    MapData m;
    m.id = 1;
    m.tileMapData.tileDataList.push_back(Tile(0, 3, 5));  // a high tile in lane 0, row 5
    Load(OneMap(m));
    M().ChangeControlType(CT::Deploy);
    // New tiles go in at height 1 and the existing one is at height 3, yet the click is refused.
    // Occupancy goes by lane and row alone, not by height.
    ClickCell(0, 5);
    EXPECT_EQ(Tiles().size(), 1u);
    // No fish layer in this map: placing fish does nothing.
    M().ChangeObjType(OT::Fish);
    Over(0, 4);
    M().OnClicked();
    EXPECT_EQ(M().NowSelectedFishLayerIndex(), -1);
    EXPECT_TRUE(Map().fishMapDataList.empty());
    EXPECT_TRUE(scene.creator->ActiveFish().empty());
    // Refused clicks must leave no undo step, or the user would press undo and see nothing happen.
    EXPECT_EQ(DoUndoSystem::DoCount(), 0u);
}

TEST_F(MapToolEditing, NudgesMoveFishByHalfAndTilesByOneAndMergeIntoOneStep) {
    MapData m = Road(1, 3);
    m.fishMapDataList[0].fishDataList.push_back(Fish(1, 1, 6));
    Load(OneMap(m));
    M().ChangeObjType(OT::Fish);
    M().SelectRecords({0, 1, 2});
    ASSERT_EQ(M().beforeSelection.size(), 3u);
    std::string before = Text();
    // The first argument is the direction, 0 for up and 1 for down. The second is the axis: 0 for
    // x, 1 for y, 2 for z.
    M().OnSelectObjsInfoChanged_Pos(0, 0);
    auto& fish = M().SelectedFishLayer()->fishDataList;
    EXPECT_FLOAT_EQ(fish[0].posVec3.x, 0.5f);
    EXPECT_FLOAT_EQ(fish[2].posVec3.x, 1.5f);
    M().OnSelectObjsInfoChanged_Pos(0, 0);
    M().OnSelectObjsInfoChanged_Pos(0, 0);
    // Three nudges of 0.5 take the first fish from 0 to 1.5.
    EXPECT_FLOAT_EQ(fish[0].posVec3.x, 1.5f);
    EXPECT_EQ(DoUndoSystem::DoCount(), 1u) << "a run of nudges of one selection is one step";
    M().OnSelectObjsInfoChanged_Pos(0, 7);  // no such axis
    EXPECT_FLOAT_EQ(fish[0].posVec3.x, 1.5f);
    // Since the nudges merged, this one Undo must take back all three. Comparing the whole
    // document text also shows that nothing else was touched.
    M().Undo();
    EXPECT_EQ(Text(), before);

    M().ChangeObjType(OT::Tile);
    M().SelectRecords({0, 4});
    // Down along z by one whole row: the tiles go from rows 1 and 2 to rows 0 and 1.
    M().OnSelectObjsInfoChanged_Pos(1, 2);
    EXPECT_EQ(Tiles()[0].posVec3, (platform::Vector3Int{-1, 1, 0}));
    EXPECT_EQ(Tiles()[4].posVec3, (platform::Vector3Int{0, 1, 1}));
    EXPECT_EQ(P().objInfoUI.zPosText, "[-]");  // rows 0 and 1
    // Both tiles share height 1, so the number is shown. Where the selected objects differ, as in
    // z above, the panel shows `[-]` instead.
    EXPECT_EQ(P().objInfoUI.yPosText, "Y : 1.0");
}

TEST_F(MapToolEditing, ATypedValuePutsTheWholeSelectionOnIt) {
    MapData m = Road(1, 3);
    Load(OneMap(m));
    M().SelectRecords({0, 4, 8});
    float v = 0;
    // Tiles 0, 4 and 8 lie in different rows, so there is no common value to report and SharedPos
    // returns false.
    EXPECT_FALSE(P().objInfoUI.SharedPos(2, &v));
    P().objInfoUI.SetPos(2, 7.4f);
    for (int i : {0, 4, 8}) EXPECT_EQ(Tiles()[static_cast<size_t>(i)].posVec3.z, 7) << "tiles take the nearest row";
    ASSERT_TRUE(P().objInfoUI.SharedPos(2, &v));
    EXPECT_FLOAT_EQ(v, 7.f);
    EXPECT_EQ(P().objInfoUI.zPosText, "Z : 7.0");
    M().Undo();
    // One Undo gives each tile its own old row back, not a common one. Tile 4 returns to row 2.
    EXPECT_EQ(Tiles()[4].posVec3.z, 2);

    // A fish's height shows one above its record; a typed height is taken as shown.
    M().ChangeObjType(OT::Fish);
    M().SelectRecords({0, 1});
    ASSERT_TRUE(P().objInfoUI.SharedPos(1, &v));
    EXPECT_FLOAT_EQ(v, 2.f);
    P().objInfoUI.SetPos(1, 3.5f);
    // The panel adds one when it shows a fish's height and takes it off when a value is typed: a
    // record of 1 reads 2, and a typed 3.5 is stored as 2.5.
    EXPECT_FLOAT_EQ(M().SelectedFishLayer()->fishDataList[1].posVec3.y, 2.5f);
}

TEST_F(MapToolEditing, ContinueTilesToggleInTheirModeAndShowOnlyThere) {
    Load(OneMap(Road(1, 3)));
    // `Save` is the mode in which a click toggles a tile's continue flag. It does not write a
    // file.
    M().ChangeControlType(CT::Save);
    auto shownMarkers = [&] {
        int n = 0;
        for (TileObj_MapTool* t : scene.creator->ActiveTiles()) n += t->ContinueMarkerShown();
        return n;
    };
    ClickCell(0, 2);
    int index = -1;
    for (size_t i = 0; i < Tiles().size(); ++i)
        if (Tiles()[i].posVec3 == platform::Vector3Int{0, 1, 2}) index = static_cast<int>(i);
    // Guards the indexing below: -1 would become a huge unsigned subscript.
    ASSERT_GE(index, 0);
    EXPECT_TRUE(Tiles()[index].isContinueTile);
    EXPECT_EQ(shownMarkers(), 1);
    M().ChangeControlType(CT::Select);
    // Leaving the mode hides the marker but keeps the flag, which is why the marker is back as
    // soon as the mode is.
    EXPECT_EQ(shownMarkers(), 0);
    M().ChangeControlType(CT::Save);
    EXPECT_EQ(shownMarkers(), 1);
    ClickCell(0, 2);
    EXPECT_FALSE(Tiles()[index].isContinueTile);
    EXPECT_EQ(shownMarkers(), 0);
    // With fish as the kind, nothing is picked as a tile.
    M().ChangeObjType(OT::Fish);
    ClickCell(0, 2);
    // The flag is off before this click, so a tile picked by mistake would have turned it on.
    EXPECT_FALSE(Tiles()[index].isContinueTile);
}

TEST_F(MapToolEditing, PickingAndBoxesTakeOnlyTheCurrentKind) {
    Load(OneMap(Road(1, 3)));
    M().ChangeControlType(CT::Select);
    ClickCell(1, 3);
    ASSERT_EQ(M().beforeSelection.size(), 1u);
    EXPECT_EQ(M().beforeSelection[0]->GetPosData(), (platform::Vector3{1, 1, 3}));
    EXPECT_EQ(P().objInfoUI.selectCountText, "1개의 유닛 선택됨");
    EXPECT_EQ(P().objInfoUI.xPosText, "X : 1.0");
    ClickCell(4, 3);  // no tile there
    // Clicking a cell with no tile clears the selection and hides the info panel, rather than
    // keeping the earlier pick.
    EXPECT_TRUE(M().beforeSelection.empty());
    EXPECT_FALSE(P().objInfoUI.shown);

    // A box over the whole view.
    M().SetSelectStartPos({0, 0});
    M().SetSelectEndPos({static_cast<float>(platform::Screen::width), static_cast<float>(platform::Screen::height)});
    M().SelectUpdate(false);
    // The road has three lanes and three rows, nine tiles. Its two fish lie inside the box as well
    // but are left out, because tiles are the current kind.
    EXPECT_EQ(M().beforeSelection.size(), 9u);
    for (IMapToolObj* o : M().beforeSelection) {
        auto* t = dynamic_cast<TileObj_MapTool*>(o);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->Selected());
    }
    M().ChangeObjType(OT::Fish);
    // The box corners are still set from before, so the same area is picked again, this time for
    // fish.
    M().SelectUpdate(false);
    EXPECT_EQ(M().beforeSelection.size(), 2u);
    for (IMapToolObj* o : M().beforeSelection) {
        auto* f = dynamic_cast<FishObj_MapTool*>(o);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->Selected());
    }
    for (TileObj_MapTool* t : scene.creator->ActiveTiles()) EXPECT_FALSE(t->Selected()) << "the tiles' marks go";
    EXPECT_EQ(P().objInfoUI.typeCaption, "Fish");
    EXPECT_EQ(P().objInfoUI.yPosText, "Y : 2.0") << "the fish lift shows in the height";
}

TEST_F(MapToolEditing, TypesAndTrapLayersColourTheTiles) {
    MapData m = Road(1, 2);
    m.trapMapDataList.push_back(TrapMapData{1, 1});
    m.tileMapData.tileDataList[0].tileType = TileType::Trap;
    // Trap flags are kept per trap layer. This tile has one for layer 0 and none for layer 1, so
    // its colour changes from red to orange with the chosen layer.
    m.tileMapData.tileDataList[0].trapFlag[0] = TrapFlag::Blocker;
    m.tileMapData.tileDataList[1].tileType = TileType::DecoTile;
    Load(OneMap(m));
    auto tileAt = [&](int index) {
        for (TileObj_MapTool* t : scene.creator->ActiveTiles())
            if (t->recordIndex == index) return t;
        // The cast gives both returns the type `TileObj_MapTool*`. A bare `nullptr` has another
        // type, and the lambda's return type could not be deduced.
        return static_cast<TileObj_MapTool*>(nullptr);
    };
    ASSERT_NE(tileAt(0), nullptr);
    EXPECT_EQ(tileAt(0)->OptionColor(), (platform::Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(tileAt(1)->OptionColor(), (platform::Color{1, 0.92f, 0.016f, 0.5f}));
    EXPECT_FALSE(tileAt(2)->OptionShown());
    M().SetNowSelectedTrapLayerIndex(1);
    EXPECT_EQ(tileAt(0)->OptionColor(), (platform::Color{1, 0.5f, 0, 0.5f})) << "no trap on layer 1: orange";

    M().SelectRecords({2});
    M().OnSelectObjsInfoChanged_Type(static_cast<int>(TileType::DecoTileTop));
    EXPECT_EQ(Tiles()[2].tileType, TileType::DecoTileTop);
    EXPECT_TRUE(tileAt(2)->OptionShown());
    EXPECT_EQ(P().objInfoUI.typeCaption, "DecoTileTop");
}

TEST_F(MapToolEditing, ChoosingAMapChoosesItsFirstLayers) {
    MapListData d;
    d.mapDataList[1] = Road(1, 2);
    MapData bare;
    bare.id = 5;
    bare.tileMapData.tileDataList.push_back(Tile(0, 1, 1));
    d.mapDataList[5] = bare;
    Load(d);
    EXPECT_EQ(M().NowSelectedMapId(), 1);
    EXPECT_EQ(M().NowSelectedFishLayerIndex(), 0);
    EXPECT_EQ(scene.creator->ActiveFish().size(), 2u);
    // Map 5 has no fish or trap layers, so both choices become -1. The objects of map 1 leave the
    // scene and only map 5's single tile is shown.
    M().SetNowSelectedMapId(5);
    EXPECT_EQ(M().NowSelectedFishLayerIndex(), -1);
    EXPECT_EQ(M().NowSelectedTrapLayerIndex(), -1);
    EXPECT_TRUE(scene.creator->ActiveFish().empty());
    EXPECT_EQ(scene.creator->ActiveTiles().size(), 1u);
    EXPECT_EQ(M().GetNowTrapLayerId(), -1);
}

TEST_F(MapToolEditing, DeletingAsksAndThenRemovesTheSelection) {
    Load(OneMap(Road(1, 2)));
    M().SelectRecords({0, 1});
    M().OnSelectDelete();
    ASSERT_TRUE(P().askUI.shown);
    EXPECT_EQ(P().askUI.body, "선택된 오브젝트들을 삭제할까요?");
    P().askUI.OnButtonClicked(false);
    EXPECT_EQ(Tiles().size(), 6u);
    // The selection survived the refusal, so the question can be asked again without selecting
    // anew. Two of the six tiles then go.
    M().OnSelectDelete();
    P().askUI.OnButtonClicked(true);
    EXPECT_EQ(Tiles().size(), 4u);
    EXPECT_EQ(scene.creator->ActiveTiles().size(), 4u);
    EXPECT_TRUE(M().beforeSelection.empty()) << "the selection goes with the deleted objects";
}

TEST_F(MapToolEditing, NoDocumentMeansClicksDoNothing) {
    M().ChangeControlType(CT::Deploy);
    OverCell(0, 3);
    M().OnClicked();
    EXPECT_FALSE(M().LoadedMapListData);
    P().trapLayerUI.ToggleList();
    EXPECT_FALSE(P().trapLayerUI.mainShown);
    M().LoadMapListData("{not json");
    EXPECT_FALSE(M().LoadedMapListData) << "a document that does not read loads nothing";
}

TEST_F(MapToolEditing, LegacyImportBuildsMapsAndStopsAtTheFirstBadLine) {
    ASSERT_TRUE(M().LoadLegacyMapListData("7,8/9,4|0/1/1,5|0/0/0,3|2/1/9\n3,0,4|1/1/5,4|6/1/1\n",
                                          "0,3,4|0,5|1\n0,7,4|1\n"));
    auto& maps = M().LoadedMapListData->mapDataList;
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps.at(7).nextMapList, (std::vector<int>{8, 9}));
    // The length matches the spread of the tiles' first numbers: 0 to 2 gives 2 here, and 1 to 6
    // gives 5 for map 3.
    EXPECT_EQ(maps.at(7).mapLength, 2);
    EXPECT_EQ(maps.at(3).tileMapData.tileDataList[0].tileType, TileType::Trap);
    EXPECT_TRUE(maps.at(3).tileMapData.tileDataList[0].trapFlag.empty());
    EXPECT_EQ(maps.at(3).mapLength, 5);
    ASSERT_EQ(maps.at(3).fishMapDataList.size(), 1u);
    EXPECT_EQ(maps.at(3).fishMapDataList[0].fishDataList.size(), 3u);
    // Map 3 is chosen although map 7 comes first in the text, since the maps are ordered by id.
    EXPECT_EQ(M().NowSelectedMapId(), 3);
    EXPECT_TRUE(MapToolUI::DebugMessage.empty());

    EXPECT_FALSE(M().LoadLegacyMapListData("1,0,4|0/1/1\n2,0,4|x/1/1\n5,0,4|0/1/1\n", ""));
    // Only map 1 remains. Map 5 comes after the bad line and is never read, and the maps of the
    // earlier import have been replaced.
    EXPECT_EQ(M().LoadedMapListData->mapDataList.size(), 1u) << "what was read before the bad line stays";
    EXPECT_NE(MapToolUI::DebugMessage.find("2"), std::string::npos) << MapToolUI::DebugMessage;
    EXPECT_EQ(MapToolUI::DebugMessage.back(), '\n');
}

}  // namespace
}  // namespace Mewlark::MapTool::Testing
