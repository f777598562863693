/*
 * Chooses the maps of a run and lays them out with decoration, fish and boxes. Init clears the
 * last run's state and warms the pools; once its callback has come, CreateBase builds the
 * decoration clusters and fills the first 100 rows. After that each CreateNextMap adds one map,
 * taken from the links of the map before it or else by distance run. CreateMap stores the links
 * and the id, then lets the base class call back into CreateTileList and CreateFish here.
 */
#include <cmath>
#include <cstdlib>

#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/random.h"
#include "run/game_manager.h"
#include "world/map_creator.h"
#include "world/tile_obj.h"

namespace Mewlark {
using platform::Random;
using platform::Vector3;

void MapCreator_InGame::Init(std::function<void()> endCallback) {
    lastBoxCreatePos = 0;
    checkBoxCreated = false;
    nextMapIndex.clear();
    placedMapIds.clear();
    placedMaps.clear();
    // The records of placed maps take their room at the start (a map is
    // placed every six or seven game seconds: 4,096 last about seven game
    // hours), so that a long run's memory stays flat.
    placedMapIds.reserve(kPlacedMapRoom);
    placedMaps.reserve(kPlacedMapRoom);
    // Must come before MapCreator::Init, whose warm-up reads fishPoolCapacity. Without a game
    // manager the capacity stays as it was.
    if (GameManager::instance && GameManager::instance->inGameMapDataManager)
        fishPoolCapacity = FishPoolCapacityFor(GameManager::instance->inGameMapDataManager->mapListData);
    MapCreator::Init(std::move(endCallback));
}

float MapCreator_InGame::DistanceRun() const {
    return GameManager::instance ? GameManager::instance->playerScore.MoveDistance() : 0.f;
}

MapData* MapCreator_InGame::LookUpMap(int id) const {
    return GameManager::instance ? GameManager::instance->GetMapData(id) : nullptr;
}

// ------------------------------------------------------------ base of a run

void MapCreator_InGame::CreateBase(std::function<void()> callback) {
    StartRoutine(CreateBaseRoutine(std::move(callback)));
}

platform::Routine MapCreator_InGame::CreateBaseRoutine(std::function<void()> callback) {
    // The clusters are built before the first map because the tile routine draws its decoration
    // from this list; one is made per frame to spread the work.
    randomDecoTileList.clear();
    for (int i = 0; i < 10; ++i) {
        BuildDecoCluster();
        co_await platform::NextFrame();
    }
    if (MapData* base = LookUpMap(MapDifficulty::kBaseMapId)) {
        CreateMap(base, true);
    } else {
        platform::Log::Error(platform::Format(
            "MapCreator_InGame: the base map {0} is not in the map list; a map for the distance run is placed instead",
            MapDifficulty::kBaseMapId));
        PlaceNextMap(true);
    }
    // Each map moves the start row on by at least one, so the loop ends; failing to find a map is
    // the other way out. The callback runs in both cases.
    while (nowMapStartPosition_ < 100) {
        if (!PlaceNextMap(true)) {
            platform::Log::Error("MapCreator_InGame: no map to place; the base of the run stops short");
            break;
        }
    }
    if (callback) callback();
}

void MapCreator_InGame::BuildDecoCluster() {
    int originHeight = Random::Range(4, 8);
    platform::Vector4 slope;
    slope.x = Random::Range(0.1f, 0.6f);
    slope.y = Random::Range(0.1f, 0.6f);
    slope.z = Random::Range(0.1f, 0.6f);
    slope.w = Random::Range(0.1f, 0.6f);
    std::vector<DecoCell> cells;
    for (int x = -2; x <= 2; ++x) {
        for (int z = -2; z <= 2; ++z) {
            int height = CalcHeight(slope, x, z, originHeight);
            // Cells of height 2 or less are dropped, which gives the heap a ragged edge. The
            // centre keeps originHeight, at least 4, so a cluster is never empty, and it alone is
            // marked as the top.
            if (height > 2) cells.push_back(DecoCell{x, height, z, (x == 0 && z == 0) ? 1 : -1});
        }
    }
    randomDecoTileList.push_back(std::move(cells));
}

// Each side of the heap has its own slope: z and w for negative and positive x, x and y for
// negative and positive relativeY. A smaller value is steeper. With both slopes at 0.5 the
// tangents are 1, so a cell at (2, 1) under an originHeight of 6 gets 6 - 1.5 = 4.5, cut to 4. An
// offset of 0 uses 1, whose tangent is 0, and takes nothing off.
int MapCreator_InGame::CalcHeight(platform::Vector4 slope, int relativeX, int relativeY, int originHeight) {
    constexpr float kDegToRad = 0.017453292f;
    float s = relativeX < 0 ? slope.z : (relativeX > 0 ? slope.w : 1.f);
    float t = relativeY < 0 ? slope.x : (relativeY > 0 ? slope.y : 1.f);
    float a = std::tan((90.f - s * 90.f) * kDegToRad);
    float b = std::tan((90.f - t * 90.f) * kDegToRad);
    float h = static_cast<float>(originHeight) +
              (a * static_cast<float>(std::abs(relativeX)) + b * static_cast<float>(std::abs(relativeY))) * -0.5f;
    return static_cast<int>(h);  // cut towards zero
}

// -------------------------------------------------------------- placing maps

void MapCreator_InGame::CreateMap(MapData* mapData, bool isCreateImmediately) {
    if (!mapData) {
        platform::Log::Error("MapCreator_InGame: CreateMap without a map");
        return;
    }
    // Kept for the next PlaceNextMap, which draws from these links.
    nextMapIndex = mapData->nextMapList;
    // Must precede the base call, since CreateTileList reads the last id to label its record.
    placedMapIds.push_back(mapData->id);
    MapCreator::CreateMap(mapData, isCreateImmediately);
}

void MapCreator_InGame::CreateTileList(const std::vector<TileData>& tiles, bool isCreateImmediately, int mapLength,
                                       int nowMapStartPos, int trapLayer) {
    placedMaps.push_back({placedMapIds.empty() ? 0 : placedMapIds.back(), nowMapStartPos, trapLayer});
    StartRoutine(CreateTileListInGame(&tiles, isCreateImmediately, mapLength, nowMapStartPos, trapLayer));
}

platform::Routine MapCreator_InGame::CreateTileListInGame(const std::vector<TileData>* tiles,
                                                          bool isCreateImmediately, int mapLength,
                                                          int nowMapStartPos, int trapLayer) {
    // Decoration waits until the map's own tiles are all placed.
    co_await CreateTileListRoutine(tiles, isCreateImmediately, nowMapStartPos, trapLayer);

    // Decoration heaps outside the playable lanes.
    int clusters = Random::Range(3, 5);
    TileData deco;
    for (int i = 0; i < clusters; ++i) {
        // Picks a side, then an offset of 5 to 10. Cells reach 2 to either side, so a heap at 5
        // spans lanes 3 to 7 and loses 3 and 4 to the check below.
        int xOffset = Random::Range(0, 1) == 0 ? Random::Range(5, 10) : Random::Range(-10, -5);
        // MeasureMapLength returns at least 1, so the range is valid. A heap can still stick out 2
        // rows past either end of the map.
        int zOffset = Random::Range(0, mapLength - 1);
        if (randomDecoTileList.empty()) continue;
        // A copy: a restart may rebuild the clusters while this routine waits.
        std::vector<DecoCell> cluster =
            randomDecoTileList[static_cast<size_t>(Random::Range(0, static_cast<int>(randomDecoTileList.size()) - 1))];
        for (const DecoCell& cell : cluster) {
            int x = cell.x + xOffset;
            if (x >= -4 && x <= 4) continue;  // never on the playable lanes
            deco.posVec3 = {x, cell.height, cell.z + zOffset};
            deco.tileType = cell.top > 0 ? TileType::DecoTileTop : TileType::DecoTile;
            CreateTile(deco, nowMapStartPos, 0);
            if (!isCreateImmediately) co_await platform::NextFrame();
        }
    }
}

// ------------------------------------------------------------ fish and boxes

void MapCreator_InGame::CreateFish(const std::vector<FishData>& fishList, bool isCreateImmediately,
                                   int nowMapStartPos) {
    StartRoutine(CreateFishInGame(&fishList, isCreateImmediately, nowMapStartPos));
}

platform::Routine MapCreator_InGame::CreateFishInGame(const std::vector<FishData>* fishList,
                                                      bool isCreateImmediately, int nowMapStartPos) {
    // Allows a box again for this fish list; AfterCreateBox sets the flag, so no second box
    // follows until another list starts.
    checkBoxCreated = false;
    co_await CreateFishRoutine(fishList, isCreateImmediately, nowMapStartPos);
}

bool MapCreator_InGame::CalcFishToBoxChance(Vector3 fishPos) {
    // Fish at a height of 1.5 or more are never swapped for a box.
    if (checkBoxCreated || !(fishPos.y < 1.5f)) return false;
    float d = DistanceRun();
    if (!(d > static_cast<float>(lastBoxCreatePos) + 100.f)) return false;
    // The chance grows with the fish's row and with the distance past the 100 needed since the
    // last box. With the last box at 200, a distance of 340 and a fish at z 20, k is 10 + 20 = 30,
    // so a draw of 71 to 99 makes a box, 29 in 100. At k = 1 or less it cannot happen; from 101 on
    // it is certain.
    int k = static_cast<int>(fishPos.z * 0.5f + (d - static_cast<float>(lastBoxCreatePos) - 100.f) * 0.5f);
    int r = Random::Range(0, 99);
    return r > 100 - k;
}

void MapCreator_InGame::AfterCreateBox() {
    checkBoxCreated = true;
    // Records the distance run when the box is placed, not the row where the box stands.
    lastBoxCreatePos = static_cast<int>(DistanceRun());
}

// ------------------------------------------------------------------ next map

void MapCreator_InGame::CreateNextMap(bool isCreateImmediately) { PlaceNextMap(isCreateImmediately); }

bool MapCreator_InGame::PlaceNextMap(bool isCreateImmediately) {
    // 0 means no link, whether the list is empty or the drawn entry is 0, and leaves the choice to
    // the distance.
    int next = nextMapIndex.empty() ? 0 : nextMapIndex[static_cast<size_t>(Random::Range(0, static_cast<int>(nextMapIndex.size()) - 1))];
    float d = DistanceRun();
    if (next != 0) {
        if (MapData* map = LookUpMap(next)) {
            CreateMap(map, isCreateImmediately);
            return true;
        }
        // A broken link must not end the run: the distance decides instead.
        platform::Log::Error(platform::Format(
            "MapCreator_InGame: map {0}, named as next by map {1}, is not in the map list; a map for {2} m is "
            "placed instead",
            next, placedMapIds.empty() ? 0 : placedMapIds.back(), static_cast<int>(d)));
    }
    // Tiers are tried in their order. One whose limit is not above the distance returns false at
    // once, so the first that fits normally supplies the map.
    for (const MapDifficulty::Tier& tier : MapDifficulty::Tiers())
        if (CreateMapByList(d, static_cast<float>(tier.maxDistance), *tier.mapIds, isCreateImmediately)) return true;
    return false;
}

// The public form places the map over several frames.
bool MapCreator_InGame::CreateMapByList(float distance, float maxDistance, const std::vector<int>& list) {
    return CreateMapByList(distance, maxDistance, list, false);
}

bool MapCreator_InGame::CreateMapByList(float distance, float maxDistance, const std::vector<int>& list,
                                        bool isCreateImmediately) {
    if (!(distance < maxDistance)) return false;
    MapData* map = nullptr;
    if (!list.empty()) {
        int drawn = Random::Range(0, static_cast<int>(list.size()) - 1);
        map = LookUpMap(list[static_cast<size_t>(drawn)]);
        if (!map) {
            platform::Log::Error(platform::Format(
                "MapCreator_InGame: map {0} of the difficulty list for {1} m is not in the map list", list[static_cast<size_t>(drawn)],
                static_cast<int>(distance)));
            // Tries the other ids once each, wrapping round: in a list of 4 with entry 2 drawn it
            // looks at 3, 0 and 1.
            for (size_t i = 1; i < list.size() && !map; ++i)
                map = LookUpMap(list[(static_cast<size_t>(drawn) + i) % list.size()]);
        }
    }
    // The last resort ignores difficulty, so a tier fails only when no random map can be had
    // either.
    if (!map && GameManager::instance) map = GameManager::instance->GetRandomMapData();
    if (!map) return false;
    CreateMap(map, isCreateImmediately);
    return true;
}

}  // namespace Mewlark
