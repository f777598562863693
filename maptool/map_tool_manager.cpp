// Index of this file:
// [SECTION] start-up and selection state
// [SECTION] mode, cursor and document
// [SECTION] pointer: placing, picking, boxes
// [SECTION] edits of the selection
// [SECTION] edits of maps and layers
// [SECTION] undo

#include "maptool/map_tool_manager.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "maptool/fish_obj_map_tool.h"
#include "maptool/map_creator_map_tool.h"
#include "maptool/map_tool_ui.h"
#include "maptool/tile_obj_map_tool.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "tools/maplist/same_read_writer.h"
#include "world/mapdata/legacy_map_text.h"
#include "world/mapdata/map_list_data_extensions.h"

namespace Mewlark::MapTool {
using platform::Vector2;
using platform::Vector3;
using ActionType = DoUndoSystem::ActionType;

// What an undoable step restores: one map (absent when the map did not
// exist) or the whole document, with the choice of map, layers, kind and
// selection that went with it.
struct MapToolManager::Snapshot {
    bool whole = false;
    int mapId = -1;
    std::optional<MapData> map;
    std::optional<MapListData> doc;  // only while the step is recorded
    // A whole-document step keeps only the maps it changed: id -> the map, or none when absent.
    std::map<int, std::optional<MapData>> maps;
    int selMap = -1, selTrap = -1, selFish = -1;
    ObjType objType = ObjType::Tile;
    // Record indices, not object pointers: the scene objects are rebuilt when a step is applied,
    // while an index still finds the same record in the restored list.
    std::vector<int> selection;
    unsigned long long tag = 0;  // the document's StateTag in this state
};

// ------------------------------------------------------------------------
// [SECTION] start-up and selection state

MapToolManager* MapToolManager::GetInstance() {
    // Looks for a live controller among the engine's objects before making one, so a call that
    // comes before Awake has set `instance` does not create a second.
    if (instance) return instance;
    for (platform::GameObject* g : platform::Engine::Get().objects())
        if (auto* m = g->GetComponent<MapToolManager>()) return m;
    platform::GameObject* go = platform::GameObject::Create("MapToolManager");
    return go->AddComponent<MapToolManager>();
}

void MapToolManager::Awake() {
    instance = this;
    IsMapTool = true;
    // Steps hold copies of the maps they changed: a bounded history keeps memory bounded.
    DoUndoSystem::maxDepth = kMaxUndoSteps;
    // An id of -1 is passed over, so code that selects no map has to rebuild the view by itself,
    // as InitMap and DeleteSelectedMap do.
    handles_.push_back(onMapIdSelectChange.Subscribe([this](int id) {
        if (id != -1 && LoadedMapListData) ChangeMap();
    }));
    // While `applying_` is set, the caller does one rebuild of its own after the events. Without
    // this test each index assignment in ChangeMap would rebuild the scene again.
    handles_.push_back(onTrapLayerIndexSelectChange.Subscribe([this](int) {
        if (applying_) return;
        CreateMap();
        if (mapToolUI) mapToolUI->InitUI();
    }));
    handles_.push_back(onFishLayerIndexSelectChange.Subscribe([this](int) {
        if (applying_) return;
        CreateFishLayer();
    }));
    // The pointer form of any_cast gives null when a step holds another type, so such steps are
    // ignored. Undo applies the state before the edit, redo the state after it.
    undoHandle_ = DoUndoSystem::onUndo.Subscribe([this](const DoUndoSystem::ActionPtr& a) {
        auto* s = std::any_cast<std::shared_ptr<Snapshot>>(&a->beforeValue);
        if (s && *s) ApplySnapshot(**s);
    });
    redoHandle_ = DoUndoSystem::onRedo.Subscribe([this](const DoUndoSystem::ActionPtr& a) {
        auto* s = std::any_cast<std::shared_ptr<Snapshot>>(&a->afterValue);
        if (s && *s) ApplySnapshot(**s);
    });
}

void MapToolManager::OnDestroy() {
    handles_.clear();  // the events are members: they go with the controller
    // These events do not belong to this object and their handlers capture `this`, so they must be
    // unsubscribed here. The stack goes too: its snapshots make sense only for the document held
    // by this controller.
    DoUndoSystem::onUndo.Unsubscribe(undoHandle_);
    DoUndoSystem::onRedo.Unsubscribe(redoHandle_);
    DoUndoSystem::ClearStack();
    if (instance == this) instance = nullptr;
}

void MapToolManager::Update() {
    if (controlType == ControlType::Deploy) DeployUpdate();
}

// The id is stored before the event is raised, because ChangeMap reads it back through
// SelectedMap. The event fires even when the id is the same; InitMap relies on that after a load
// whose first map has the id already selected.
void MapToolManager::SetNowSelectedMapId(int id) {
    nowSelectedMapId_ = id;
    onMapIdSelectChange.Invoke(id);
}

void MapToolManager::SetNowSelectedTrapLayerIndex(int index) {
    nowSelectedTrapLayerIndex_ = index;
    onTrapLayerIndexSelectChange.Invoke(index);
}

void MapToolManager::SetNowSelectedFishLayerIndex(int index) {
    nowSelectedFishLayerIndex_ = index;
    onFishLayerIndexSelectChange.Invoke(index);
}

// Looks the map up anew on each call. The pointer is good only until the map is erased or the
// document replaced, so the edits below call this again inside their lambdas instead of capturing
// the result.
MapData* MapToolManager::SelectedMap() {
    if (!LoadedMapListData || nowSelectedMapId_ == -1) return nullptr;
    auto it = LoadedMapListData->mapDataList.find(nowSelectedMapId_);
    return it == LoadedMapListData->mapDataList.end() ? nullptr : &it->second;
}

// The index is checked against the list on each call, so a stale index, or -1 for none, gives
// null. The pointer goes into a vector: adding or removing a layer may invalidate it.
FishMapData* MapToolManager::SelectedFishLayer() {
    MapData* map = SelectedMap();
    if (!map || nowSelectedFishLayerIndex_ < 0 ||
        nowSelectedFishLayerIndex_ >= static_cast<int>(map->fishMapDataList.size()))
        return nullptr;
    return &map->fishMapDataList[static_cast<size_t>(nowSelectedFishLayerIndex_)];
}

TrapMapData* MapToolManager::SelectedTrapLayer() {
    MapData* map = SelectedMap();
    if (!map || nowSelectedTrapLayerIndex_ < 0 ||
        nowSelectedTrapLayerIndex_ >= static_cast<int>(map->trapMapDataList.size()))
        return nullptr;
    return &map->trapMapDataList[static_cast<size_t>(nowSelectedTrapLayerIndex_)];
}

// Returns the layer's id, not its position in the list. The two part when a middle layer is
// deleted, and tiles key their trap flags by the id.
int MapToolManager::GetNowTrapLayerId() {
    TrapMapData* layer = SelectedTrapLayer();
    return layer ? layer->id : -1;
}

// ------------------------------------------------------------------------
// [SECTION] mode, cursor and document

void MapToolManager::ChangeControlType(ControlType type) {
    controlType = type;
    onControlTypeChange.Invoke(type);
    // Tiles handed out this frame have not subscribed yet: the continue markers follow the mode here too.
    if (mapCreator)
        for (TileObj_MapTool* t : mapCreator->ActiveTiles())
            if (t->record) t->Refresh();
    UpdateCursors();
}

void MapToolManager::ChangeObjType(ObjType type) {
    // A selection holds objects of one kind, and its indices are read as tiles or fish according
    // to `objType`; kept over a change, they would point at records of the other kind.
    if (objType != type) ClearSelection();
    objType = type;
    UpdateCursors();
}

void MapToolManager::UpdateCursors() {
    if (tileObj) tileObj->gameObject()->SetActive(controlType == ControlType::Deploy && objType == ObjType::Tile);
    if (fishObj) fishObj->gameObject()->SetActive(controlType == ControlType::Deploy && objType == ObjType::Fish);
    if (controlType == ControlType::Deploy) DeployUpdate();
}

bool MapToolManager::RayToPlane(Vector2 screen, Vector3* hit) const {
    if (!mainCamera) return false;
    platform::Ray ray = mainCamera->ScreenPointToRay(screen);
    // The point sought satisfies origin.y + t * direction.y = planeHeight. A ray almost parallel
    // to the plane would divide by nearly zero, and a negative t lies behind the ray's start; both
    // give false and leave `hit` alone. From height 12 with direction.y -0.5 to a plane at 2, t is
    // 20.
    if (std::fabs(ray.direction.y) < 1e-6f) return false;
    float t = (planeHeight - ray.origin.y) / ray.direction.y;
    if (t < 0) return false;
    *hit = ray.GetPoint(t);
    return true;
}

void MapToolManager::DeployUpdate() {
    Vector3 hit;
    if (!RayToPlane(pointerPosition, &hit)) return;
    // Nearest integers, halves to the even one (the default rounding mode).
    int x = static_cast<int>(std::nearbyint(hit.x));
    int z = static_cast<int>(std::nearbyint(hit.z));
    // For tiles this gives the height 1 / 2 + 1 = 1. World x 9.6 rounds to 10, gives cell 5 and is
    // clamped to 4; rows start at 1, so world z 0 lands in row 1.
    int y = 1;
    if (objType == ObjType::Fish) {
        // Fish go in half steps: world x 3.2 rounds to 3 and gives 1.5, and world z 301 gives
        // 150.5, clamped to 150.
        lastFishPosition = {std::clamp(static_cast<float>(x) * 0.5f, -4.f, 4.f), 1.f,
                            std::clamp(static_cast<float>(z) * 0.5f, 0.f, 150.f)};
        if (fishObj) fishObj->SetPositionTemp(lastFishPosition);
    } else {
        // Integer division truncates toward zero: world -1, 0 and 1 are all cell 0.
        lastTilePosition = {std::clamp(x / 2, -4, 4), y / 2 + 1, std::clamp(z / 2, 1, 149)};
        if (tileObj) tileObj->SetPositionTemp(lastTilePosition);
    }
}

void MapToolManager::NewDocument() {
    // Document and history are emptied together, since the old steps would bring back maps of the
    // old document. The layer indices are reset without events, because InitMap below selects map
    // -1 and rebuilds the empty view.
    LoadedMapListData = MapListData{};
    DoUndoSystem::ClearStack();
    ClearSelection();
    nowSelectedTrapLayerIndex_ = nowSelectedFishLayerIndex_ = -1;
    stateTag_ = ++nextTag_;
    InitMap();
    ++revision_;
    onDocumentChanged.Invoke();
}

void MapToolManager::LoadMapListData(const std::string& mapListInfo, std::string* error) {
    // Parses into a local first, so the current document and its history are given up only once
    // the new text has been read. The view is not rebuilt here: InitMap selects the first map,
    // which does that, and raises onDocumentChanged.
    MapDocumentError e;
    std::optional<MapListData> list = MapListData::Load(mapListInfo, &e);
    if (!list) {
        // A document that does not read leaves the one being edited as it is.
        if (error) *error = e.ToString();
        platform::Log::Error("MapToolManager: the document does not read: " + e.ToString());
        return;
    }
    LoadedMapListData = std::move(list);
    DoUndoSystem::ClearStack();
    ClearSelection();
    stateTag_ = ++nextTag_;
    ++revision_;
}

bool MapToolManager::LoadLegacyMapListData(const std::string& mapListStr, const std::string& fishListStr) {
    // Unlike LoadMapListData, this replaces the document before reading. When a line fails, the
    // maps and fish layers read up to it stay loaded, the lowest map id is selected, and the
    // result is false with the reason in MapToolUI::DebugMessage.
    LoadedMapListData = MapListData{};
    DoUndoSystem::ClearStack();
    ClearSelection();
    stateTag_ = ++nextTag_;
    ++revision_;
    bool ok = true;
    // Splits at line feeds and drops one carriage return per line. A text that ends in a line feed
    // yields an empty last entry, and an empty text yields a single empty entry; the loops below
    // skip an empty last line but hand an empty line in the middle to the parser.
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.push_back(line);
            start = end + 1;
        }
        return out;
    };
    std::vector<std::string> mapLines = lines(mapListStr);
    for (size_t i = 0; i < mapLines.size() && ok; ++i) {
        // A trailing line feed leaves an empty last line: that is no map.
        if (mapLines[i].empty() && i + 1 == mapLines.size()) break;
        int mapId = 0;
        std::vector<int> next;
        std::string err;
        std::optional<TileMapData> tiles =
            TileMapDataParser::ParseString(mapLines[i], mapId, next, &err, static_cast<int>(i) + 1);
        if (!tiles) {
            MapToolUI::DebugMessage += "map list: " + err + "\n";
            ok = false;
            break;
        }
        MapData map;
        map.id = mapId;
        map.tileMapData = std::move(*tiles);
        map.nextMapList = next;
        if (!map.tileMapData.tileDataList.empty()) {
            auto [lo, hi] = std::minmax_element(map.tileMapData.tileDataList.begin(), map.tileMapData.tileDataList.end(),
                                                [](const TileData& a, const TileData& b) {
                                                    return a.posVec3.z < b.posVec3.z;
                                                });
            // The distance from the nearest to the farthest tile: tiles at z 1 to 149 give 148,
            // and a lone tile gives 0. A map with no tiles keeps the length a new MapData has.
            map.mapLength = hi->posVec3.z - lo->posVec3.z;
        }
        // emplace leaves an existing map alone, so the first of two lines with the same id stays
        // and the import stops at the second.
        if (!LoadedMapListData->mapDataList.emplace(mapId, std::move(map)).second) {
            MapToolUI::DebugMessage += platform::Format("map list: line {0}: map {1} is listed twice\n", i + 1, mapId);
            ok = false;
        }
    }
    // Fish layers attach to maps by id, so they are read only after the whole map list has gone
    // through.
    std::vector<std::string> fishLines = ok ? lines(fishListStr) : std::vector<std::string>{};
    for (size_t i = 0; i < fishLines.size() && ok; ++i) {
        if (fishLines[i].empty() && i + 1 == fishLines.size()) break;
        int target = 0;
        std::string err;
        std::optional<FishMapData> layer =
            FishMapDataParser::ParseString(fishLines[i], target, &err, static_cast<int>(i) + 1);
        if (!layer) {
            MapToolUI::DebugMessage += "fish list: " + err + "\n";
            ok = false;
            break;
        }
        auto it = LoadedMapListData->mapDataList.find(target);
        if (it == LoadedMapListData->mapDataList.end()) {
            MapToolUI::DebugMessage +=
                platform::Format("fish list: line {0}: map {1} is not in the map list\n", i + 1, target);
            ok = false;
            break;
        }
        it->second.fishMapDataList.push_back(std::move(*layer));
    }
    if (!ok) platform::Log::Warning("MapToolManager: legacy import stopped: " + MapToolUI::DebugMessage);
    if (!LoadedMapListData->mapDataList.empty())
        SetNowSelectedMapId(LoadedMapListData->mapDataList.begin()->first);
    else
        SetNowSelectedMapId(-1);
    onDocumentChanged.Invoke();
    return ok;
}

void MapToolManager::InitMap() {
    // Brings selection and view in line with a document just loaded or created. The event handler
    // skips id -1, so the empty case resets the indices and clears both views by hand; otherwise
    // selecting the first map makes ChangeMap do the work.
    if (!LoadedMapListData) return;
    if (LoadedMapListData->mapDataList.empty()) {
        nowSelectedTrapLayerIndex_ = nowSelectedFishLayerIndex_ = -1;
        SetNowSelectedMapId(-1);
        CreateMap();
        CreateFishLayer();
        if (mapToolUI) mapToolUI->InitUI();
    } else {
        SetNowSelectedMapId(LoadedMapListData->mapDataList.begin()->first);
    }
    onDocumentChanged.Invoke();
}

std::string MapToolManager::GetSaveTextMapListData() const {
    if (!LoadedMapListData) return {};
    return WriteForSameRead(*LoadedMapListData);
}

void MapToolManager::ChangeMap() {
    MapData* map = SelectedMap();
    ClearSelection();
    applying_ = true;  // one rebuild below, not one per assignment
    SetNowSelectedFishLayerIndex(map && !map->fishMapDataList.empty() ? 0 : -1);
    SetNowSelectedTrapLayerIndex(map && !map->trapMapDataList.empty() ? 0 : -1);
    applying_ = false;
    CreateMap();
    CreateFishLayer();
    if (mapToolUI) mapToolUI->InitUI();
}

void MapToolManager::CreateMap() {
    if (!mapCreator) return;
    // The tile objects are set up anew below, so the selection is saved as record indices, the
    // pointers are dropped, and the same records are picked again among the new objects. Selected
    // fish are left alone, as only tiles change here.
    std::vector<int> keep = objType == ObjType::Tile ? SelectedRecordIndices() : std::vector<int>{};
    if (objType == ObjType::Tile) beforeSelection.clear();
    mapCreator->MapInit();
    if (MapData* map = SelectedMap()) mapCreator->CreateMap(map, true);
    if (!keep.empty()) SelectRecords(keep);
}

void MapToolManager::CreateFishLayer() {
    if (!mapCreator) return;
    // Mirrors CreateMap for the fish objects. With no fish layer selected, nothing is created
    // after FishInit.
    std::vector<int> keep = objType == ObjType::Fish ? SelectedRecordIndices() : std::vector<int>{};
    if (objType == ObjType::Fish) beforeSelection.clear();
    mapCreator->FishInit();
    if (FishMapData* layer = SelectedFishLayer()) mapCreator->CreateFishMap(layer);
    if (!keep.empty()) SelectRecords(keep);
}

void MapToolManager::OpenMapListUI() {
    if (mapListUI) mapListUI->Open();
}

AskUI* MapToolManager::OpenAskUI() {
    if (askUI) askUI->shown = true;
    return askUI;
}

// ------------------------------------------------------------------------
// [SECTION] pointer: placing, picking, boxes

void MapToolManager::OnClicked() {
    if (!LoadedMapListData) return;
    if (controlType == ControlType::Save) {
        auto* tile = dynamic_cast<TileObj_MapTool*>(GetSelectObj(pointerPosition));
        if (!tile || !tile->record) return;
        int index = tile->recordIndex;
        // The edit goes by record index, not by the object's pointer, and refreshes the objects
        // showing that record. A second click takes the flag back, as a step of its own.
        RecordEdit(ActionType::ContinueTile, false, [this, index] {
            MapData* map = SelectedMap();
            if (!map || index >= static_cast<int>(map->tileMapData.tileDataList.size())) return;
            TileData& t = map->tileMapData.tileDataList[static_cast<size_t>(index)];
            t.isContinueTile = !t.isContinueTile;
            for (TileObj_MapTool* o : mapCreator->ActiveTiles())
                if (o->recordIndex == index) o->Refresh();
        });
        return;
    }
    if (controlType == ControlType::Deploy) {
        DeployUpdate();
        MapData* map = SelectedMap();
        if (!map) return;
        if (objType == ObjType::Fish) {
            FishMapData* layer = SelectedFishLayer();
            if (!layer) return;
            // Positions are floats, so closeness stands for equality; cursor positions lie at
            // least 0.5 apart, far more than 0.01. A spot already taken records nothing, so
            // dragging over it does not stack fish.
            for (const FishData& f : layer->fishDataList)
                if ((f.posVec3 - lastFishPosition).magnitude() < 0.01f) return;
            // Placements that share a nonzero `paintStroke` in a row fall into one undo step; with
            // 0 each is a step of its own.
            RecordEdit(ActionType::PlaceFish, false, [this] {
                FishMapData* l = SelectedFishLayer();
                FishData f;
                f.posVec3 = lastFishPosition;
                l->fishDataList.push_back(f);
                // push_back may move the whole list in memory, so the objects on screen must be
                // pointed at their records again before the new one is added.
                mapCreator->RebindFish(l->fishDataList);
                int index = static_cast<int>(l->fishDataList.size()) - 1;
                mapCreator->AddFish(&l->fishDataList.back(), index);
            }, paintStroke);
        } else {
            // Height is left out: a tile moved up still blocks placing another at the same x and
            // z.
            for (const TileData& t : map->tileMapData.tileDataList)
                if (t.posVec3.x == lastTilePosition.x && t.posVec3.z == lastTilePosition.z) return;
            RecordEdit(ActionType::PlaceTile, false, [this] {
                MapData* m = SelectedMap();
                TileData t;
                t.posVec3 = lastTilePosition;
                t.tileType = TileType::Normal;
                auto& list = m->tileMapData.tileDataList;
                list.push_back(t);
                mapCreator->RebindTiles(list);
                mapCreator->AddTile(&list.back(), static_cast<int>(list.size()) - 1);
            }, paintStroke);
        }
        return;
    }
    selectStart = pointerPosition;
    SelectUpdate(true);
}

void MapToolManager::SelectUpdate(bool isClick) {
    // The old objects are unmarked before the list is replaced, since afterwards nothing here
    // remembers which ones were marked. A click that hits nothing therefore clears the selection.
    for (IMapToolObj* o : beforeSelection) o->OnSelection(false);
    std::vector<IMapToolObj*> picked;
    if (isClick) {
        if (IMapToolObj* o = GetSelectObj(selectStart)) picked.push_back(o);
    } else {
        picked = GetSelectObj(selectStart, selectEnd);
    }
    beforeSelection = std::move(picked);
    ShowSelection();
}

void MapToolManager::ShowSelection() {
    for (IMapToolObj* o : beforeSelection) o->OnSelection(true);
    if (mapToolUI) mapToolUI->SetSelectedObjList(beforeSelection);
}

IMapToolObj* MapToolManager::GetSelectObj(Vector2 screenPoint) {
    if (!mainCamera || !mapCreator) return nullptr;
    std::vector<IMapToolObj*> hits =
        mapCreator->RaycastAll(mainCamera->ScreenPointToRay(screenPoint), static_cast<int>(objType));
    return hits.empty() ? nullptr : hits.front();
}

std::vector<IMapToolObj*> MapToolManager::GetSelectObj(Vector2 start, Vector2 end) {
    if (!mainCamera || !mapCreator) return {};
    // Viewport coordinates serve for x and y and the clip distances for depth, so `bounds` makes
    // sense only together with this camera. Taking min and max lets the drag run in any direction:
    // from (0.7, 0.2) to (0.3, 0.6) gives x 0.3 to 0.7 and y 0.2 to 0.6.
    Vector3 a = mainCamera->ScreenToViewportPoint({start.x, start.y, 0});
    Vector3 b = mainCamera->ScreenToViewportPoint({end.x, end.y, 0});
    bounds = platform::Bounds::FromMinMax({std::min(a.x, b.x), std::min(a.y, b.y), mainCamera->nearClipPlane},
                                          {std::max(a.x, b.x), std::max(a.y, b.y), mainCamera->farClipPlane});
    return mapCreator->GetObjListInArea(bounds, *mainCamera, static_cast<int>(objType));
}

std::vector<int> MapToolManager::SelectedRecordIndices() const {
    // Ascending order matters: DeleteSelection erases from the back of this list, and SelectionKey
    // mixes the numbers in this order, so its key does not depend on the order of picking.
    std::vector<int> out;
    for (IMapToolObj* o : beforeSelection) out.push_back(o->RecordIndex());
    std::sort(out.begin(), out.end());
    return out;
}

void MapToolManager::SelectRecords(const std::vector<int>& recordIndices) {
    for (IMapToolObj* o : beforeSelection) o->OnSelection(false);
    beforeSelection.clear();
    if (mapCreator) {
        // Sorted for the binary search, so callers may pass any order. An index with no active
        // object drops out silently, and the selection may come back smaller.
        std::vector<int> sorted = recordIndices;
        std::sort(sorted.begin(), sorted.end());
        auto wanted = [&](int i) { return std::binary_search(sorted.begin(), sorted.end(), i); };
        if (objType == ObjType::Tile) {
            for (TileObj_MapTool* t : mapCreator->ActiveTiles())
                if (wanted(t->recordIndex)) beforeSelection.push_back(t);
        } else {
            for (FishObj_MapTool* f : mapCreator->ActiveFish())
                if (wanted(f->recordIndex)) beforeSelection.push_back(f);
        }
        std::sort(beforeSelection.begin(), beforeSelection.end(),
                  [](IMapToolObj* a, IMapToolObj* b) { return a->RecordIndex() < b->RecordIndex(); });
    }
    ShowSelection();
}

void MapToolManager::ClearSelection() {
    for (IMapToolObj* o : beforeSelection) o->OnSelection(false);
    beforeSelection.clear();
    if (mapToolUI) mapToolUI->SetSelectedObjList(beforeSelection);
}

// ------------------------------------------------------------------------
// [SECTION] edits of the selection

unsigned long long MapToolManager::SelectionKey(int axis) const {
    // Same map, kind, axis and records: one run of nudges.
    unsigned long long h = 1469598103934665603ull;
    auto mix = [&h](long long v) {
        h ^= static_cast<unsigned long long>(v);
        h *= 1099511628211ull;
    };
    mix(nowSelectedMapId_);
    mix(nowSelectedFishLayerIndex_);
    mix(static_cast<int>(objType));
    mix(axis);
    for (int i : SelectedRecordIndices()) mix(i);
    // RecordEdit reads 0 as "do not merge", so the lowest bit is set to keep the key from ever
    // being 0.
    return h | 1;
}

void MapToolManager::OnSelectObjsInfoChanged_Pos(int calcType, int posType) {
    if (posType < 0 || posType > 2 || beforeSelection.empty()) return;
    // Any `calcType` other than 0 subtracts. The step sizes match the positions DeployUpdate
    // gives: whole cells for tiles, halves for fish.
    float step = (calcType == 0 ? 1.f : -1.f) * (objType == ObjType::Tile ? 1.f : 0.5f);
    // Capturing by reference works because RecordEdit runs the edit before it returns and does not
    // keep it.
    RecordEdit(objType == ObjType::Tile ? ActionType::MoveTile : ActionType::MoveFish, false, [&] {
        for (IMapToolObj* o : beforeSelection) {
            Vector3 p = o->GetPosData();
            if (posType == 0) p.x += step;
            if (posType == 1) p.y += step;
            if (posType == 2) p.z += step;
            o->Reposition(p);
        }
    }, SelectionKey(-1));  // any axis: one run of nudges of this selection
    if (mapToolUI) mapToolUI->SetSelectedObjList(beforeSelection);
}

void MapToolManager::SetSelectionAxis(int posType, float value) {
    if (posType < 0 || posType > 2 || beforeSelection.empty() || !std::isfinite(value)) return;
    if (objType == ObjType::Tile) value = std::nearbyint(value);  // tiles stand on whole cells
    // Without a merge key each call is an undo step of its own, and a value that all selected
    // objects already have records nothing.
    RecordEdit(objType == ObjType::Tile ? ActionType::MoveTile : ActionType::MoveFish, false, [&] {
        for (IMapToolObj* o : beforeSelection) {
            Vector3 p = o->GetPosData();
            (posType == 0 ? p.x : posType == 1 ? p.y : p.z) = value;
            o->Reposition(p);
        }
    });
    if (mapToolUI) mapToolUI->SetSelectedObjList(beforeSelection);
}

void MapToolManager::OnSelectObjsInfoChanged_Type(int type) {
    if (objType != ObjType::Tile || type < 0 || type > 3) return;
    RecordEdit(ActionType::RetypeTile, false, [&] {
        for (IMapToolObj* o : beforeSelection)
            if (auto* t = dynamic_cast<TileObj_MapTool*>(o)) t->SetTileTypeTemp(static_cast<TileType>(type));
    });
    if (mapToolUI) mapToolUI->SetSelectedObjList(beforeSelection);
}

void MapToolManager::OnSelectDelete() {
    if (beforeSelection.empty()) return;
    // With a dialog the deletion waits for the answer, so DeleteSelection reads the selection when
    // it runs; by then it may have changed or emptied.
    if (AskUI* ask = OpenAskUI()) {
        ask->Open("선택된 오브젝트들을 삭제할까요?", "Yes", [this] { DeleteSelection(); }, "No", nullptr);
    } else {
        DeleteSelection();
    }
}

void MapToolManager::DeleteSelection() {
    std::vector<int> indices = SelectedRecordIndices();
    if (indices.empty()) return;
    bool fish = objType == ObjType::Fish;
    // The selection goes with the objects it names.
    ClearSelection();
    RecordEdit(fish ? ActionType::DeleteFish : ActionType::DeleteTile, false, [&] {
        if (fish) {
            FishMapData* layer = SelectedFishLayer();
            if (!layer) return;
            // Highest index first: erasing record 2 shifts record 5 to 4, so going upward would
            // delete the wrong one. The range test passes over indices that do not fit the list.
            for (auto it = indices.rbegin(); it != indices.rend(); ++it)
                if (*it >= 0 && *it < static_cast<int>(layer->fishDataList.size()))
                    layer->fishDataList.erase(layer->fishDataList.begin() + *it);
        } else {
            MapData* map = SelectedMap();
            if (!map) return;
            auto& list = map->tileMapData.tileDataList;
            for (auto it = indices.rbegin(); it != indices.rend(); ++it)
                if (*it >= 0 && *it < static_cast<int>(list.size())) list.erase(list.begin() + *it);
        }
    });
    // Until this rebuild the objects still stand for the old list. RecordEdit refreshes the UI
    // before it, which is why the selection was emptied beforehand.
    if (fish) CreateFishLayer(); else CreateMap();
}

void MapToolManager::SetTrapKindOnSelection(TrapFlag flag) {
    if (mapToolUI && mapToolUI->infoUI && mapToolUI->infoUI->mapObjTrapListUI) {
        MapObjTrapListUI* trap = mapToolUI->infoUI->mapObjTrapListUI;
        for (size_t i = 0; i < trap->slotList.size(); ++i)
            if (trap->slotList[i].flag == flag) trap->OnSlotClicked(static_cast<int>(i));
    }
}

// ------------------------------------------------------------------------
// [SECTION] edits of maps and layers

bool MapToolManager::AddMap() {
    if (!LoadedMapListData) return false;
    // Recorded as a whole-document step, because a snapshot of the selected map alone could not
    // show that another map was added.
    return RecordEdit(ActionType::AddMap, true, [this] {
        auto& maps = LoadedMapListData->mapDataList;
        // The first map of an empty document is the base map 1.
        int id = maps.empty() ? 1 : maps.rbegin()->first + 1;
        MapData m;
        m.id = id;
        m.trapMapDataList.push_back(TrapMapData{0, 1});
        m.fishMapDataList.push_back(FishMapData{0, 1, {}});
        m.nextMapList = {0};
        maps.emplace(id, std::move(m));
        // Only the first map is selected at once; later ones are added without moving the
        // selection. Their ids follow the highest one, so gaps stay open: after 1, 2 and 7 comes
        // 8.
        if (maps.size() == 1) SetNowSelectedMapId(id);
    });
}

bool MapToolManager::CloneSelectedMap() {
    MapData* map = SelectedMap();
    if (!map) return false;
    return RecordEdit(ActionType::CloneMap, true, [this] {
        int id = LoadedMapListData->mapDataList.rbegin()->first + 1;
        MapData copy = *SelectedMap();
        if (MapListDataExtensions::Clone(*LoadedMapListData, copy, id)) SetNowSelectedMapId(id);
    });
}

bool MapToolManager::DeleteSelectedMap() {
    if (!SelectedMap()) return false;
    return RecordEdit(ActionType::DeleteMap, true, [this] {
        LoadedMapListData->mapDataList.erase(nowSelectedMapId_);
        ClearSelection();
        // The selected id has just been erased, so a new choice must follow: the lowest remaining
        // map, or -1 with the rebuild done by hand, because the event handler skips -1.
        if (LoadedMapListData->mapDataList.empty()) {
            nowSelectedTrapLayerIndex_ = nowSelectedFishLayerIndex_ = -1;
            SetNowSelectedMapId(-1);
            CreateMap();
            CreateFishLayer();
            if (mapToolUI) mapToolUI->InitUI();
        } else {
            SetNowSelectedMapId(LoadedMapListData->mapDataList.begin()->first);
        }
    });
}

bool MapToolManager::RenumberSelectedMap(int direction) {
    MapData* map = SelectedMap();
    if (!map) return false;
    auto& maps = LoadedMapListData->mapDataList;
    int id = map->id;
    int found = -1;
    // Looks for the nearest free number in the given direction, within 1 to 500, jumping over
    // taken ones: map 5 going down past a taken 4 lands on 3. Map 1 cannot go down nor map 500 up;
    // `found` stays -1 and nothing is recorded.
    if (direction < 0) {
        for (int c = id; c >= 2;) {
            --c;
            if (!maps.count(c)) { found = c; break; }
            if (c < 2) break;
        }
    } else {
        for (int c = id; c < 500;) {
            ++c;
            if (!maps.count(c)) { found = c; break; }
        }
    }
    if (found < 1 || found > 500) return false;
    return RecordEdit(ActionType::RenumberMap, true, [this, found] {
        auto& ms = LoadedMapListData->mapDataList;
        // The key and the record's own id must agree, so the map is taken out, renumbered and put
        // back under the new key. Selecting it last makes ChangeMap build the view from the moved
        // record.
        MapData m = std::move(ms.at(nowSelectedMapId_));
        ms.erase(nowSelectedMapId_);
        m.id = found;
        ms.emplace(found, std::move(m));
        SetNowSelectedMapId(found);
    });
}

bool MapToolManager::SetNextMap(int position, int value) {
    MapData* map = SelectedMap();
    if (!map || position < 0 || position >= static_cast<int>(map->nextMapList.size())) return false;
    return RecordEdit(ActionType::NextMaps, false,
                      [this, position, value] { SelectedMap()->nextMapList[static_cast<size_t>(position)] = value; });
}

bool MapToolManager::AddNextMap() {
    if (!SelectedMap()) return false;
    return RecordEdit(ActionType::NextMaps, false, [this] { SelectedMap()->nextMapList.push_back(0); });
}

bool MapToolManager::DeleteNextMap(int position) {
    MapData* map = SelectedMap();
    // The last entry stays: a map always names its follower.
    if (!map || map->nextMapList.size() <= 1 || position < 0 ||
        position >= static_cast<int>(map->nextMapList.size()))
        return false;
    return RecordEdit(ActionType::NextMaps, false, [this, position] {
        auto& l = SelectedMap()->nextMapList;
        l.erase(l.begin() + position);
    });
}

bool MapToolManager::AddTrapLayer() {
    if (!SelectedMap()) return false;
    return RecordEdit(ActionType::TrapLayer, false, [this] {
        auto& layers = SelectedMap()->trapMapDataList;
        // One above the highest id, not the count, since ids keep their gaps after a deletion: 0,
        // 1 and 3 give 4.
        int id = 0;
        if (!layers.empty())
            id = std::max_element(layers.begin(), layers.end(), [](auto& a, auto& b) { return a.id < b.id; })->id + 1;
        layers.push_back(TrapMapData{id, 1});
        if (nowSelectedTrapLayerIndex_ == -1) SetNowSelectedTrapLayerIndex(0);
    });
}

bool MapToolManager::DeleteSelectedTrapLayer() {
    MapData* map = SelectedMap();
    // Index 0 is refused along with -1, so the first trap layer cannot be deleted.
    if (!map || nowSelectedTrapLayerIndex_ <= 0 || !SelectedTrapLayer()) return false;
    return RecordEdit(ActionType::TrapLayer, false, [this] {
        MapData* m = SelectedMap();
        // Read before the erase, after which the same index names the next layer or none. The
        // tiles must lose their entries for this id, because AddTrapLayer may give it out again
        // and the new layer would take over the old flags.
        int id = SelectedTrapLayer()->id;
        m->trapMapDataList.erase(m->trapMapDataList.begin() + nowSelectedTrapLayerIndex_);
        for (TileData& t : m->tileMapData.tileDataList) t.trapFlag.erase(id);
        SetNowSelectedTrapLayerIndex(static_cast<int>(m->trapMapDataList.size()) - 1);
    });
}

bool MapToolManager::AddFishLayer() {
    if (!SelectedMap()) return false;
    return RecordEdit(ActionType::FishLayer, false, [this] {
        auto& layers = SelectedMap()->fishMapDataList;
        layers.push_back(FishMapData{static_cast<int>(layers.size()), 1, {}});
        if (nowSelectedFishLayerIndex_ == -1) SetNowSelectedFishLayerIndex(0);
    });
}

bool MapToolManager::CloneSelectedFishLayer() {
    if (!SelectedFishLayer()) return false;
    return RecordEdit(ActionType::FishLayer, false, [this] {
        MapData* m = SelectedMap();
        // Copied by value first: if Clone adds to the vector the selected layer lives in, a
        // reference to that layer could dangle.
        FishMapData copy = *SelectedFishLayer();
        MapDataExtensions::Clone(*m, copy, static_cast<int>(m->fishMapDataList.size()));
    });
}

bool MapToolManager::DeleteSelectedFishLayer() {
    if (!SelectedFishLayer()) return false;
    return RecordEdit(ActionType::FishLayer, false, [this] {
        MapData* m = SelectedMap();
        m->fishMapDataList.erase(m->fishMapDataList.begin() + nowSelectedFishLayerIndex_);
        // AddFishLayer numbers a new layer by the list's size, so the numbers are closed up after
        // an erase: 0, 2, 3 become 0, 1, 2. Without this a number could occur twice.
        for (size_t i = 0; i < m->fishMapDataList.size(); ++i) m->fishMapDataList[i].index = static_cast<int>(i);
        ClearSelection();
        SetNowSelectedFishLayerIndex(static_cast<int>(m->fishMapDataList.size()) - 1);
    });
}

bool MapToolManager::ChangeTrapLayerWeight(int delta) {
    if (!SelectedTrapLayer()) return false;
    // Repeated changes of one layer's weight merge into one step. The 100, like the 200 for fish
    // layers, goes in the axis place and keeps the key apart from the -1 of nudges.
    return RecordEdit(ActionType::TrapLayer, false, [this, delta] { SelectedTrapLayer()->genProbability += delta; },
                      SelectionKey(100 + nowSelectedTrapLayerIndex_));
}

bool MapToolManager::ChangeFishLayerWeight(int delta) {
    if (!SelectedFishLayer()) return false;
    return RecordEdit(ActionType::FishLayer, false, [this, delta] { SelectedFishLayer()->genProbability += delta; },
                      SelectionKey(200 + nowSelectedFishLayerIndex_));
}

// ------------------------------------------------------------------------
// [SECTION] undo

MapToolManager::Snapshot MapToolManager::Take(bool wholeDocument) const {
    Snapshot s;
    s.whole = wholeDocument;
    s.mapId = nowSelectedMapId_;
    // Copies only what the scope needs. A map-scoped snapshot with no selected map leaves `map`
    // empty, which ApplySnapshot takes as "erase this id".
    if (wholeDocument) {
        s.doc = LoadedMapListData;
    } else if (LoadedMapListData) {
        auto it = LoadedMapListData->mapDataList.find(nowSelectedMapId_);
        if (it != LoadedMapListData->mapDataList.end()) s.map = it->second;
    }
    s.selMap = nowSelectedMapId_;
    s.selTrap = nowSelectedTrapLayerIndex_;
    s.selFish = nowSelectedFishLayerIndex_;
    s.objType = objType;
    s.selection = SelectedRecordIndices();
    s.tag = stateTag_;
    return s;
}

bool MapToolManager::RecordEdit(ActionType type, bool wholeDocument, const std::function<void()>& edit,
                                unsigned long long mergeKey) {
    if (!LoadedMapListData) return false;
    // The edit runs between two snapshots and only their difference makes a step, so edits need
    // not report whether they did anything. An edit must leave a document loaded, as the
    // whole-document comparison dereferences both copies.
    auto before = std::make_shared<Snapshot>(Take(wholeDocument));
    edit();
    auto after = std::make_shared<Snapshot>(Take(wholeDocument));
    // A map-scoped step keeps to the map it began on (the edit does not change the choice of map).
    after->mapId = before->mapId;
    if (!wholeDocument && LoadedMapListData) {
        auto it = LoadedMapListData->mapDataList.find(before->mapId);
        after->map = it == LoadedMapListData->mapDataList.end() ? std::nullopt : std::optional<MapData>(it->second);
    }
    bool changed = false;
    if (wholeDocument) {
        // Keep the maps that differ, not two copies of the whole document per step.
        const auto& a = before->doc->mapDataList;
        const auto& b = after->doc->mapDataList;
        // This loop finds changed and deleted maps, the next one added maps. Renumbering 3 to 5
        // leaves map 3 and "no 5" in `before`, "no 3" and map 5 in `after`, so both sides list the
        // same ids and undo and redo mirror each other.
        for (const auto& [id, m] : a) {
            auto it = b.find(id);
            if (it == b.end() || it->second != m) {
                before->maps[id] = m;
                after->maps[id] = it == b.end() ? std::nullopt : std::optional<MapData>(it->second);
            }
        }
        for (const auto& [id, m] : b)
            if (!a.count(id)) {
                before->maps[id] = std::nullopt;
                after->maps[id] = m;
            }
        changed = !before->maps.empty();
        before->doc.reset();
        after->doc.reset();
    } else {
        changed = before->map != after->map;
    }
    if (!changed) return false;
    ++revision_;
    // Each recorded change takes a tag not used before. `after` was taken while the old tag still
    // stood, so the new one is written into it; `before` keeps the old tag for undo to restore.
    stateTag_ = ++nextTag_;
    after->tag = stateTag_;
    DoUndoSystem::ActionPtr top = DoUndoSystem::Top();
    // Merging replaces only the end state of the newest step, so its start stays where the run
    // began: three nudges of +1 from x 2 leave one step from 2 to 5, and one undo returns to 2.
    if (mergeKey != 0 && top && top->mergeKey == mergeKey && top->actionType == type) {
        top->afterValue = after;
    } else {
        auto a = std::make_shared<DoUndoSystem::Action>();
        a->actionTargetType = wholeDocument ? DoUndoSystem::ActionTargetType::Multi
                                            : DoUndoSystem::ActionTargetType::Single;
        a->actionType = type;
        a->target = before->mapId;
        a->beforeValue = before;
        a->afterValue = after;
        a->mergeKey = mergeKey;
        DoUndoSystem::AddStack(a);
    }
    AfterDocumentChange();
    return true;
}

void MapToolManager::AfterDocumentChange() {
    // Only panels already on show are opened again, so an edit does not bring up a hidden one.
    if (mapListUI && mapListUI->shown) mapListUI->Open();
    if (mapListUI && mapListUI->infoUI && mapListUI->infoUI->shown && SelectedMap())
        mapListUI->infoUI->Open(nowSelectedMapId_);
    if (mapToolUI) {
        if (mapToolUI->trapLayerUI) mapToolUI->trapLayerUI->Init();
        if (mapToolUI->fishLayerUI) mapToolUI->fishLayerUI->Init();
        mapToolUI->SetSelectedObjList(beforeSelection);
    }
    onDocumentChanged.Invoke();
}

void MapToolManager::ApplySnapshot(const Snapshot& s) {
    if (!LoadedMapListData) return;
    // The selection must be empty before CreateMap and CreateFishLayer run, or they would pick the
    // old indices again among the restored records.
    for (IMapToolObj* o : beforeSelection) o->OnSelection(false);
    beforeSelection.clear();
    if (s.whole) {
        // A map held by the snapshot is put back and an absent one is erased, so undoing an added
        // map removes it. Ids the step did not change are not listed and stay as they are.
        for (const auto& [id, m] : s.maps) {
            if (m) LoadedMapListData->mapDataList[id] = *m;
            else LoadedMapListData->mapDataList.erase(id);
        }
    } else if (s.map) {
        LoadedMapListData->mapDataList[s.mapId] = *s.map;
    } else {
        LoadedMapListData->mapDataList.erase(s.mapId);
    }
    // Assigned directly, because the handler behind SetNowSelectedMapId would run ChangeMap and
    // reset both layer choices to the first.
    nowSelectedMapId_ = s.selMap;
    nowSelectedTrapLayerIndex_ = s.selTrap;
    nowSelectedFishLayerIndex_ = s.selFish;
    objType = s.objType;
    // The tag goes back with the data while `revision_` counts on: after an undo the earlier tag
    // shows the earlier state, and the revision still shows that something changed.
    stateTag_ = s.tag;
    ++revision_;
    applying_ = true;
    onTrapLayerIndexSelectChange.Invoke(nowSelectedTrapLayerIndex_);
    onFishLayerIndexSelectChange.Invoke(nowSelectedFishLayerIndex_);
    applying_ = false;
    CreateMap();
    CreateFishLayer();
    if (mapToolUI) mapToolUI->InitUI();
    UpdateCursors();
    // Comes after the rebuild, since it picks among the new objects, and after `objType` is
    // restored, which decides whether the indices mean tiles or fish.
    SelectRecords(s.selection);
    AfterDocumentChange();
}

}  // namespace Mewlark::MapTool
