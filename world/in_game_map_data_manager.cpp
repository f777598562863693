/*
 * Loads the map list and hands out maps by id or at random. Init must succeed first: after a
 * failure both the list and randomIds_ are empty, and the lookups return null.
 */
#include "platform/base/log.h"
#include "platform/core/random.h"
#include "platform/core/resources.h"
#include "world/map_creator.h"

namespace Mewlark {

bool InGameMapDataManager::Init() {
    randomIds_.clear();
    if (mapTextData.empty()) {
        if (auto text = platform::Resources::LoadText("maps/MapList")) mapTextData = std::move(*text);
    }
    MapDocumentError error;
    std::optional<MapListData> loaded = MapListData::Load(mapTextData, &error);
    if (!loaded) {
        mapListData = MapListData{};
        platform::Log::Error("InGameMapDataManager: the map list does not load: " + error.ToString());
        return false;
    }
    mapListData = std::move(*loaded);
    // Leaving out the base map keeps it from being a random pick.
    for (const auto& [id, map] : mapListData.mapDataList)
        if (id != MapDifficulty::kBaseMapId) randomIds_.push_back(id);
    return true;
}

// The pointer leads into mapListData, so it must not be kept across another Init.
MapData* InGameMapDataManager::GetMapData(int id) {
    auto it = mapListData.mapDataList.find(id);
    return it == mapListData.mapDataList.end() ? nullptr : &it->second;
}

MapData* InGameMapDataManager::GetRandomMap() {
    if (randomIds_.empty()) return nullptr;
    return GetMapData(randomIds_[static_cast<size_t>(platform::Random::Range(0, static_cast<int>(randomIds_.size()) - 1))]);
}

}  // namespace Mewlark
