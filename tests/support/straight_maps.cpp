/*
 * Builds the same map under several ids and returns them as one JSON document.
 */
#include "tests/support/straight_maps.h"

#include "world/mapdata/map_difficulty.h"
#include "world/mapdata/map_list_data.h"

namespace testsupport {

std::string StraightMapsDocument(int length, int solidRows) {
    using namespace Mewlark;
    if (solidRows < 0) solidRows = length;
    MapListData doc;
    auto make = [&](int id) {
        MapData m;
        m.id = id;
        m.mapLength = length;
        // With solidRows 3, rows 0 to 2 get five tiles each, 15 in all.
        for (int z = 0; z < solidRows; ++z)
            for (int x = -2; x <= 2; ++x) {
                TileData t;
                t.posVec3 = {x, 1, z};
                m.tileMapData.tileDataList.push_back(t);
            }
        // Keyed by id, so a repeated id just overwrites an identical map.
        doc.mapDataList[id] = m;
    };
    make(1);
    for (const auto& tier : MapDifficulty::Tiers())
        for (int id : *tier.mapIds) make(id);
    return doc.ToJson();
}

}  // namespace testsupport
