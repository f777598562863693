#pragma once
// The map tool's controller: holds the document being edited, the choice of
// map, trap layer and fish layer, the editing mode and the kind of object
// edited; turns pointer input into placing, picking, box selection and edits
// of the selection; has the selected map rebuilt in the world view whenever
// the choice changes; records every edit in DoUndoSystem and applies undo and
// redo; and produces the document's text for saving.
//
// The static flag that world objects read lives in run/ (Mewlark::MapToolManager);
// this controller derives from it, so MapTool::MapToolManager::IsMapTool is
// that same flag.
//
// [SECTION] state and events
// [SECTION] operations for the panels
// [SECTION] undo
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "maptool/do_undo_system.h"
#include "maptool/map_tool_obj.h"
#include "platform/base/math.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/render/mesh.h"
#include "run/map_tool_manager.h"
#include "world/mapdata/map_list_data.h"

namespace platform {
class Camera;
}

namespace Mewlark::MapTool {

class MapCreator_MapTool;
class TileObj_MapTool;
class FishObj_MapTool;
class MapToolUI;
class MapListUI;
class AskUI;

class MapToolManager : public platform::Component, public Mewlark::MapToolManager {
public:
    // [SECTION] state and events
    enum class ControlType { Select = 0, Deploy = 1, Save = 2 };
    enum class ObjType { Tile = 0, Fish = 1 };

    static inline MapToolManager* instance = nullptr;
    static constexpr size_t kMaxUndoSteps = 500;
    // The controller; made on an object named "MapToolManager" when there is none.
    static MapToolManager* GetInstance();

    // Scene references
    platform::Camera* mainCamera = nullptr;
    MapCreator_MapTool* mapCreator = nullptr;
    MapToolUI* mapToolUI = nullptr;
    TileObj_MapTool* tileObj = nullptr;
    FishObj_MapTool* fishObj = nullptr;
    MapListUI* mapListUI = nullptr;
    AskUI* askUI = nullptr;

    std::optional<MapListData> LoadedMapListData;

    ControlType controlType = ControlType::Select;  // set through ChangeControlType
    ObjType objType = ObjType::Tile;
    platform::Vector2 selectStart, selectEnd;
    std::vector<IMapToolObj*> beforeSelection;
    platform::Bounds bounds;
    float planeHeight = 2.f;  // the placement plane: normal up through this world height
    platform::Vector3Int lastTilePosition;
    platform::Vector3 lastFishPosition;
    // Where the pointer is (screen pixels, origin bottom-left); the input layer sets it.
    platform::Vector2 pointerPosition;
    // Non-zero while a drag paints: the cells placed in one stroke are one undoable step.
    unsigned long long paintStroke = 0;

    platform::Event<int> onMapIdSelectChange;
    platform::Event<int> onTrapLayerIndexSelectChange;
    platform::Event<int> onFishLayerIndexSelectChange;
    platform::Event<ControlType> onControlTypeChange;
    // Raised after every change of the document (an edit, an undo, a redo, a load).
    platform::Event<> onDocumentChanged;

    int NowSelectedMapId() const { return nowSelectedMapId_; }
    int NowSelectedTrapLayerIndex() const { return nowSelectedTrapLayerIndex_; }
    int NowSelectedFishLayerIndex() const { return nowSelectedFishLayerIndex_; }
    // Each stores the value, then raises its event (also when unchanged).
    void SetNowSelectedMapId(int id);
    void SetNowSelectedTrapLayerIndex(int index);
    void SetNowSelectedFishLayerIndex(int index);

    MapData* SelectedMap();
    FishMapData* SelectedFishLayer();
    TrapMapData* SelectedTrapLayer();
    int GetNowTrapLayerId();

    // [SECTION] operations for the panels
    void ChangeControlType(ControlType type);
    void ChangeObjType(ObjType type);
    void DeployUpdate();

    void LoadMapListData(const std::string& mapListInfo, std::string* error = nullptr);
    // Imports the legacy text tables; false (and the error in MapToolUI::DebugMessage) on the first bad line.
    bool LoadLegacyMapListData(const std::string& mapListStr, const std::string& fishListStr);
    void NewDocument();
    void InitMap();
    // The document's text: version 3, written so that reading it gives these records back.
    std::string GetSaveTextMapListData() const;

    void ChangeMap();
    void CreateMap();
    void CreateFishLayer();

    void OnClicked();
    void SetSelectStartPos(platform::Vector2 p) { selectStart = p; }
    void SetSelectEndPos(platform::Vector2 p) { selectEnd = p; }
    void SelectUpdate(bool isClick);
    void OnDragEnd() { SelectUpdate(false); }
    IMapToolObj* GetSelectObj(platform::Vector2 screenPoint);
    std::vector<IMapToolObj*> GetSelectObj(platform::Vector2 start, platform::Vector2 end);
    // Selects the objects of the current kind whose records stand at these positions of their list.
    void SelectRecords(const std::vector<int>& recordIndices);
    void ClearSelection();

    void OnSelectObjsInfoChanged_Pos(int calcType, int posType);
    void OnSelectObjsInfoChanged_Type(int type);
    // Puts every selected object at `value` (cells) on one axis (0 x, 1 y, 2 z); tiles take the nearest integer.
    void SetSelectionAxis(int posType, float value);
    // Asks first; on yes, DeleteSelection().
    void OnSelectDelete();
    void DeleteSelection();
    // Sets (or, when every selected trap tile has it, clears) a trap kind on the shown layer.
    void SetTrapKindOnSelection(TrapFlag flag);

    void OpenMapListUI();
    AskUI* OpenAskUI();

    // Edits of maps and layers, each one undoable step (the panels call these).
    bool AddMap();
    bool CloneSelectedMap();
    bool DeleteSelectedMap();
    bool RenumberSelectedMap(int direction);  // -1 or +1
    bool SetNextMap(int position, int value);
    bool AddNextMap();
    bool DeleteNextMap(int position);
    bool AddTrapLayer();
    bool DeleteSelectedTrapLayer();
    bool AddFishLayer();
    bool CloneSelectedFishLayer();
    bool DeleteSelectedFishLayer();
    bool ChangeTrapLayerWeight(int delta);
    bool ChangeFishLayerWeight(int delta);

    // [SECTION] undo
    // Runs `edit` on the document as one undoable step of `type`: the
    // selected map (or, for `wholeDocument`, the whole document) before and
    // after is recorded; nothing is recorded when the edit changed nothing.
    // A step with the same non-zero mergeKey as the last recorded one joins it.
    bool RecordEdit(DoUndoSystem::ActionType type, bool wholeDocument, const std::function<void()>& edit,
                    unsigned long long mergeKey = 0);
    void Undo() { DoUndoSystem::Undo(); }
    void Redo() { DoUndoSystem::Redo(); }
    // Counts of recorded edits (for the title's "unsaved" mark).
    unsigned long long Revision() const { return revision_; }
    // Names the document's state: an edit makes a new one, undo and redo
    // return to the state they restore (so undoing back to what was saved
    // reads as saved).
    unsigned long long StateTag() const { return stateTag_; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Indices (into their lists) of the selected records.
    std::vector<int> SelectedRecordIndices() const;

private:
    struct Snapshot;
    void ApplySnapshot(const Snapshot& s);
    Snapshot Take(bool wholeDocument) const;
    void ShowSelection();
    void AfterDocumentChange();
    void UpdateCursors();
    bool RayToPlane(platform::Vector2 screen, platform::Vector3* hit) const;
    unsigned long long SelectionKey(int axis) const;

    int nowSelectedMapId_ = -1;
    int nowSelectedTrapLayerIndex_ = -1;
    int nowSelectedFishLayerIndex_ = -1;
    unsigned long long revision_ = 0;
    unsigned long long stateTag_ = 0, nextTag_ = 0;
    std::vector<platform::EventHandle> handles_;
    platform::EventHandle undoHandle_ = 0, redoHandle_ = 0;
    bool applying_ = false;
};

}  // namespace Mewlark::MapTool
