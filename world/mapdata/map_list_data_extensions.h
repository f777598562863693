#pragma once
// Migration of older map-list documents and the clone operations of the map
// tool. Each record can be brought up to date on its own.
#include "world/mapdata/map_list_data.h"

namespace Mewlark {

class MapListDataExtensions {
public:
    // Deep copy of `target` (written to JSON and read back, so its nextMapList
    // gains the leading 0 every read adds) under `newId`. False, and `data`
    // unchanged, when `newId` is already taken.
    static bool Clone(MapListData& data, const MapData& target, int newId);
    // Runs MapDataExtensions::DataSynchronization on every map.
    static void DataSynchronization(MapListData& list, int dataVersion);
};

class MapDataExtensions {
public:
    // Deep copy of the fish layer `target` (through JSON) with index `newIdx`,
    // appended to data.fishMapDataList.
    static void Clone(MapData& data, const FishMapData& target, int newIdx);
    // Tiles and fish take their position from the legacy members; documents up
    // to version 2 also gain trap layer 0 and "all kinds" on layer 0 of every
    // trap tile.
    static void DataSynchronization(MapData& map, int dataVersion);
};

class TileMapDataExtensions {
public:
    static void DataSynchronization(TileMapData& tiles);
};

class TileDataExtensions {
public:
    // posVec3 = (pos.x, height, pos.y); tileType = ConvertType(type).
    static void DataSynchronization(TileData& tile);
    static TileType ConvertType(TileType_Legacy type);
};

class FishMapDataExtensions {
public:
    // Every fish: posVec3 = (pos.x, height, pos.y).
    static void DataSynchronization(FishMapData& layer);
};

}  // namespace Mewlark
