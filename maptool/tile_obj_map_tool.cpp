/*
 * Shows one map record as a tile in the editor and writes edits made through the tile back to that
 * record. SetData fills the base tile and sets the continue marker, while InitTileType colours the
 * option cube from the type and the trap flag. After Start, a change of trap layer or control type
 * in the manager leads to Refresh, which runs SetData again from the record. Without a record, the
 * tile works from its own tileData copy.
 */
#include "maptool/tile_obj_map_tool.h"

#include <cmath>

#include "maptool/map_tool_manager.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

namespace Mewlark::MapTool {
using platform::Color;
using platform::Vector3;

// The base class remaps its own pointers, and these three are added here. The record pointer is
// left as it is.
void TileObj_MapTool::RemapReferences(const platform::Remapper& m) {
    TileObj::RemapReferences(m);
    m.Remap(tileOptionCube);
    m.Remap(saveCube);
    m.Remap(selectionObj);
}

void TileObj_MapTool::Init() {
    if (selectionObj) selectionObj->SetActive(false);
}

void TileObj_MapTool::SetData(const TileData& data, int line, int layerId) {
    TileObj::SetData(data, line, layerId);
    // The marker needs all three: a live manager, its control type at Save, and a record flagged
    // as a continue tile.
    bool show = MapToolManager::instance && MapToolManager::instance->controlType == MapToolManager::ControlType::Save &&
                data.isContinueTile;
    if (saveCube) saveCube->gameObject()->SetActive(show);
}

// Normal hides the cube and clears the stored colour. Other types show it at alpha 0.5, black
// unless a branch below picks a colour.
void TileObj_MapTool::InitTileType(TileType type) {
    if (tileOptionCube) tileOptionCube->gameObject()->SetActive(type != TileType::Normal);
    if (type == TileType::Normal) {
        optionColor_ = Color(0, 0, 0, 0);
        return;
    }
    Color c(0, 0, 0, 0);
    if (type == TileType::Trap) {
        c = Color(1, 0, 0, 1);
        // A trap with no flag for this layer, or with None, turns orange: (1, 0.5, 0) instead of
        // red (1, 0, 0).
        auto it = tileData.trapFlag.find(trapLayerId);
        if (it == tileData.trapFlag.end() || it->second == TrapFlag::None) c = Color(1, 0.5f, 0, 1);
    } else if (type == TileType::DecoTile || type == TileType::DecoTileTop) {
        c = Color(1, 0.92f, 0.016f, 1);
    }
    c.a = 0.5f;
    optionColor_ = c;
    if (!materialPropertyBlock) materialPropertyBlock = std::make_shared<platform::MaterialPropertyBlock>();
    materialPropertyBlock->SetColor(platform::MaterialPropertyBlock::kColor, c);
    if (tileOptionCube) tileOptionCube->SetPropertyBlock(materialPropertyBlock);
}

void TileObj_MapTool::Refresh() {
    int layer = MapToolManager::instance ? MapToolManager::instance->GetNowTrapLayerId() : trapLayerId;
    SetData(record ? *record : tileData, createLine, layer);
}

void TileObj_MapTool::SetPositionTemp(platform::Vector3Int cell) {
    SetPosition({static_cast<float>(cell.x), static_cast<float>(cell.y), static_cast<float>(cell.z)}, 0);
}

void TileObj_MapTool::SetTileTypeTemp(TileType type) {
    // Record and local copy change together, so a later Refresh from the record keeps the new
    // type.
    if (record) record->tileType = type;
    tileData.tileType = type;
    InitTileType(type);
}

void TileObj_MapTool::OnSelection(bool selected) {
    if (selectionObj) selectionObj->SetActive(selected);
}

bool TileObj_MapTool::Selected() const { return selectionObj && selectionObj->activeSelf(); }
bool TileObj_MapTool::OptionShown() const { return tileOptionCube && tileOptionCube->gameObject()->activeSelf(); }
bool TileObj_MapTool::ContinueMarkerShown() const { return saveCube && saveCube->gameObject()->activeSelf(); }

Vector3 TileObj_MapTool::GetPosData() const {
    const TileData& d = record ? *record : tileData;
    return {static_cast<float>(d.posVec3.x), static_cast<float>(d.posVec3.y), static_cast<float>(d.posVec3.z)};
}

void TileObj_MapTool::Reposition(Vector3 pos) {
    // The stored cell is rounded while the object is placed at the unrounded position. With
    // default rounding, halves go to the even number: 2.5 gives 2 and 3.5 gives 4.
    platform::Vector3Int cell{static_cast<int>(std::nearbyint(pos.x)), static_cast<int>(std::nearbyint(pos.y)),
                              static_cast<int>(std::nearbyint(pos.z))};
    if (record) record->posVec3 = cell;
    tileData.posVec3 = cell;
    SetPosition(pos, 0);
}

void TileObj_MapTool::Start() {
    MapToolManager* m = MapToolManager::instance;
    if (!m || subscribed_) return;
    subscribed_ = true;
    // The lambda captures this, so both subscriptions must end before the tile is gone; OnDestroy
    // does that. Inactive tiles and tiles without a record skip the refresh.
    auto refresh = [this] {
        if (record && gameObject()->activeSelf()) Refresh();
    };
    trapHandle_ = m->onTrapLayerIndexSelectChange.Subscribe([refresh](int) { refresh(); });
    modeHandle_ = m->onControlTypeChange.Subscribe([refresh](MapToolManager::ControlType) { refresh(); });
}

void TileObj_MapTool::OnDestroy() {
    MapToolManager* m = MapToolManager::instance;
    if (!m || !subscribed_) return;
    m->onTrapLayerIndexSelectChange.Unsubscribe(trapHandle_);
    m->onControlTypeChange.Unsubscribe(modeHandle_);
}

}  // namespace Mewlark::MapTool
