// The panels: layers, map ids, next maps, the selection's type and trap
// kinds, the dialog, and the issues list.
#include "map_tool_fixture.h"

namespace Mewlark::MapTool::Testing {
namespace {

using MapToolPanelsTest = MapToolFixture;

// Presses panel buttons by number and reads the outcome from the loaded document and from the
// panels' own captions and slots. A slot click picks the entry that the next button works on, and
// deletions that are allowed wait for a yes in the shared dialog, which the tests give through
// OnButtonClicked. Each test loads a small document of its own, shaped so that the affected layer,
// map or tile can be told from its neighbours. The helper here lists trap layer ids in stored
// order.
std::vector<int> TrapIds(const MapData& m) {
    std::vector<int> ids;
    for (auto& l : m.trapMapDataList) ids.push_back(l.id);
    return ids;
}

TEST_F(MapToolPanelsTest, DeletingATrapLayerDropsItsKeyFromEveryTile) {
    MapData m = Road(1, 2);
    m.trapMapDataList = {{0, 1}, {1, 1}, {2, 1}};
    for (TileData& t : m.tileMapData.tileDataList) {
        t.tileType = TileType::Trap;
        t.trapFlag = {{0, TrapFlag::Blocker}, {1, TrapFlag::Air_Dragon}, {2, TrapFlag::All}};
    }
    MapListData d;
    d.mapDataList[1] = m;
    Load(d);
    auto& ui = P().trapLayerUI;
    ui.ToggleList();
    ASSERT_EQ(ui.slotList.size(), 3u);
    EXPECT_EQ(ui.slotList[2].idxText, "Layer Idx 2");
    ui.OnSlotClicked(0);
    // Button 1 deletes the picked layer. Layer 0 is refused with a notice, and even a yes to that
    // notice must leave all three layers in place.
    ui.OnClicked(1);
    EXPECT_EQ(P().askUI.body, "0번 레이어는 삭제할 수 없습니다.");
    EXPECT_TRUE(P().askUI.centerShown);
    P().askUI.OnButtonClicked(true);
    EXPECT_EQ(TrapIds(Map()), (std::vector<int>{0, 1, 2}));

    ui.OnSlotClicked(1);
    ui.OnClicked(1);
    EXPECT_EQ(P().askUI.body, "레이어를 삭제하시겠습니까?\n되돌릴 수 없습니다.");
    P().askUI.OnButtonClicked(true);
    // The remaining trap layers keep their ids, unlike fish layers, which are renumbered. Tiles
    // refer to a trap layer by id in trapFlag, so renumbering would tie their flags to the wrong
    // layer.
    EXPECT_EQ(TrapIds(Map()), (std::vector<int>{0, 2}));
    for (const TileData& t : Tiles()) EXPECT_EQ(t.trapFlag.count(1), 0u);
    EXPECT_EQ(M().NowSelectedTrapLayerIndex(), 1) << "the selection moves to the last layer";
    ui.OnClicked(0);
    // The added layer gets 3; the freed id 1 is not handed out again.
    EXPECT_EQ(TrapIds(Map()), (std::vector<int>{0, 2, 3}));

    // Button 3 raises the weight and button 4 lowers it. It starts at 1, so two raises give 3 and
    // four lowerings then give -1.
    ui.OnClicked(3);
    ui.OnClicked(3);
    ui.OpenSubUI();
    EXPECT_EQ(ui.morInfo_Chance, "Probability\n3");
    ui.OnClicked(4);
    ui.OnClicked(4);
    ui.OnClicked(4);
    ui.OnClicked(4);
    EXPECT_EQ(ui.morInfo_Chance, "Probability\n-1") << "weights have no bounds in the panel";
}

TEST_F(MapToolPanelsTest, DeletingAFishLayerRenumbersTheRest) {
    MapData m = Road(1, 2);
    // Each layer's fish stands in a different row, so the row tells which layer ended up at which
    // index after the renumbering.
    m.fishMapDataList = {{0, 1, {Fish(0, 1, 1)}}, {1, 1, {Fish(0, 1, 2)}}, {2, 1, {Fish(0, 1, 3)}}};
    MapListData d;
    d.mapDataList[1] = m;
    Load(d);
    auto& ui = P().fishLayerUI;
    ui.OnSlotClicked(0);
    ui.OnClicked(2);
    P().askUI.OnButtonClicked(true);
    ASSERT_EQ(Map().fishMapDataList.size(), 2u);
    EXPECT_EQ(Map().fishMapDataList[0].index, 0);
    EXPECT_EQ(Map().fishMapDataList[1].index, 1);
    // Row 2 belonged to the layer at index 1, which has moved down to index 0.
    EXPECT_EQ(Map().fishMapDataList[0].fishDataList[0].posVec3.z, 2.f);
    EXPECT_EQ(M().NowSelectedFishLayerIndex(), 1);
    ui.OnClicked(1);  // clone
    ASSERT_EQ(Map().fishMapDataList.size(), 3u);
    EXPECT_EQ(Map().fishMapDataList[2].index, 2);
    // The copy is of the selected layer, index 1, and goes to the end of the list.
    EXPECT_EQ(Map().fishMapDataList[2].fishDataList, Map().fishMapDataList[1].fishDataList);
}

TEST_F(MapToolPanelsTest, MapIdsMoveToTheNearestFreeIdWithinLimits) {
    MapListData d;
    // The gap at 3 gives map 2 a free id above it, while below it there is just 1, which is taken.
    for (int id : {1, 2, 4}) d.mapDataList[id] = Road(id, 1);
    Load(d);
    auto ids = [&] {
        std::vector<int> v;
        for (auto& [id, m] : M().LoadedMapListData->mapDataList) v.push_back(id);
        return v;
    };
    auto& list = P().mapListUI;
    list.Open();
    list.OnSlotClicked(1);
    EXPECT_EQ(M().NowSelectedMapId(), 2);
    list.OnClicked(5);  // id - 1: map 1 is taken and the search stops below 2
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 4}));
    list.OnClicked(6);
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(M().NowSelectedMapId(), 3);
    // The id is stored twice, as the key in the document and inside the map record, and a move has
    // to change both.
    EXPECT_EQ(M().SelectedMap()->id, 3);
    EXPECT_EQ(list.slotList[static_cast<size_t>(list.nowSelectIndex)].idText, "Map Id 3");

    list.OnClicked(2);  // add
    // A new map takes the id above the highest, here 4 + 1 = 5, even though 2 is free.
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 4, 5}));
    const MapData& added = M().LoadedMapListData->mapDataList.at(5);
    EXPECT_EQ(added.nextMapList, (std::vector<int>{0}));
    EXPECT_EQ(added.trapMapDataList.size(), 1u);
    EXPECT_EQ(added.fishMapDataList.size(), 1u);
    EXPECT_EQ(M().NowSelectedMapId(), 3) << "adding keeps the selection";

    list.OnClicked(4);  // clone
    P().askUI.OnButtonClicked(true);
    EXPECT_EQ(M().NowSelectedMapId(), 6);
    list.OnClicked(1);  // delete
    EXPECT_EQ(P().askUI.body, "맵을 삭제하시겠습니까?\n되돌릴 수 없습니다.");
    P().askUI.OnButtonClicked(true);
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(M().NowSelectedMapId(), 1);
    // Deletion works on the selected map, so each one is selected first. Removing the last leaves
    // the selection at -1.
    for (int id : {3, 4, 5, 1}) {
        M().SetNowSelectedMapId(id);
        list.OnClicked(1);
        P().askUI.OnButtonClicked(true);
    }
    EXPECT_TRUE(list.slotList.empty());
    EXPECT_EQ(M().NowSelectedMapId(), -1);
    list.OnClicked(2);  // the first map of an empty document is map 1
    EXPECT_EQ(ids(), (std::vector<int>{1}));
    EXPECT_EQ(M().NowSelectedMapId(), 1);
}

TEST_F(MapToolPanelsTest, NextMapEntries) {
    MapListData d;
    d.mapDataList[1] = Road(1, 1);
    d.mapDataList[1].nextMapList = {};  // reads back as [0]
    Load(d);
    auto& info = P().mapInfoUI;
    P().mapListUI.OnClicked(3);
    ASSERT_TRUE(info.shown);
    ASSERT_EQ(info.slotList.size(), 1u);
    info.OnSlotClicked(0);
    info.OnClicked(1);
    EXPECT_FALSE(P().askUI.shown) << "the only entry cannot be deleted";
    EXPECT_EQ(Map().nextMapList.size(), 1u);
    // Text that is not a number, or no text, leaves the entry at its old value.
    info.OnEndEdit(0, "abc");
    info.OnEndEdit(0, "");
    EXPECT_EQ(Map().nextMapList, (std::vector<int>{0}));
    info.OnEndEdit(0, "7");
    EXPECT_EQ(Map().nextMapList, (std::vector<int>{7}));
    info.OnClicked(2);
    EXPECT_EQ(info.slotList.size(), 2u);
    info.OnSlotClicked(1);
    info.OnClicked(1);
    P().askUI.OnButtonClicked(true);
    EXPECT_EQ(Map().nextMapList, (std::vector<int>{7}));
    EXPECT_EQ(info.nowSelectIndex, -1);
}

TEST_F(MapToolPanelsTest, MixedTypesAndTrapKindsOfTheSelection) {
    MapData m = Road(1, 1);
    m.tileMapData.tileDataList[1].tileType = TileType::Trap;
    m.tileMapData.tileDataList[2].tileType = TileType::Trap;
    m.tileMapData.tileDataList[2].trapFlag[0] = TrapFlag::Blocker;
    MapListData d;
    d.mapDataList[1] = m;
    Load(d);
    auto& info = P().objInfoUI;
    auto& traps = P().trapListUI;
    // Tile 0 is normal and tile 1 a trap, so the type shows as mixed, and the trap panel takes
    // just the trap's record index, 1.
    M().SelectRecords({0, 1});
    EXPECT_EQ(info.typeCaption, "-");
    EXPECT_EQ(info.typeValue, -1);
    ASSERT_TRUE(traps.shown);
    EXPECT_EQ(traps.tileDataList, (std::vector<int>{1}));

    M().SelectRecords({1, 2});
    EXPECT_EQ(info.typeCaption, "Trap");
    ASSERT_EQ(traps.slotList.size(), 7u);
    EXPECT_EQ(traps.slotList[0].trapName, "Blocker");
    // nowSelection is 0 when no selected trap has the kind, 1 when some do and 2 when all do. Here
    // one tile of two is a Blocker. A click on a partly set kind sets it on the whole selection,
    // and a click on a fully set one clears it.
    EXPECT_EQ(traps.slotList[0].nowSelection, 1);
    EXPECT_EQ(traps.slotList[0].markColor(), (platform::Color{1, 0.5f, 0, 0.5f}));
    traps.OnSlotClicked(0);
    EXPECT_EQ(traps.slotList[0].nowSelection, 2);
    EXPECT_EQ(traps.slotList[0].markColor(), (platform::Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(Tiles()[1].trapFlag.at(0), TrapFlag::Blocker);
    traps.OnSlotClicked(0);
    EXPECT_EQ(traps.slotList[0].nowSelection, 0);
    // Clearing leaves the layer's key in place with None; at() would throw if the key were gone.
    EXPECT_EQ(Tiles()[1].trapFlag.at(0), TrapFlag::None);
    EXPECT_EQ(Tiles()[2].trapFlag.at(0), TrapFlag::None);
    traps.OnSlotClicked(6);  // All
    EXPECT_EQ(Tiles()[1].trapFlag.at(0), TrapFlag::All);
    for (const auto& s : traps.slotList) EXPECT_EQ(s.nowSelection, 2) << s.trapName;
}

TEST_F(MapToolPanelsTest, IssuesNameTheMapLayerAndRowAndJumpThere) {
    MapListData d;
    d.mapDataList[1] = Road(1, 6);
    MapData broken = Road(9, 6);
    // Row 3 is a wall of blockers across every lane.
    for (int x = -4; x <= 4; ++x) {
        // The road already has lanes -1 to 1 in row 3, and those tiles are turned into blockers in
        // place. The other six lanes get new tiles, so the wall is nine wide without two tiles in
        // one cell.
        bool found = false;
        for (TileData& t : broken.tileMapData.tileDataList)
            if (t.posVec3.x == x && t.posVec3.z == 3) {
                found = true;
                t.tileType = TileType::Trap;
                t.trapFlag[0] = TrapFlag::Blocker;
            }
        if (!found) {
            TileData t = Tile(x, 1, 3, TileType::Trap);
            t.trapFlag[0] = TrapFlag::Blocker;
            broken.tileMapData.tileDataList.push_back(t);
        }
    }
    d.mapDataList[9] = broken;
    Load(d);
    auto& issues = P().issuesUI;
    issues.Refresh();
    ASSERT_TRUE(issues.checked);
    const MapIssuesUI::Issue* found = nullptr;
    for (auto& is : issues.issues)
        if (is.mapId == 9) found = &is;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->trapLayerId, 0);
    EXPECT_GE(found->row, 1);
    // found points into the issues list, so the index comes from its distance to the start. This
    // holds as long as the list is not refreshed in between.
    int index = static_cast<int>(found - issues.issues.data());
    issues.Jump(index);
    EXPECT_EQ(M().NowSelectedMapId(), 9);
    // Without this check the loop below would pass on an empty selection.
    ASSERT_FALSE(M().beforeSelection.empty());
    for (IMapToolObj* o : M().beforeSelection) EXPECT_EQ(o->GetPosData().z, static_cast<float>(found->row));

    struct ParseCase {
        const char* message;
        int layer, row;
    };
    // The messages carry other numbers as well: speed 13, level-1 and lane 0 must not be taken for
    // the row. A message naming neither layer nor row gives -1 for both.
    for (const ParseCase& c : {ParseCase{"trap layer 2 at speed 13: no way past row 17", 2, 17},
                               ParseCase{"its length is not positive", -1, -1},
                               ParseCase{"trap layer 0: no safe level-1 tile to enter on in lane 0 of row 1", 0, 1}}) {
        MapIssuesUI::Issue is = MapIssuesUI::Parse(3, c.message);
        EXPECT_EQ(is.trapLayerId, c.layer) << c.message;
        EXPECT_EQ(is.row, c.row) << c.message;
    }
}

}  // namespace
}  // namespace Mewlark::MapTool::Testing
