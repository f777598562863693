#pragma once
// Checks a map-list document before it ships: every id that the game names
// exists, lengths and weights are positive, tile types are known, and every
// map is passable (MapPassability).
#include <string>
#include <vector>

#include "tools/maplist/map_passability.h"
#include "world/mapdata/map_list_data.h"

namespace Mewlark {

struct MapProblem {
    int mapId = 0;          // 0: a problem of the document, not of one map
    std::string message;

    std::string ToString() const;
};

class MapListValidator {
public:
    explicit MapListValidator(MapPassability passability = MapPassability{}) : passability_(passability) {}

    // Problems of the document (map 1 and the difficulty lists' ids missing),
    // then the first problem of each map in id order. Empty when all is well.
    std::vector<MapProblem> Validate(const MapListData& list) const;

    // The first problem of one map, or an empty text.
    std::string FirstProblem(const MapListData& list, int key, const MapData& map) const;

private:
    MapPassability passability_;
};

}  // namespace Mewlark
