#pragma once
// The map tool's panels, as view state and the operations their controls
// call: the panel root that routes pointer input and mode toggles
// (MapToolUI), the map list (MapListUI), the next-map editor (MapInfoUI), the
// trap-layer and fish-layer lists (TrapLayerUI, FishLayerUI on LayerUI), the
// selection's properties (MapObjInfoUI) with the trap-kind editor
// (MapObjTrapListUI), the issues list and the confirmation dialog (AskUI).
// Drawing is elsewhere (the window's ImGui layer); headless tests call these.
//
// [SECTION] AskUI
// [SECTION] layer panels
// [SECTION] map list and next maps
// [SECTION] object info and trap kinds
// [SECTION] issues
// [SECTION] panel root
#include <functional>
#include <string>
#include <vector>

#include "maptool/map_tool_manager.h"
#include "platform/base/math.h"

namespace Mewlark::MapTool {

// [SECTION] AskUI
class AskUI {
public:
    bool shown = false;
    std::string body;
    std::string leftText, rightText, centerText;
    bool leftShown = false, rightShown = false, centerShown = false;
    std::function<void()> callbackR, callbackL;

    void Open(const std::string& text, const std::string& rightLabel, std::function<void()> rightCallback,
              const std::string& leftLabel, std::function<void()> leftCallback);
    void Open(const std::string& text, const std::string& buttonText, std::function<void()> callback);
    void OnButtonClicked(bool isRight);
};

// [SECTION] layer panels
struct LayerSlot {
    std::string idxText;
    bool selected = false;
    int idx = 0;
};

class LayerUI {
public:
    virtual ~LayerUI() = default;
    bool mainShown = false;  // the list panel
    bool subShown = false;   // the detail panel
    std::vector<LayerSlot> slotList;
    std::string morInfo_Index, morInfo_Chance;

    void Open() { mainShown = true; CloseSubUI(); }
    virtual void Close() { mainShown = false; subShown = false; }
    void OpenSubUI();
    virtual void CloseSubUI() { subShown = false; }
    // The list toggle: closes an open list, or opens it when a document is loaded.
    void ToggleList();
    // The detail toggle: closes an open detail panel, or opens it when a layer is selected.
    void ToggleSub();
    virtual void Init() = 0;
    virtual void OnClicked(int buttonId) = 0;
    virtual void OnSlotClicked(int idx) = 0;

protected:
    virtual int SelectedIndex() const = 0;
    virtual void FillDetail() = 0;
    void Relist(int count);
};

class TrapLayerUI : public LayerUI {
public:
    // 0 add, 1 delete, 3 weight + 1, 4 weight - 1
    void Init() override;
    void OnClicked(int buttonId) override;
    void OnSlotClicked(int idx) override;

protected:
    int SelectedIndex() const override;
    void FillDetail() override;
};

class FishLayerUI : public LayerUI {
public:
    // 0 add, 1 clone, 2 delete, 3 weight + 1, 4 weight - 1
    void Init() override;
    void OnClicked(int buttonId) override;
    void OnSlotClicked(int idx) override;

protected:
    int SelectedIndex() const override;
    void FillDetail() override;
};

// [SECTION] map list and next maps
class MapInfoUI {
public:
    struct Slot {
        std::string idText;  // the input field's text
        bool selected = false;
        int index = 0;
    };
    bool shown = false;
    int targetMapId = 0;
    int nowSelectIndex = -1;
    std::vector<Slot> slotList;

    void Open(int mapId);
    // 0 close, 1 delete entry, 2 add entry
    void OnClicked(int buttonId);
    void OnSlotClicked(int index);
    void OnEndEdit(int index, const std::string& text);
};

class MapListUI {
public:
    struct Slot {
        std::string idText;
        bool selected = false;
        int mapId = 0;
        int index = 0;
    };
    bool shown = false;
    MapInfoUI* infoUI = nullptr;
    std::vector<Slot> slotList;
    int nowSelectIndex = -1;

    void Open();
    // 0 close, 1 delete map, 2 add map, 3 edit next maps, 4 clone map, 5 id - 1, 6 id + 1
    void OnClicked(int buttonId);
    void OnSlotClicked(int index);
};

// [SECTION] object info and trap kinds
class MapObjTrapListUI {
public:
    struct Slot {
        std::string trapName;
        TrapFlag flag = TrapFlag::None;
        int nowSelection = 0;  // 0 none, 1 some, 2 all of the trap tiles
        platform::Color markColor() const;
    };
    bool shown = false;
    std::vector<int> tileDataList;  // record indices of the trap tiles being edited
    std::vector<Slot> slotList;

    // Keeps the trap tiles among `tiles` (record indices of the selected map).
    void Open(const std::vector<int>& tiles);
    void OnSlotClicked(int index);
};

class MapObjInfoUI {
public:
    bool shown = false;
    std::string selectCountText;
    std::string xPosText, yPosText, zPosText;
    std::vector<std::string> typeOptions;
    int typeValue = -1;          // the shared type, -1 when they differ
    bool sharedAxis[3] = {false, false, false};
    float shownAxis[3] = {0, 0, 0};
    bool fishKind = false;
    std::string typeCaption;     // "-" when they differ
    MapObjTrapListUI* mapObjTrapListUI = nullptr;

    void SetObjList(const std::vector<IMapToolObj*>& list, MapToolManager::ObjType kind);
    void AddPos(int xyzIndex);
    void MinusPos(int xyzIndex);
    // A value typed into an axis, as the panel shows it (a fish's height one above its record).
    void SetPos(int xyzIndex, float shownValue);
    // The shared value of an axis as shown, or false when the selection differs on it.
    bool SharedPos(int xyzIndex, float* shownValue) const;
    void OnValueChanged(int idx);
    void OnDelete();
};

// [SECTION] issues
// What the validator finds in the document, each with the map, trap layer
// and row it is about, so that the panel can jump there.
class MapIssuesUI {
public:
    struct Issue {
        int mapId = 0;         // 0: the document as a whole
        int trapLayerId = -1;  // -1: none named
        int row = -1;          // -1: none named
        std::string message;
    };
    bool shown = false;
    std::vector<Issue> issues;
    bool checked = false;
    // Called with the row after a jump to it (the scene moves the camera there).
    std::function<void(int row)> onJumpToRow;

    void Refresh();
    // Selects the issue's map and trap layer and the tiles of its row.
    void Jump(int index);
    static Issue Parse(int mapId, const std::string& message);
};

// [SECTION] panel root
class MapToolUI {
public:
    static inline std::string DebugMessage;

    TrapLayerUI* trapLayerUI = nullptr;
    FishLayerUI* fishLayerUI = nullptr;
    MapObjInfoUI* infoUI = nullptr;

    bool menuOpen = false;
    bool selectAreaShown = false;
    platform::Vector2 startPos;        // screen point at drag start
    platform::Vector2 selectAreaMin, selectAreaMax;  // the drawn rectangle, screen points
    bool isDrag = false;

    void Start();
    void InitUI();
    void SetSelectedObjList(const std::vector<IMapToolObj*>& list);
    void OnMenuClicked() { menuOpen = !menuOpen; }

    // Pointer over the world view (button 0 primary), screen pixels origin bottom-left.
    void OnClicked(int button);
    void OnDragStart(platform::Vector2 pointer, int button);
    void OnDrag(platform::Vector2 pointer, int button);
    void OnDragEnd(platform::Vector2 pointer, int button);
};

// All panels of the editor in one place (the scene owns it).
struct MapToolPanels {
    AskUI askUI;
    TrapLayerUI trapLayerUI;
    FishLayerUI fishLayerUI;
    MapInfoUI mapInfoUI;
    MapListUI mapListUI;
    MapObjTrapListUI trapListUI;
    MapObjInfoUI objInfoUI;
    MapIssuesUI issuesUI;
    MapToolUI root;

    MapToolPanels() {
        mapListUI.infoUI = &mapInfoUI;
        objInfoUI.mapObjTrapListUI = &trapListUI;
        root.trapLayerUI = &trapLayerUI;
        root.fishLayerUI = &fishLayerUI;
        root.infoUI = &objInfoUI;
    }
};

}  // namespace Mewlark::MapTool
