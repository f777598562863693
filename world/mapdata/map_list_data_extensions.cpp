/*
 * Brings older map records up to the current layout and makes renumbered copies of maps and fish
 * layers. Migration runs downwards from the list through each map to its tiles and fish, computing
 * the newer members from the legacy ones and overwriting what the newer ones held. The steps that
 * depend on the document version come last, because they test tile types computed just before.
 * Copies pass through MapListJson, so they hold what its field tables name.
 */
#include "world/mapdata/map_list_data_extensions.h"

#include <vector>

#include "world/mapdata/map_list_json.h"

namespace Mewlark {

bool MapListDataExtensions::Clone(MapListData& data, const MapData& target, int newId) {
    std::optional<MapData> copy = MapListJson::ReadMapData(MapListJson::WriteMapData(target));
    if (!copy) return false;  // our own output always reads back
    copy->id = newId;
    return data.mapDataList.emplace(newId, std::move(*copy)).second;
}

void MapListDataExtensions::DataSynchronization(MapListData& list, int dataVersion) {
    // The ids are gathered first and the maps looked up afterwards; each id is present, so
    // operator[] inserts nothing.
    std::vector<int> ids;
    ids.reserve(list.mapDataList.size());
    for (const auto& [id, map] : list.mapDataList) ids.push_back(id);
    for (int id : ids) MapDataExtensions::DataSynchronization(list.mapDataList[id], dataVersion);
}

void MapDataExtensions::Clone(MapData& data, const FishMapData& target, int newIdx) {
    std::optional<FishMapData> copy = MapListJson::ReadFishMapData(MapListJson::WriteFishMapData(target));
    if (!copy) return;
    copy->index = newIdx;
    data.fishMapDataList.push_back(std::move(*copy));
}

void MapDataExtensions::DataSynchronization(MapData& map, int dataVersion) {
    // Must precede the trap loop below, which tests the tileType set here.
    TileMapDataExtensions::DataSynchronization(map.tileMapData);
    for (FishMapData& layer : map.fishMapDataList) FishMapDataExtensions::DataSynchronization(layer);
    if (dataVersion <= 2) {
        if (map.trapMapDataList.empty()) map.trapMapDataList.push_back(TrapMapData{0, 1});
        for (TileData& tile : map.tileMapData.tileDataList) {
            // Replaces the flag of layer 0 and leaves other layers of the tile alone.
            if (tile.tileType == TileType::Trap) tile.trapFlag[0] = TrapFlag::All;
        }
    }
}

void TileMapDataExtensions::DataSynchronization(TileMapData& tiles) {
    for (TileData& tile : tiles.tileDataList) TileDataExtensions::DataSynchronization(tile);
}

void TileDataExtensions::DataSynchronization(TileData& tile) {
    // The flat y becomes z: pos (3, 5) with height 2 gives (3, 2, 5).
    tile.posVec3 = platform::Vector3Int{tile.pos.x, tile.height, tile.pos.y};
    tile.tileType = ConvertType(tile.type);
}

TileType TileDataExtensions::ConvertType(TileType_Legacy type) {
    switch (type) {
        case TileType_Legacy::Empty:
        case TileType_Legacy::Normal:
            return TileType::Normal;
        case TileType_Legacy::Trap_Blocker:
        case TileType_Legacy::Trap_Air_Dragon:
        case TileType_Legacy::Trap_Ground_Dragon:
        case TileType_Legacy::Trap_Move_Dragon_Start:
        case TileType_Legacy::Trap_Move_Dragon_End:
        case TileType_Legacy::Trap_DestroyTile_Dragon:
        case TileType_Legacy::Trap_DestroyTile_Drop:
            return TileType::Trap;
        case TileType_Legacy::DecoTile:
            return TileType::DecoTile;
        case TileType_Legacy::DecoTileTop:
            return TileType::DecoTileTop;
    }
    // Reached by numbers outside the enumerators, which the JSON reader lets through.
    return TileType::Normal;
}

void FishMapDataExtensions::DataSynchronization(FishMapData& layer) {
    for (FishData& fish : layer.fishDataList) fish.posVec3 = platform::Vector3{fish.pos.x, fish.height, fish.pos.y};
}

}  // namespace Mewlark
