// Long random runs of edits of every kind: undoing all of them gives the
// first document back byte for byte, redoing all gives the last, and the
// world view shows the shown map's records at every step.
#include <random>

#include "map_tool_fixture.h"
#include "maptool/do_undo_system.h"

namespace Mewlark::MapTool::Testing {
namespace {

using CT = MapToolManager::ControlType;
using OT = MapToolManager::ObjType;

// Drives the editor through 150 random actions per seed and treats the saved text as the measure
// of the document. Each step draws one of sixteen actions, answers a dialog left open with yes,
// then compares the view objects with the shown map's records and parses the text again. After the
// run the undo stack is emptied and refilled, and the text must match the copies taken at the
// start and the end.
class MapToolHistory : public MapToolFixture, public ::testing::WithParamInterface<unsigned> {
protected:
    // The view holds one object per record of the shown map (and fish layer), each pointing at its record.
    void ExpectViewMatchesDocument(int step) {
        // No map is selected once the last one is deleted, and then the view must hold no tiles.
        MapData* map = M().SelectedMap();
        auto tiles = scene.creator->ActiveTiles();
        ASSERT_EQ(tiles.size(), map ? map->tileMapData.tileDataList.size() : 0u) << "step " << step;
        for (TileObj_MapTool* t : tiles) {
            ASSERT_NE(map, nullptr);
            ASSERT_GE(t->recordIndex, 0);
            ASSERT_LT(static_cast<size_t>(t->recordIndex), map->tileMapData.tileDataList.size());
            // Addresses are compared, not values: when a tile list grows or shrinks its records
            // may move, and a view object still pointing at the old place fails here even if the
            // contents look equal.
            ASSERT_EQ(t->record, &map->tileMapData.tileDataList[static_cast<size_t>(t->recordIndex)]) << "step " << step;
        }
        FishMapData* layer = M().SelectedFishLayer();
        auto fish = scene.creator->ActiveFish();
        ASSERT_EQ(fish.size(), layer ? layer->fishDataList.size() : 0u) << "step " << step;
        // With no layer the size check above has already forced the list to be empty, so the null
        // layer is not dereferenced.
        for (FishObj_MapTool* f : fish)
            ASSERT_EQ(f->data, &layer->fishDataList[static_cast<size_t>(f->recordIndex)]) << "step " << step;
    }
};

TEST_P(MapToolHistory, UndoingEverythingGivesTheFirstDocumentBack) {
    MapListData d;
    d.mapDataList[1] = Road(1, 5);
    d.mapDataList[2] = Road(2, 3);
    d.mapDataList[2].trapMapDataList.push_back(TrapMapData{1, 2});
    Load(d);
    // Clearing after the load makes the loaded document the bottom of the stack, so undoing down
    // to zero must land exactly on the text taken next.
    DoUndoSystem::ClearStack();
    const std::string first = Text();
    std::mt19937 rng(GetParam());
    // Gives 0 to n - 1. n must be above zero, since the remainder by zero is undefined; hence the
    // checks for empty lists before some of the picks below.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto pickRecords = [&](size_t n) {
        std::vector<int> v;
        for (size_t i = 0; i < n; ++i)
            if (pick(3) == 0) v.push_back(static_cast<int>(i));
        return v;
    };
    auto& panels = P();
    for (int step = 0; step < 150; ++step) {
        if (panels.askUI.shown) panels.askUI.OnButtonClicked(pick(4) != 0);
        // Fetched anew each step, because an earlier step may have deleted, renumbered or switched
        // the map.
        MapData* map = M().SelectedMap();
        switch (pick(16)) {
            case 0: M().ChangeObjType(pick(2) ? OT::Fish : OT::Tile); break;
            case 1:
                M().ChangeControlType(CT::Deploy);
                // Lanes -4 to 4 and rows 1 to 12, so clicks fall both on the road's own cells and
                // on empty ones beside and beyond it.
                ClickCell(pick(9) - 4, 1 + pick(12));
                M().ChangeControlType(CT::Select);
                break;
            case 2:
                if (map) M().SelectRecords(pickRecords(M().objType == OT::Tile ? map->tileMapData.tileDataList.size()
                                                       : (M().SelectedFishLayer() ? M().SelectedFishLayer()->fishDataList.size() : 0)));
                break;
            case 3: M().OnSelectObjsInfoChanged_Pos(pick(2), pick(3)); break;
            case 4: M().OnSelectObjsInfoChanged_Type(pick(4)); break;
            case 5: M().OnSelectDelete(); break;
            case 6:
                M().ChangeControlType(CT::Save);
                ClickCell(pick(3) - 1, 1 + pick(5));
                M().ChangeControlType(CT::Select);
                break;
            case 7: panels.trapListUI.OnSlotClicked(pick(7)); break;
            case 8: panels.mapListUI.OnClicked(1 + pick(6)); break;
            case 9:
                if (M().LoadedMapListData && !M().LoadedMapListData->mapDataList.empty()) {
                    panels.mapListUI.Open();
                    panels.mapListUI.OnSlotClicked(pick(static_cast<int>(panels.mapListUI.slotList.size())));
                }
                break;
            case 10:
                if (map) {
                    panels.mapInfoUI.Open(map->id);
                    panels.mapInfoUI.OnSlotClicked(pick(static_cast<int>(map->nextMapList.size())));
                    int b = pick(3);
                    if (b == 0) panels.mapInfoUI.OnEndEdit(0, std::to_string(pick(5)));
                    else panels.mapInfoUI.OnClicked(b);
                }
                break;
            case 11: panels.trapLayerUI.OnClicked(std::vector<int>{0, 1, 3, 4}[static_cast<size_t>(pick(4))]); break;
            case 12: panels.fishLayerUI.OnClicked(pick(5)); break;
            case 13:
                if (map && !map->trapMapDataList.empty())
                    panels.trapLayerUI.OnSlotClicked(pick(static_cast<int>(map->trapMapDataList.size())));
                break;
            case 14:
                if (map && !map->fishMapDataList.empty())
                    panels.fishLayerUI.OnSlotClicked(pick(static_cast<int>(map->fishMapDataList.size())));
                break;
            case 15:
                // Some undos and redos in between.
                for (int i = pick(3); i > 0; --i) M().Undo();
                for (int i = pick(3); i > 0; --i) M().Redo();
                break;
        }
        if (panels.askUI.shown) panels.askUI.OnButtonClicked(true);
        ExpectViewMatchesDocument(step);
        // An ASSERT inside the helper returns from the helper alone, so the run has to be stopped
        // here.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(MapListData::Load(Text())) << "step " << step;
    }
    const std::string last = Text();
    // Counted before unwinding, so that the redo loop replays this many steps and no more.
    const size_t steps = DoUndoSystem::DoCount();
    while (DoUndoSystem::DoCount() > 0) M().Undo();
    EXPECT_EQ(Text(), first);
    ExpectViewMatchesDocument(-1);
    // The steps that were done at the end (steps undone during the run and never redone stay undone).
    for (size_t i = 0; i < steps; ++i) M().Redo();
    EXPECT_EQ(Text(), last);
    ExpectViewMatchesDocument(-2);
}

// The upper end is excluded, giving seeds 1 to 40. The generator's sequence is fixed by the C++
// standard, so a failing seed fails the same way again.
INSTANTIATE_TEST_SUITE_P(Seeds, MapToolHistory, ::testing::Range(1u, 41u));

}  // namespace
}  // namespace Mewlark::MapTool::Testing
