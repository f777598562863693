#pragma once
// Readers of the legacy map text tables (one line per map, one line per fish
// layer), which the map tool imports.
//
// Map line:  id,next/next/...,col|row/height/kind,col|row/height/kind,...
//            kind is a TileType_Legacy number; kind 0 makes no tile.
// Fish line: layerIndex,mapId,col|row,col|row,...
//            every grid point is a fish at height 1; every pair of side or
//            diagonal neighbours (and a point listed twice) gets one more fish
//            at its midpoint, after the grid fish.
// Columns 0..8 become lanes -4..4.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "world/mapdata/map_list_data.h"

namespace Mewlark {

class TileMapDataParser {
public:
    // The tiles of one map line, its map id and its next map ids. On a field
    // that is not an integer, or a tile field with fewer than three parts,
    // nullopt and, if `error` is given, a message naming the field (and the
    // line, when lineNumber > 0).
    static std::optional<TileMapData> ParseString(std::string_view strData, int& mapIdx,
                                                  std::vector<int>& nextMap, std::string* error = nullptr,
                                                  int lineNumber = 0);
};

class FishMapDataParser {
public:
    // The fish layer of one fish line (weight 1, index from field 0) and the id
    // of its map. Failures as for TileMapDataParser.
    static std::optional<FishMapData> ParseString(std::string_view strData, int& targetMapId,
                                                  std::string* error = nullptr, int lineNumber = 0);
};

}  // namespace Mewlark
