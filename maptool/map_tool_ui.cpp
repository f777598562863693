/*
 * Holds the logic of the editor's panels as plain state (shown flags, texts, slot lists) and turns
 * button, slot and drag input into calls on the MapToolManager. The panels keep copies for
 * display, so after an edit they fill themselves again from the document. Edits pass through the
 * manager, which records them for undo; deletions and the cloning of a map first go through AskUI
 * when there is one. Drags are translated by MapToolUI into one paint stroke or one box selection,
 * depending on the manager's mode.
 */
#include "maptool/map_tool_ui.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>

#include "maptool/map_creator_map_tool.h"
#include "maptool/tile_obj_map_tool.h"
#include "platform/base/strings.h"
#include "tools/maplist/map_list_validator.h"

namespace Mewlark::MapTool {
using platform::Vector2;

namespace {
// Gives the current controller without making one, unlike GetInstance, so the result can be null
// and callers test it.
MapToolManager* M() { return MapToolManager::instance; }
// True also means that M() is not null; methods that return early on false use M() afterwards
// without another test.
bool HasDocument() { return M() && M()->LoadedMapListData.has_value(); }

// "N1": one decimal, group separators.
std::string FormatN1(double v) {
    // Rounding comes first so that a carry reaches the whole part: 1.96 becomes 2.0, and 1234.56
    // becomes 1234.6, split into 1234 and 6. The sign is added last from the rounded value, so
    // -0.04 shows as 0.0 and not as -0.0.
    double r = std::round(v * 10.0) / 10.0;
    long long whole = static_cast<long long>(std::fabs(r));
    int tenth = static_cast<int>(std::llround(std::fabs(r) * 10.0) % 10);
    std::string s = platform::FormatN0(whole) + "." + std::to_string(tenth);
    return r < 0 ? "-" + s : s;
}

// Accepts a decimal number that takes up the whole text: "12" passes, while "12a" and an empty
// text fail and leave `out` untouched. The range is symmetric, so -2147483648 is refused as well.
bool ParseInt(const std::string& text, int* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < -2147483647L || v > 2147483647L) return false;
    *out = static_cast<int>(v);
    return true;
}
}  // namespace

// ------------------------------------------------------------------------
// [SECTION] AskUI

void AskUI::Open(const std::string& text, const std::string& rightLabel, std::function<void()> rightCallback,
                 const std::string& leftLabel, std::function<void()> leftCallback) {
    shown = true;
    body = text;
    rightText = rightLabel;
    leftText = leftLabel;
    rightShown = leftShown = true;
    centerShown = false;
    callbackR = std::move(rightCallback);
    callbackL = std::move(leftCallback);
}

// The single button shares callbackR with the right button, so a click on it has to be reported
// with isRight true.
void AskUI::Open(const std::string& text, const std::string& buttonText, std::function<void()> callback) {
    shown = true;
    body = text;
    centerText = buttonText;
    centerShown = true;
    rightShown = leftShown = false;
    callbackR = std::move(callback);
}

void AskUI::OnButtonClicked(bool isRight) {
    // Taken out first: a callback may open the dialog again with callbacks of its own.
    std::function<void()> cb = isRight ? callbackR : callbackL;
    // Hidden before the callback runs; done afterwards, it would hide a dialog that the callback
    // had just opened. An empty callback simply closes the dialog.
    shown = false;
    if (cb) cb();
}

// ------------------------------------------------------------------------
// [SECTION] layer panels

void LayerUI::OpenSubUI() {
    subShown = true;
    FillDetail();
}

void LayerUI::ToggleList() {
    if (mainShown) {
        Close();
    } else if (HasDocument()) {
        // Filled before it is shown, because the document, the map or the layers may have changed
        // while the panel was closed.
        Init();
        Open();
    }
}

void LayerUI::ToggleSub() {
    if (subShown) {
        // A detail panel needs a chosen layer, so with index -1 the toggle can close it but not
        // open it.
        CloseSubUI();
    } else if (HasDocument() && SelectedIndex() >= 0) {
        OpenSubUI();
    }
}

// Rebuilds one slot for each of the `count` layers and marks the one at SelectedIndex(); the
// derived panels supply both numbers. Without a document the list is left empty.
void LayerUI::Relist(int count) {
    slotList.clear();
    if (!HasDocument()) return;
    for (int i = 0; i < count; ++i) {
        LayerSlot s;
        s.idx = i;
        s.idxText = platform::Format("Layer Idx {0}", i);
        s.selected = i == SelectedIndex();
        slotList.push_back(s);
    }
    // The detail texts were filled for an earlier choice, so the detail panel is closed and
    // OpenSubUI fills it anew.
    CloseSubUI();
}

void TrapLayerUI::Init() {
    MapData* map = HasDocument() ? M()->SelectedMap() : nullptr;
    Relist(map ? static_cast<int>(map->trapMapDataList.size()) : 0);
}

int TrapLayerUI::SelectedIndex() const { return M() ? M()->NowSelectedTrapLayerIndex() : -1; }

// Copies the index and weight of the chosen layer into the texts. With no layer the weight reads
// 0, so it can be called at any time.
void TrapLayerUI::FillDetail() {
    TrapMapData* l = M() ? M()->SelectedTrapLayer() : nullptr;
    morInfo_Index = platform::Format("Index {0}", SelectedIndex());
    morInfo_Chance = platform::Format("Probability\n{0}", l ? l->genProbability : 0);
}

void TrapLayerUI::OnSlotClicked(int idx) {
    if (idx == -1 || !M()) return;
    for (LayerSlot& s : slotList) s.selected = s.idx == idx;
    // The setter raises its event even when the value is unchanged; this test keeps a click on the
    // marked slot from triggering that.
    if (idx != M()->NowSelectedTrapLayerIndex()) M()->SetNowSelectedTrapLayerIndex(idx);
}

// Button 0 adds a layer and works with none chosen; 1 deletes, and 3 and 4 change the weight by +1
// and -1, all on the chosen layer. Other ids do nothing.
void TrapLayerUI::OnClicked(int buttonId) {
    if (!HasDocument()) return;
    if (buttonId == 0) {
        M()->AddTrapLayer();
        Init();
        return;
    }
    if (!M()->SelectedTrapLayer()) return;
    if (buttonId == 1) {
        AskUI* ask = M()->OpenAskUI();
        // The layer at index 0 must stay. The refusal returns here, so the deletion below can't be
        // reached for it even when there is no dialog to show the message.
        if (M()->NowSelectedTrapLayerIndex() == 0) {
            if (ask) ask->Open("0번 레이어는 삭제할 수 없습니다.", "Ok", nullptr);
            return;
        }
        // Runs later, when the dialog is answered, so this panel has to stay alive until then.
        // Init afterwards drops the removed layer's slot.
        auto del = [this] {
            M()->DeleteSelectedTrapLayer();
            Init();
        };
        if (ask) ask->Open("레이어를 삭제하시겠습니까?\n되돌릴 수 없습니다.", "Yes", del, "No", nullptr);
        else del();
    } else if (buttonId == 3 || buttonId == 4) {
        M()->ChangeTrapLayerWeight(buttonId == 3 ? 1 : -1);
        // Only the detail texts are refreshed; Init would go through Relist and close the detail
        // panel after each weight step.
        FillDetail();
    }
}

void FishLayerUI::Init() {
    MapData* map = HasDocument() ? M()->SelectedMap() : nullptr;
    Relist(map ? static_cast<int>(map->fishMapDataList.size()) : 0);
}

int FishLayerUI::SelectedIndex() const { return M() ? M()->NowSelectedFishLayerIndex() : -1; }

void FishLayerUI::FillDetail() {
    FishMapData* l = M() ? M()->SelectedFishLayer() : nullptr;
    morInfo_Index = platform::Format("Index {0}", SelectedIndex());
    morInfo_Chance = platform::Format("Probability\n{0}", l ? l->genProbability : 0);
}

void FishLayerUI::OnSlotClicked(int idx) {
    if (idx == -1 || !M()) return;
    for (LayerSlot& s : slotList) s.selected = s.idx == idx;
    if (idx != M()->NowSelectedFishLayerIndex()) M()->SetNowSelectedFishLayerIndex(idx);
}

// Differs from the trap panel in its ids and limits: 1 clones at once without asking, 2 deletes
// after a question, and the layer at index 0 may be deleted too.
void FishLayerUI::OnClicked(int buttonId) {
    if (!HasDocument()) return;
    if (buttonId == 0) {
        M()->AddFishLayer();
        Init();
        return;
    }
    if (!M()->SelectedFishLayer()) return;
    if (buttonId == 1) {
        M()->CloneSelectedFishLayer();
        Init();
    } else if (buttonId == 2) {
        auto del = [this] {
            M()->DeleteSelectedFishLayer();
            Init();
        };
        if (AskUI* ask = M()->OpenAskUI())
            ask->Open("레이어를 삭제하시겠습니까?\n되돌릴 수 없습니다.", "Yes", del, "No", nullptr);
        else
            del();
    } else if (buttonId == 3 || buttonId == 4) {
        M()->ChangeFishLayerWeight(buttonId == 3 ? 1 : -1);
        FillDetail();
    }
}

// ------------------------------------------------------------------------
// [SECTION] map list and next maps

void MapInfoUI::Open(int mapId) {
    shown = true;
    targetMapId = mapId;
    slotList.clear();
    if (!HasDocument()) return;
    auto it = M()->LoadedMapListData->mapDataList.find(mapId);
    if (it == M()->LoadedMapListData->mapDataList.end()) return;
    const std::vector<int>& next = it->second.nextMapList;
    // The mark survives a reopening as long as its position still exists: with 3 entries index 2
    // is kept, but once only 2 remain it falls back to -1, which matches no slot.
    if (nowSelectIndex >= static_cast<int>(next.size())) nowSelectIndex = -1;  // no such entry: no mark
    for (size_t i = 0; i < next.size(); ++i)
        slotList.push_back(Slot{std::to_string(next[i]), static_cast<int>(i) == nowSelectIndex, static_cast<int>(i)});
}

void MapInfoUI::OnSlotClicked(int index) {
    nowSelectIndex = index;
    for (Slot& s : slotList) s.selected = s.index == index;
}

// SetNextMap is given no map id and works on the selected map. An edit that ends after the
// selection has moved on is therefore dropped, as is text that isn't a number, and the other map's
// list stays as it was.
void MapInfoUI::OnEndEdit(int index, const std::string& text) {
    int v = 0;
    if (!ParseInt(text, &v) || !M() || M()->NowSelectedMapId() != targetMapId) return;
    M()->SetNextMap(index, v);
}

void MapInfoUI::OnClicked(int buttonId) {
    if (!HasDocument()) return;
    if (buttonId == 0) {
        shown = false;
    } else if (buttonId == 1) {
        MapData* map = M()->SelectedMap();
        // Deleting needs a marked entry within the list and at least two entries, so this button
        // can't empty a map's list of next maps.
        if (!map || nowSelectIndex < 0 || nowSelectIndex >= static_cast<int>(map->nextMapList.size()) ||
            map->nextMapList.size() <= 1)
            return;
        auto del = [this] {
            // The position is saved before the mark is reset, and the mark is reset before Open,
            // so that the entry moving into the freed place isn't marked in its stead.
            int at = nowSelectIndex;
            nowSelectIndex = -1;
            M()->DeleteNextMap(at);
            Open(targetMapId);
        };
        if (AskUI* ask = M()->OpenAskUI())
            ask->Open("값을 삭제하시겠습니까?\n되돌릴 수 없습니다.", "Yes", del, "No", nullptr);
        else
            del();
    } else if (buttonId == 2) {
        M()->AddNextMap();
        Open(targetMapId);
    }
}

void MapListUI::Open() {
    shown = true;
    slotList.clear();
    nowSelectIndex = -1;
    if (!HasDocument()) return;
    // Slots are addressed by their place in the iteration, not by map id: for ids 1, 4 and 7 with
    // 4 selected, the mark lands on index 1. If the selected id isn't in the document,
    // nowSelectIndex stays -1.
    int i = 0;
    for (const auto& [id, map] : M()->LoadedMapListData->mapDataList) {
        Slot s{platform::Format("Map Id {0}", id), id == M()->NowSelectedMapId(), id, i};
        if (s.selected) nowSelectIndex = i;
        slotList.push_back(s);
        ++i;
    }
}

void MapListUI::OnSlotClicked(int index) {
    if (index < 0 || index >= static_cast<int>(slotList.size())) return;
    for (Slot& s : slotList) s.selected = s.index == index;
    nowSelectIndex = index;
    // Translates the slot's place back to its map id; the setter then raises the event that tells
    // the rest of the tool.
    M()->SetNowSelectedMapId(slotList[static_cast<size_t>(index)].mapId);
}

void MapListUI::OnClicked(int buttonId) {
    if (!HasDocument()) return;
    // Buttons that change the set of maps or their ids end in Open(), because the slots hold
    // copies of ids and places that the edit makes stale.
    switch (buttonId) {
        case 0: shown = false; break;
        case 1: {
            if (!M()->SelectedMap()) return;
            auto del = [this] {
                M()->DeleteSelectedMap();
                Open();
            };
            if (AskUI* ask = M()->OpenAskUI())
                ask->Open("맵을 삭제하시겠습니까?\n되돌릴 수 없습니다.", "Yes", del, "No", nullptr);
            else
                del();
            break;
        }
        case 2: M()->AddMap(); Open(); break;
        case 3:
            if (infoUI && M()->SelectedMap()) infoUI->Open(M()->NowSelectedMapId());
            break;
        case 4: {
            if (!M()->SelectedMap()) return;
            auto clone = [this] {
                M()->CloneSelectedMap();
                Open();
            };
            if (AskUI* ask = M()->OpenAskUI())
                ask->Open("현재 선택된 맵을 복제하시겠습니까?", "Yes", clone, "No", nullptr);
            else
                clone();
            break;
        }
        case 5: M()->RenumberSelectedMap(-1); Open(); break;
        case 6: M()->RenumberSelectedMap(1); Open(); break;
        default: break;
    }
}

// ------------------------------------------------------------------------
// [SECTION] object info and trap kinds

platform::Color MapObjTrapListUI::Slot::markColor() const {
    // The value 2 means that every listed trap tile has the kind, 1 that only some do, and 0 that
    // none does, which is drawn fully transparent.
    if (nowSelection == 2) return {1, 0, 0, 0.5f};
    if (nowSelection == 1) return {1, 0.5f, 0, 0.5f};
    return {0, 0, 0, 0};
}

void MapObjTrapListUI::Open(const std::vector<int>& tiles) {
    shown = true;
    tileDataList.clear();
    slotList.clear();
    MapData* map = M() ? M()->SelectedMap() : nullptr;
    if (!map) return;
    const auto& list = map->tileMapData.tileDataList;
    // Tiles of other types and indices outside the list are left out, so the counts below are
    // taken over trap tiles alone.
    for (int i : tiles)
        if (i >= 0 && i < static_cast<int>(list.size()) && list[static_cast<size_t>(i)].tileType == TileType::Trap)
            tileDataList.push_back(i);
    // Flags are stored per layer id, not per position in the layer list.
    int layer = M()->GetNowTrapLayerId();
    static const std::pair<TrapFlag, const char*> kinds[] = {
        {TrapFlag::Blocker, "Blocker"},
        {TrapFlag::Air_Dragon, "Air_Dragon"},
        {TrapFlag::Ground_Dragon, "Ground_Dragon"},
        {TrapFlag::Move_Dragon_Point, "Move_Dragon_Point"},
        {TrapFlag::DestroyTile_Dragon, "DestroyTile_Dragon"},
        {TrapFlag::DestroyTile_Drop, "DestroyTile_Drop"},
        {TrapFlag::All, "All"},
    };
    for (auto [flag, name] : kinds) {
        int count = 0;
        for (int i : tileDataList) {
            const auto& tf = list[static_cast<size_t>(i)].trapFlag;
            auto it = tf.find(layer);
            // Every bit of the kind must be set, so a kind made of several bits doesn't count on a
            // partial match. A tile with no entry for this layer counts as not having the kind.
            if (it != tf.end() && (int(it->second) & int(flag)) == int(flag)) ++count;
        }
        Slot s;
        s.trapName = name;
        s.flag = flag;
        // With 3 trap tiles, counts of 0, 2 and 3 give 0, 1 and 2. Zero is tested first so that an
        // empty tile list gives 0; otherwise 0 == 0 would read as "all have it".
        s.nowSelection = count == 0 ? 0 : (count == static_cast<int>(tileDataList.size()) ? 2 : 1);
        slotList.push_back(s);
    }
}

void MapObjTrapListUI::OnSlotClicked(int index) {
    if (!shown || index < 0 || index >= static_cast<int>(slotList.size()) || tileDataList.empty() || !M()) return;
    MapData* shownMap = M()->SelectedMap();
    if (!shownMap) return;
    TrapFlag flag = slotList[static_cast<size_t>(index)].flag;
    // Only a kind that all tiles have is cleared; a mixed one is set on all. If one of two tiles
    // has Blocker, the first click gives it to both and the next click takes it from both.
    bool clear = slotList[static_cast<size_t>(index)].nowSelection == 2;
    int layer = M()->GetNowTrapLayerId();
    // Only the trap tiles of the shown map that the editor was opened for (the map may have changed since).
    std::vector<int> tiles;
    for (int i : tileDataList)
        if (i >= 0 && i < static_cast<int>(shownMap->tileMapData.tileDataList.size()) &&
            shownMap->tileMapData.tileDataList[static_cast<size_t>(i)].tileType == TileType::Trap)
            tiles.push_back(i);
    if (tiles.empty()) return;
    M()->RecordEdit(DoUndoSystem::ActionType::TrapKind, false, [&] {
        MapData* map = M()->SelectedMap();
        if (!map) return;
        for (int i : tiles) {
            TileData& t = map->tileMapData.tileDataList[static_cast<size_t>(i)];
            // Leaves an existing entry alone and adds an empty one where the layer has none, so
            // the other kinds on the tile are kept by the bit operation that follows.
            auto [it, added] = t.trapFlag.emplace(layer, TrapFlag::None);
            it->second = clear ? (it->second & ~flag) : (it->second | flag);
        }
    });
    // The edit changed the records only; the tile objects in the world view that stand for them
    // are refreshed here.
    if (M()->mapCreator)
        for (TileObj_MapTool* t : M()->mapCreator->ActiveTiles())
            if (std::find(tiles.begin(), tiles.end(), t->recordIndex) != tiles.end()) t->Refresh();
    // Rebuilds the marks, which the next click reads to choose between set and clear. It is given
    // the local list because Open empties tileDataList before reading its argument.
    Open(tiles);
}

// Fills the panel from the selection: a position text per axis, the type choice and, when a trap
// tile is among the tiles, the trap kinds. An empty selection hides the panel. The trap list is
// hidden first and comes back only at the end.
void MapObjInfoUI::SetObjList(const std::vector<IMapToolObj*>& list, MapToolManager::ObjType kind) {
    shown = !list.empty();
    if (mapObjTrapListUI) mapObjTrapListUI->shown = false;
    if (list.empty()) return;
    selectCountText = platform::Format("{0}개의 유닛 선택됨", list.size());
    platform::Vector3 first = list.front()->GetPosData();
    if (kind == MapToolManager::ObjType::Fish) first.y += 1.f;  // the fish lift shows
    fishKind = kind == MapToolManager::ObjType::Fish;
    int axis = 0;
    // Each call takes the next axis number, so the three calls below must stay in the order x, y,
    // z. If an object differs from the first by more than 0.0001, the text is "[-]" and the axis
    // counts as not shared; otherwise the value is kept for SharedPos. The comparison uses
    // document positions, so the fish lift matters only for the shown value.
    auto axisText = [&](const char* label, float firstValue, auto get) {
        int a = axis++;
        sharedAxis[a] = false;
        for (IMapToolObj* o : list)
            if (std::fabs(get(o->GetPosData()) - get(list.front()->GetPosData())) > 1e-4f) return std::string("[-]");
        sharedAxis[a] = true;
        shownAxis[a] = firstValue;
        return std::string(label) + FormatN1(firstValue);
    };
    // Cells: half the object's local position (a cell is two world units).
    xPosText = axisText("X : ", first.x, [](platform::Vector3 p) { return p.x; });
    yPosText = axisText("Y : ", first.y, [](platform::Vector3 p) { return p.y; });
    zPosText = axisText("Z : ", first.z, [](platform::Vector3 p) { return p.z; });
    typeOptions.clear();
    typeValue = -1;
    typeCaption = "-";
    if (kind == MapToolManager::ObjType::Fish) {
        typeOptions = {"Fish"};
        typeValue = 0;
        typeCaption = "Fish";
        return;
    }
    // The place in this list serves as the tile type's number, both here and in OnValueChanged, so
    // its order has to follow TileType.
    typeOptions = {"Normal", "Trap", "DecoTile", "DecoTileTop"};
    std::vector<int> indices;
    bool anyTrap = false;
    int shared = -2;
    for (IMapToolObj* o : list) {
        auto* t = dynamic_cast<TileObj_MapTool*>(o);
        if (!t) continue;
        int type = static_cast<int>(t->tileData.tileType);
        // Starts at -2 for "none seen yet" and falls to -1 for "mixed". Types 1, 1 give 1, while
        // 1, 0, 1 give -1, which no later tile can turn back because it equals neither -2 nor a
        // listed type.
        shared = shared == -2 ? type : (shared == type ? shared : -1);
        if (t->tileData.tileType == TileType::Trap) anyTrap = true;
        indices.push_back(t->recordIndex);
    }
    if (shared >= 0 && shared < 4) {
        typeValue = shared;
        typeCaption = typeOptions[static_cast<size_t>(shared)];
    }
    if (anyTrap && mapObjTrapListUI) mapObjTrapListUI->Open(indices);
}

void MapObjInfoUI::AddPos(int xyzIndex) {
    if (M()) M()->OnSelectObjsInfoChanged_Pos(0, xyzIndex);
}
void MapObjInfoUI::MinusPos(int xyzIndex) {
    if (M()) M()->OnSelectObjsInfoChanged_Pos(1, xyzIndex);
}
// Takes the value as the panel shows it. For fish the height is shown one cell above the stored
// one, so a typed 3 on y is passed on as 2; the other axes and all tile values go through
// unchanged.
void MapObjInfoUI::SetPos(int xyzIndex, float shownValue) {
    if (!M()) return;
    M()->SetSelectionAxis(xyzIndex, fishKind && xyzIndex == 1 ? shownValue - 1.f : shownValue);
}
// Returns false for an axis outside 0 to 2 or one on which the selection differs, and then leaves
// the output untouched. On success the pointer must be valid.
bool MapObjInfoUI::SharedPos(int xyzIndex, float* shownValue) const {
    if (xyzIndex < 0 || xyzIndex > 2 || !sharedAxis[xyzIndex]) return false;
    *shownValue = shownAxis[xyzIndex];
    return true;
}
void MapObjInfoUI::OnValueChanged(int idx) {
    if (M()) M()->OnSelectObjsInfoChanged_Type(idx);
}
void MapObjInfoUI::OnDelete() {
    if (M()) M()->OnSelectDelete();
}

// ------------------------------------------------------------------------
// [SECTION] issues

MapIssuesUI::Issue MapIssuesUI::Parse(int mapId, const std::string& message) {
    Issue is;
    is.mapId = mapId;
    is.message = message;
    // The targets of a jump are read from the message wording: "trap layer 3" gives layer id 3 and
    // "row 12" gives row 12. If the validator's wording changes, these patterns must change with
    // it, or Jump reaches the map but no layer or row.
    static const std::regex layer(R"(trap layer (-?\d+))");
    static const std::regex row(R"(row (-?\d+))");
    std::smatch m;
    if (std::regex_search(message, m, layer)) is.trapLayerId = std::stoi(m[1]);
    if (std::regex_search(message, m, row)) is.row = std::stoi(m[1]);
    return is;
}

void MapIssuesUI::Refresh() {
    issues.clear();
    // Tells the two empty results apart: false means there was no document to check, true with no
    // issues means that validation found nothing.
    checked = HasDocument();
    if (!checked) return;
    for (const MapProblem& p : MapListValidator{}.Validate(*M()->LoadedMapListData))
        issues.push_back(Parse(p.mapId, p.message));
}

void MapIssuesUI::Jump(int index) {
    if (index < 0 || index >= static_cast<int>(issues.size()) || !HasDocument()) return;
    const Issue& is = issues[static_cast<size_t>(index)];
    MapData* map = nullptr;
    auto& maps = M()->LoadedMapListData->mapDataList;
    if (maps.count(is.mapId)) map = &maps.at(is.mapId);
    if (!map) return;
    // The order counts: SelectRecords works on the current kind of object, so tiles are chosen
    // first, and the map comes before the layer because a layer index refers to the selected map's
    // list.
    M()->ChangeObjType(MapToolManager::ObjType::Tile);
    M()->SetNowSelectedMapId(is.mapId);
    if (is.trapLayerId >= 0) {
        // The message names a layer id while the setter wants a position: with ids 5 and 9, layer
        // 9 becomes index 1.
        for (size_t i = 0; i < map->trapMapDataList.size(); ++i)
            if (map->trapMapDataList[i].id == is.trapLayerId) M()->SetNowSelectedTrapLayerIndex(static_cast<int>(i));
    }
    if (is.row >= 0) {
        std::vector<int> rows;
        for (size_t i = 0; i < map->tileMapData.tileDataList.size(); ++i)
            if (map->tileMapData.tileDataList[i].posVec3.z == is.row) rows.push_back(static_cast<int>(i));
        M()->SelectRecords(rows);
        if (onJumpToRow) onJumpToRow(is.row);
    }
}

// ------------------------------------------------------------------------
// [SECTION] panel root

void MapToolUI::Start() {
    selectAreaShown = false;
    menuOpen = false;
    // The lists are filled first and the layer panels closed afterwards, so the tool starts with
    // both hidden but up to date.
    InitUI();
    if (trapLayerUI) trapLayerUI->Close();
    if (fishLayerUI) fishLayerUI->Close();
}

void MapToolUI::InitUI() {
    if (trapLayerUI) trapLayerUI->Init();
    if (fishLayerUI) fishLayerUI->Init();
    if (infoUI) {
        infoUI->shown = false;
        if (infoUI->mapObjTrapListUI) infoUI->mapObjTrapListUI->shown = false;
    }
}

void MapToolUI::SetSelectedObjList(const std::vector<IMapToolObj*>& list) {
    if (infoUI && M()) infoUI->SetObjList(list, M()->objType);
}

void MapToolUI::OnClicked(int button) {
    // Clicks during a drag are ignored, since in Deploy mode the drag handlers call the manager's
    // OnClicked themselves.
    if (button == 0 && !isDrag && M()) M()->OnClicked();
}

void MapToolUI::OnDragStart(Vector2 pointer, int button) {
    if (button != 0 || !M()) return;
    isDrag = true;
    startPos = pointer;
    M()->pointerPosition = pointer;
    switch (M()->controlType) {
        case MapToolManager::ControlType::Deploy: {
            static unsigned long long strokes = 0;
            // Gives each stroke a key of its own: the first is 3, the second 5. The low bit keeps
            // it from being zero, which would mean that no stroke is running. It is set before
            // OnClicked so that the first cell already belongs to the stroke.
            M()->paintStroke = (++strokes << 1) | 1;
            M()->OnClicked();
            break;
        }
        case MapToolManager::ControlType::Select:
            selectAreaShown = true;
            selectAreaMin = selectAreaMax = pointer;
            // Both corners are set before the update, because the end corner would otherwise still
            // be that of the previous drag.
            M()->SetSelectStartPos(startPos);
            M()->SetSelectEndPos(startPos);
            M()->SelectUpdate(false);
            break;
        case MapToolManager::ControlType::Save: break;
    }
}

void MapToolUI::OnDrag(Vector2 pointer, int button) {
    if (button != 0 || !isDrag || !M()) return;
    M()->pointerPosition = pointer;
    if (M()->controlType == MapToolManager::ControlType::Deploy) {
        M()->OnClicked();
    } else if (M()->controlType == MapToolManager::ControlType::Select) {
        // The drawn box needs ordered corners whichever way the drag goes: from (100, 80) to (40,
        // 120) it spans (40, 80) to (100, 120). The manager gets the raw end point instead.
        selectAreaMin = {std::min(startPos.x, pointer.x), std::min(startPos.y, pointer.y)};
        selectAreaMax = {std::max(startPos.x, pointer.x), std::max(startPos.y, pointer.y)};
        M()->SetSelectEndPos(pointer);
        M()->SelectUpdate(false);
    }
}

void MapToolUI::OnDragEnd(Vector2 pointer, int button) {
    if (button != 0 || !isDrag || !M()) return;
    isDrag = false;
    M()->pointerPosition = pointer;
    if (M()->controlType == MapToolManager::ControlType::Deploy) {
        // The last cell is placed while the stroke's key is still set; clearing the key first
        // would take that cell out of the stroke's undo step.
        M()->OnClicked();
        M()->paintStroke = 0;
    } else if (M()->controlType == MapToolManager::ControlType::Select) {
        selectAreaShown = false;
        M()->SetSelectEndPos(pointer);
        M()->SelectUpdate(false);
    }
}

}  // namespace Mewlark::MapTool
