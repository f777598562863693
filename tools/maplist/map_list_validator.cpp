/*
 * Judges a map list in two passes: first whether the ids the game names are present, then each map
 * by itself. Validate gathers all the document problems but takes at most one problem per map from
 * FirstProblem, which returns at its first failed test. Those tests run from cheap lookups and
 * sums to the passability search, and an empty text means the map passed.
 */
#include "tools/maplist/map_list_validator.h"

#include <climits>

#include "platform/base/strings.h"
#include "world/mapdata/map_difficulty.h"

namespace Mewlark {

std::string MapProblem::ToString() const {
    return mapId == 0 ? message : platform::Format("map {0}: {1}", mapId, message);
}

std::vector<MapProblem> MapListValidator::Validate(const MapListData& list) const {
    std::vector<MapProblem> problems;
    if (!list.mapDataList.count(MapDifficulty::kBaseMapId)) {
        problems.push_back({0, "map 1 (the base of every run) is missing"});
    }
    for (const MapDifficulty::Tier& tier : MapDifficulty::Tiers()) {
        for (int id : *tier.mapIds) {
            if (!list.mapDataList.count(id))
                problems.push_back({0, platform::Format("{0} names map {1}, which the document lacks", tier.name, id)});
        }
    }
    for (const auto& [key, map] : list.mapDataList) {
        // Problems are filed under the key, since map.id may differ from it.
        std::string problem = FirstProblem(list, key, map);
        if (!problem.empty()) problems.push_back({key, problem});
    }
    return problems;
}

std::string MapListValidator::FirstProblem(const MapListData& list, int key, const MapData& map) const {
    if (map.id != key) return platform::Format("stored under {0} but its id is {1}", key, map.id);

    // Without a positive mapLength the tile rows are measured instead; tiles that all lie in one
    // row span 0 and fail here.
    if (MapPassability::EffectiveLength(map) <= 0) {
        return map.tileMapData.tileDataList.empty()
                   ? platform::Format("mapLength is {0} and there are no tiles to measure it by", map.mapLength)
                   : platform::Format("mapLength is {0} and its tiles span no rows", map.mapLength);
    }

    // Summed in 64 bits so the total cannot wrap before it is tested: two layers of 2000000000
    // make 4000000000, past INT_MAX.
    long long trapWeights = 0;
    for (const TrapMapData& layer : map.trapMapDataList) {
        if (layer.genProbability <= 0)
            return platform::Format("trap layer {0} has weight {1}", layer.id, layer.genProbability);
        trapWeights += layer.genProbability;
    }
    long long fishWeights = 0;
    for (size_t i = 0; i < map.fishMapDataList.size(); ++i) {
        const FishMapData& layer = map.fishMapDataList[i];
        if (layer.genProbability <= 0)
            return platform::Format("fish layer {0} (index {1}) has weight {2}", i, layer.index, layer.genProbability);
        fishWeights += layer.genProbability;
    }
    if (trapWeights > INT_MAX || fishWeights > INT_MAX) return "layer weights add up beyond the integer range";

    // A 0 is accepted without a lookup, because the reader itself puts one in front.
    for (int next : map.nextMapList) {
        if (next != 0 && !list.mapDataList.count(next))
            return platform::Format("nextMapList names map {0}, which the document lacks", next);
    }

    for (const TileData& t : map.tileMapData.tileDataList) {
        // This is a range test, so a tile type added after DecoTileTop needs the upper bound
        // moved.
        int type = static_cast<int>(t.tileType);
        if (type < static_cast<int>(TileType::Normal) || type > static_cast<int>(TileType::DecoTileTop))
            return platform::Format("tile at ({0}, {1}, {2}) has unknown type {3}", t.posVec3.x, t.posVec3.y,
                                    t.posVec3.z, type);
    }

    PassabilityResult passable = passability_.Check(map);
    if (!passable.passable) return "not passable: " + passable.problem;
    return {};
}

}  // namespace Mewlark
