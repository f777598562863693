/*
 * Lays maps into the world row by row with pooled tiles, fish and boxes, and gives them back to
 * the pools. Init warms the pools over several frames and calls back when they are ready.
 * CreateMap then draws the layers, starts the placing routines at the current start row and moves
 * that row on. The routines hold pointers into the map's lists, so the map data must stay in place
 * until they finish or are stopped.
 */
#include "world/map_creator.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <span>

#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/random.h"
#include "platform/physics/physics.h"
#include "world/box_obj.h"
#include "world/map_obj.h"
#include "world/fish_obj.h"
#include "world/tile_obj.h"

namespace Mewlark {
using platform::Vector3;

void MapCreator::RemapReferences(const platform::Remapper& m) {
    m.Remap(tileParent);
    m.Remap(fishParent);
    m.Remap(tileTemplate);
    m.Remap(fishTemplate);
    m.Remap(boxTemplate);
}

// ------------------------------------------------------------- pool warm-up

void MapCreator::Init(std::function<void()> endCallback) {
    // A restart: placing routines of the last run must not go on filling the
    // new one.
    StopAllRoutines();
    nowMapStartPosition_ = 0;
    StartRoutine(WarmUpPools(std::move(endCallback)));
}

int MapCreator::FishPoolCapacityFor(const MapListData& list) {
    int longest = 0, biggestLayer = 0;
    double densest = 0;  // fish per row
    for (const auto& [id, map] : list.mapDataList) {
        longest = std::max(longest, map.mapLength);
        for (const FishMapData& layer : map.fishMapDataList) {
            int n = static_cast<int>(layer.fishDataList.size());
            biggestLayer = std::max(biggestLayer, n);
            // A map without a length is left out of the density to avoid dividing by zero, but its
            // layers still count for biggestLayer.
            if (map.mapLength > 0) densest = std::max(densest, static_cast<double>(n) / map.mapLength);
        }
    }
    // Counts one row for every 2 units of kRemoveDistance, rounded up, plus one spare.
    int rowsBehind = static_cast<int>(std::ceil(MapObj::kRemoveDistance * 0.5f)) + 1;
    int rows = 100 + longest + rowsBehind;
    // With one map of 50 rows and a layer of 25 fish, densest is 0.5. If rowsBehind were 11, rows
    // would be 161, and the result 81 + 50 = 131.
    return std::max(100, static_cast<int>(std::ceil(densest * rows)) + 2 * biggestLayer);
}

platform::Routine MapCreator::WarmUpPools(std::function<void()> endCallback) {
    // The tile pool grows by 100 a frame so that no frame copies a thousand
    // tiles; the fish pool grows alongside, a tenth of its size a frame.
    for (int n = 100; n <= 900; n += 100) {
        mapTilePool.PreInit(tileTemplate, tileParent, n);
        // Multiplying before dividing by 10 keeps the steps even: a capacity of 250 gives 25, 50,
        // 75 and so on up to 225, and the Init below brings the pool to its full size.
        fishPool.PreInit(fishTemplate, fishParent, fishPoolCapacity * (n / 100) / 10);
        co_await platform::NextFrame();
    }
    mapTilePool.Init(tileTemplate, tileParent, 1000);
    co_await platform::NextFrame();
    fishPool.Init(fishTemplate, fishParent, fishPoolCapacity);
    co_await platform::NextFrame();
    boxPool.Init(boxTemplate, fishParent, 5);
    // Runs only after all three pools are filled, eleven frame waits after the start, so the
    // caller can place maps from here.
    if (endCallback) endCallback();
}

// ------------------------------------------------------------- placing maps

namespace {

// Walks the weights from the last entry to the first; the first whose weight
// exceeds the draw wins, else the draw is reduced by it. Passing the first
// entry chooses the first.
template <typename T>
size_t ChooseByWeight(const std::vector<T>& layers) {
    long long sum = 0;
    for (const T& l : layers) sum += l.genProbability;
    if (sum <= 0) return 0;  // no usable weights (the validator refuses these)
    // The sum is a long long so that large weights cannot overflow it, and the upper bound is
    // capped because Range takes ints.
    long long r = platform::Random::Range(0, static_cast<int>(std::min<long long>(sum - 1, INT_MAX)));
    // With weights 10, 30 and 60 the draw is 0 to 99: 0 to 59 picks the last entry, 60 to 89 the
    // middle one and 90 to 99 the first.
    for (size_t i = layers.size(); i-- > 0;) {
        if (layers[i].genProbability > r) return i;
        r -= layers[i].genProbability;
    }
    return 0;
}

}  // namespace

// Returns the layer's own id, not its place in the list; CreateTile passes that id on to each
// tile's SetData.
int MapCreator::ChooseTrapLayer(const MapData& map) {
    if (map.trapMapDataList.empty()) return 0;
    return map.trapMapDataList[ChooseByWeight(map.trapMapDataList)].id;
}

// The result points into the map, so it lasts only as long as the map's layer list is unchanged.
const FishMapData* MapCreator::ChooseFishLayer(const MapData& map) {
    if (map.fishMapDataList.empty()) return nullptr;
    return &map.fishMapDataList[ChooseByWeight(map.fishMapDataList)];
}

int MapCreator::MeasureMapLength(MapData& map) {
    // Tiles from z 0 to z 20 give a length of 20. Tiles that all share one z give 0 and fall
    // through to the check below.
    if (map.mapLength <= 0 && !map.tileMapData.tileDataList.empty()) {
        int lo = INT_MAX, hi = INT_MIN;
        for (const TileData& t : map.tileMapData.tileDataList) {
            lo = std::min(lo, t.posVec3.z);
            hi = std::max(hi, t.posVec3.z);
        }
        // Stored in the record, so the next placing of this map skips the measuring.
        map.mapLength = hi - lo;
    }
    if (map.mapLength <= 0) {
        // A map that cannot be measured would never move the world on, and the
        // builder would place it again and again: count it as one row.
        platform::Log::Error(platform::Format(
            "MapCreator: map {0} has no length (mapLength {1}); the world advances by one row after it", map.id,
            map.mapLength));
        return 1;
    }
    return map.mapLength;
}

// One trap layer is drawn for the whole map, so its tiles agree on it. The tile and fish calls are
// virtual, which lets a derived builder put its own routines in their place.
void MapCreator::CreateMap(MapData* mapData, bool isCreateImmediately) {
    if (!mapData) {
        platform::Log::Error("MapCreator: CreateMap without a map");
        return;
    }
    int trapLayer = ChooseTrapLayer(*mapData);
    int length = MeasureMapLength(*mapData);
    int start = nowMapStartPosition_;
    CreateTileList(mapData->tileMapData.tileDataList, isCreateImmediately, length, start, trapLayer);
    if (const FishMapData* fish = ChooseFishLayer(*mapData))
        CreateFish(fish->fishDataList, isCreateImmediately, start);
    // Moves on at once, even while the routines are still placing over later frames; they work
    // from their own copy of the start row, so the next map can be started straight away.
    nowMapStartPosition_ += length;
}

void MapCreator::CreateTileList(const std::vector<TileData>& tiles, bool isCreateImmediately, int mapLength,
                                int nowMapStartPos, int trapLayer) {
    // This builder has no use for mapLength; it is in the signature for overrides that need it.
    StartRoutine(CreateTileListRoutine(&tiles, isCreateImmediately, nowMapStartPos, trapLayer));
}

platform::Routine MapCreator::CreateTileListRoutine(const std::vector<TileData>* tiles, bool isCreateImmediately,
                                                    int nowMapStartPos, int trapLayer) {
    // Goes from the last record to the first, one tile a frame unless isCreateImmediately is set.
    for (size_t i = tiles->size(); i-- > 0;) {
        CreateTile((*tiles)[i], nowMapStartPos, trapLayer);
        if (!isCreateImmediately) co_await platform::NextFrame();
    }
}

TileObj* MapCreator::CreateTile(const TileData& tileData, int nowMapStartPos, int trapLayerId) {
    TileObj* tile = mapTilePool.GetComponentObject();
    if (!tile) return nullptr;
    // Init comes before SetData because the pool may hand out a tile that was used before.
    tile->Init();
    tile->SetData(tileData, nowMapStartPos, trapLayerId);
    return tile;
}

void MapCreator::CreateFish(const std::vector<FishData>& fishList, bool isCreateImmediately, int nowMapStartPos) {
    StartRoutine(CreateFishRoutine(&fishList, isCreateImmediately, nowMapStartPos));
}

platform::Routine MapCreator::CreateFishRoutine(const std::vector<FishData>* fishList, bool isCreateImmediately,
                                                int nowMapStartPos) {
    for (const FishData& fish : *fishList) {
        bool placedFish = PlaceFishOrBox(fish, nowMapStartPos);
        // A box costs no frame of its own; only a placed fish makes the routine wait.
        if (placedFish && !isCreateImmediately) co_await platform::NextFrame();
    }
}

void MapCreator::CreateFish(const FishData& fishData, int nowMapStartPos) { PlaceFishOrBox(fishData, nowMapStartPos); }

bool MapCreator::PlaceFishOrBox(const FishData& fishData, int nowMapStartPos) {
    Vector3 pos = fishData.posVec3;
    // The base class answers false here, so boxes appear only with a builder that overrides the
    // chance.
    if (CalcFishToBoxChance(pos)) {
        BoxObj::BoxType kind = platform::Random::Range(0, 1) == 0 ? BoxObj::BoxType::FishBox : BoxObj::BoxType::SkillBox;
        if (BoxObj* box = boxPool.GetComponentObject()) box->Init(fishData, nowMapStartPos, kind);
        AfterCreateBox();
        return false;
    }
    if (FishObj* fish = fishPool.GetComponentObject()) fish->Init(fishData, nowMapStartPos);
    return true;
}

// ----------------------------------------------------------- giving back

void MapCreator::RemoveTile(TileObj* tile) {
    if (tile) mapTilePool.DeactiveObject(tile->gameObject());
}
void MapCreator::RemoveFish(FishObj* fish) {
    if (fish) fishPool.DeactiveObject(fish->gameObject());
}
void MapCreator::RemoveBox(BoxObj* box) {
    if (box) boxPool.DeactiveObject(box->gameObject());
}

void MapCreator::RemoveObjInArea(Vector3 center, float width, float length) {
    // For a length of 10 the centre lies 7 ahead of center.z and the box reaches 10 each way, so
    // it covers center.z - 3 to center.z + 17.
    Vector3 boxCenter{center.x, center.y, center.z + length * 0.5f + 2.f};
    Vector3 halfExtents{width, width, length};
    std::vector<platform::Collider*> hits = platform::Physics::OverlapBox(
        boxCenter, halfExtents, platform::Quaternion::identity(), platform::Physics::AllLayers,
        platform::QueryTriggerInteraction::Collide);
    std::vector<TileObj*> tiles;
    std::vector<FishObj*> fish;
    std::vector<BoxObj*> boxes;
    // One object can be hit through several colliders; listing it once keeps it from being given
    // back twice.
    auto addOnce = [](auto& list, auto* obj) {
        if (obj && std::find(list.begin(), list.end(), obj) == list.end()) list.push_back(obj);
    };
    for (platform::Collider* c : hits) {
        platform::GameObject* g = c ? c->gameObject() : nullptr;
        if (!g) continue;
        // The tag sits on the object with the collider, while the component may be on a parent.
        if (g->CompareTag("TileWall") || g->CompareTag("Tile")) addOnce(tiles, g->GetComponentInParent<TileObj>());
        else if (g->CompareTag("Fish")) addOnce(fish, g->GetComponentInParent<FishObj>());
        else if (g->CompareTag("Box")) addOnce(boxes, g->GetComponentInParent<BoxObj>());
    }
    // Only objects the pools handed out go back (a template or an object of
    // another builder can sit in the same area).
    for (TileObj* t : tiles)
        if (mapTilePool.IsActive(t->gameObject())) RemoveTile(t);
    for (FishObj* f : fish)
        if (fishPool.IsActive(f->gameObject())) RemoveFish(f);
    for (BoxObj* b : boxes)
        if (boxPool.IsActive(b->gameObject())) RemoveBox(b);
}

// Lays a plain floor of 5 lanes by 11 rows, 55 tiles, starting at the given row. Trap layer 0 is
// the same value ChooseTrapLayer gives for a map without traps.
void MapCreator::CreateSafeArea(int nowPlayerZPos) {
    TileData floor;
    floor.tileType = TileType::Normal;
    floor.wallFlag = WallFlag::LeftOn | WallFlag::RightOn;
    for (int x = -2; x <= 2; ++x) {
        for (int z = 0; z <= 10; ++z) {
            floor.posVec3 = {x, 1, z};
            CreateTile(floor, nowPlayerZPos, 0);
        }
    }
}

}  // namespace Mewlark
