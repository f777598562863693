// Every kind of edit is one undoable step: undo gives back the written
// document byte for byte, redo gives back the edited one, and the view
// follows.
#include <functional>

#include "map_tool_fixture.h"
#include "maptool/do_undo_system.h"

namespace Mewlark::MapTool::Testing {
namespace {

using CT = MapToolManager::ControlType;
using OT = MapToolManager::ObjType;

// Runs each named edit on the same starting document and compares the saved text before the edit,
// after it, after undo and after redo. An edit is a function on the fixture, so a case can use the
// manager, the panels or the pointer alike; the shared test body answers a dialog it opens. The
// stack is cleared after loading, so the step count belongs to the edit alone. Two further tests
// cover how a drag groups its steps and which map and selection an undo returns to.
struct EditCase {
    const char* name;
    std::function<void(MapToolFixture&)> edit;
};

// The document has something for each edit to work on: second trap and fish layers that can be
// deleted, tile 1 with Blocker and trap tile 4 without it, and a free id 3 between maps 2 and 4
// for the renumbering.
MapListData Document() {
    MapListData d;
    MapData a = Road(1, 4);
    a.trapMapDataList.push_back(TrapMapData{1, 3});
    a.tileMapData.tileDataList[1].tileType = TileType::Trap;
    a.tileMapData.tileDataList[1].trapFlag[0] = TrapFlag::Blocker;
    a.tileMapData.tileDataList[4].tileType = TileType::Trap;
    a.fishMapDataList.push_back(FishMapData{1, 2, {Fish(1, 1, 3)}});
    d.mapDataList[1] = a;
    d.mapDataList[2] = Road(2, 3);
    d.mapDataList[4] = Road(4, 2);
    return d;
}

class MapToolUndo : public MapToolFixture, public ::testing::WithParamInterface<EditCase> {};

TEST_P(MapToolUndo, UndoThenRedoGivesBothDocumentsBack) {
    Load(Document());
    DoUndoSystem::ClearStack();
    const std::string before = Text();
    GetParam().edit(*this);
    // A confirmation the edit asked for is answered yes.
    if (P().askUI.shown) P().askUI.OnButtonClicked(true);
    const std::string after = Text();
    // An edit that did nothing would pass the undo and redo checks below without testing anything.
    ASSERT_NE(after, before) << "the edit changed nothing";
    ASSERT_EQ(DoUndoSystem::DoCount(), 1u) << "one edit, one step";
    const size_t tilesAfter = scene.creator->ActiveTiles().size();

    M().Undo();
    EXPECT_EQ(Text(), before);
    // The view shows the document again: one tile object per tile of the shown map.
    EXPECT_EQ(scene.creator->ActiveTiles().size(), M().SelectedMap() ? Tiles().size() : 0u);
    M().Redo();
    EXPECT_EQ(Text(), after);
    EXPECT_EQ(scene.creator->ActiveTiles().size(), tilesAfter);
    M().Undo();
    // Undo on an empty stack must leave the document as it is.
    M().Undo();  // nothing more to undo
    EXPECT_EQ(Text(), before);
}

const EditCase kEdits[] = {
    {"PlaceTile", [](MapToolFixture& f) {
         f.M().ChangeControlType(CT::Deploy);
         f.ClickCell(3, 8);
     }},
    {"PaintTilesInOneDrag", [](MapToolFixture& f) {
         f.M().ChangeControlType(CT::Deploy);
         auto& root = f.P().root;
         // The road ends at row 4, so the cells from row 6 on are empty and the drag really adds
         // tiles. All of them must share one step.
         root.OnDragStart(f.OverCell(-3, 6), 0);
         root.OnDrag(f.OverCell(-3, 7), 0);
         root.OnDrag(f.OverCell(-3, 8), 0);
         root.OnDragEnd(f.OverCell(-3, 9), 0);
     }},
    {"PlaceFish", [](MapToolFixture& f) {
         f.M().ChangeObjType(OT::Fish);
         f.M().ChangeControlType(CT::Deploy);
         f.Over(5, 9);
         f.M().OnClicked();
     }},
    {"MoveTiles", [](MapToolFixture& f) {
         f.M().SelectRecords({0, 1, 2});
         // Two equal nudges of one selection have to merge, or the step count would be 2.
         f.M().OnSelectObjsInfoChanged_Pos(0, 2);
         f.M().OnSelectObjsInfoChanged_Pos(0, 2);
     }},
    {"MoveFish", [](MapToolFixture& f) {
         f.M().ChangeObjType(OT::Fish);
         f.M().SelectRecords({1});
         f.M().OnSelectObjsInfoChanged_Pos(1, 1);
     }},
    {"RetypeBoxSelection", [](MapToolFixture& f) {
         f.M().SetSelectStartPos(f.OverCell(-1, 2));
         f.M().SetSelectEndPos(f.OverCell(1, 3));
         f.M().SelectUpdate(false);
         f.M().OnSelectObjsInfoChanged_Type(static_cast<int>(TileType::DecoTile));
     }},
    {"DeleteTiles", [](MapToolFixture& f) {
         // The records are not neighbours, so undo must put each back at its own index; the text
         // depends on the order of the list.
         f.M().SelectRecords({2, 5, 7});
         f.M().OnSelectDelete();
     }},
    {"DeleteFish", [](MapToolFixture& f) {
         f.M().ChangeObjType(OT::Fish);
         f.M().SelectRecords({0});
         f.M().OnSelectDelete();
     }},
    {"ContinueTile", [](MapToolFixture& f) {
         f.M().ChangeControlType(CT::Save);
         f.ClickCell(0, 2);
     }},
    {"TrapKind", [](MapToolFixture& f) {
         // Tile 1 has slot 0's kind and tile 4 does not, so the click sets it on both and changes
         // tile 4.
         f.M().SelectRecords({1, 4});
         f.P().trapListUI.OnSlotClicked(0);
     }},
    {"AddMap", [](MapToolFixture& f) { f.P().mapListUI.OnClicked(2); }},
    {"CloneMap", [](MapToolFixture& f) { f.P().mapListUI.OnClicked(4); }},
    {"DeleteMap", [](MapToolFixture& f) { f.P().mapListUI.OnClicked(1); }},
    {"RenumberMap", [](MapToolFixture& f) {
         // Map 2 moves up to 3, the nearest free id.
         f.M().SetNowSelectedMapId(2);
         f.P().mapListUI.OnClicked(6);
     }},
    {"EditNextMap", [](MapToolFixture& f) {
         f.P().mapInfoUI.Open(1);
         f.P().mapInfoUI.OnEndEdit(0, "4");
     }},
    {"AddNextMap", [](MapToolFixture& f) {
         f.P().mapInfoUI.Open(1);
         f.P().mapInfoUI.OnClicked(2);
     }},
    {"DeleteNextMap", [](MapToolFixture& f) {
         f.P().mapInfoUI.Open(1);
         // Slot 1 is the second entry, so the map must start with at least two; a lone entry
         // cannot be deleted.
         f.P().mapInfoUI.OnSlotClicked(1);
         f.P().mapInfoUI.OnClicked(1);
     }},
    {"AddTrapLayer", [](MapToolFixture& f) { f.P().trapLayerUI.OnClicked(0); }},
    {"DeleteTrapLayer", [](MapToolFixture& f) {
         // Layer 1 is picked because the panel refuses to delete layer 0.
         f.P().trapLayerUI.OnSlotClicked(1);
         f.P().trapLayerUI.OnClicked(1);
     }},
    {"TrapLayerWeight", [](MapToolFixture& f) {
         f.P().trapLayerUI.OnClicked(3);
         f.P().trapLayerUI.OnClicked(3);
     }},
    {"AddFishLayer", [](MapToolFixture& f) { f.P().fishLayerUI.OnClicked(0); }},
    {"CloneFishLayer", [](MapToolFixture& f) { f.P().fishLayerUI.OnClicked(1); }},
    {"DeleteFishLayer", [](MapToolFixture& f) { f.P().fishLayerUI.OnClicked(2); }},
    {"FishLayerWeight", [](MapToolFixture& f) { f.P().fishLayerUI.OnClicked(4); }},
};

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(EveryEdit, MapToolUndo, ::testing::ValuesIn(kEdits),
                         [](const ::testing::TestParamInfo<EditCase>& i) { return std::string(i.param.name); });

using MapToolUndoRuns = MapToolFixture;

TEST_F(MapToolUndoRuns, ADragPaintsOneStepAndANewEditDropsTheRedo) {
    Load(Document());
    DoUndoSystem::ClearStack();
    M().ChangeControlType(CT::Deploy);
    auto& root = P().root;
    root.OnDragStart(OverCell(3, 1), 0);
    for (int z = 2; z <= 5; ++z) root.OnDrag(OverCell(3, z), 0);
    root.OnDragEnd(OverCell(3, 5), 0);
    // Rows 1 to 5 of lane 3 add five tiles to the 12 of map 1. The drag ends on row 5 again, which
    // adds no second tile there.
    EXPECT_EQ(Tiles().size(), 17u);
    EXPECT_EQ(DoUndoSystem::DoCount(), 1u);
    ClickCell(4, 1);
    EXPECT_EQ(DoUndoSystem::DoCount(), 2u) << "a click after the drag is a step of its own";
    M().Undo();
    M().Undo();
    EXPECT_EQ(Tiles().size(), 12u);
    // Two steps were undone and could be redone until this click. The redo after it must leave 13
    // tiles, the 12 plus this one.
    ClickCell(-4, 1);
    M().Redo();
    EXPECT_EQ(Tiles().size(), 13u) << "nothing to redo after a new edit";
}

TEST_F(MapToolUndoRuns, UndoReturnsToTheMapAndSelectionOfTheEdit) {
    Load(Document());
    M().SelectRecords({3, 4});
    M().OnSelectObjsInfoChanged_Pos(0, 0);
    // Another map is shown when the undo comes, so the undo has to bring back map 1 along with the
    // records it changed.
    M().SetNowSelectedMapId(4);
    M().Undo();
    EXPECT_EQ(M().NowSelectedMapId(), 1);
    EXPECT_EQ(M().SelectedRecordIndices(), (std::vector<int>{3, 4}));
    M().Redo();
    // Record 3 starts in lane -1, and the nudge moves it one lane up to 0.
    EXPECT_EQ(Tiles()[3].posVec3.x, 0);
    EXPECT_EQ(M().SelectedRecordIndices(), (std::vector<int>{3, 4}));
}

}  // namespace
}  // namespace Mewlark::MapTool::Testing
