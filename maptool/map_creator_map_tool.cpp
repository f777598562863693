/*
 * Fills the tile and fish pools from the document's records and finds the objects again by
 * viewport area or by ray. Each object from AddTile or AddFish carries a raw pointer into a record
 * vector together with the record's index. When that vector reallocates, the pointers dangle until
 * RebindTiles or RebindFish restores them from the indices. Both searches walk the pools' active
 * lists, so they see just the objects in use.
 */
#include "maptool/map_creator_map_tool.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "maptool/fish_obj_map_tool.h"
#include "maptool/map_tool_manager.h"
#include "maptool/tile_obj_map_tool.h"
#include "platform/render/camera.h"

namespace Mewlark::MapTool {
using platform::Vector3;

namespace {
constexpr int kPoolCapacity = 100;
constexpr size_t kMaxHits = 100;

int NowTrapLayerId() { return MapToolManager::instance ? MapToolManager::instance->GetNowTrapLayerId() : -1; }

// Distance along the ray to the box lo..hi, or a negative number on a miss.
float RayBox(const platform::Ray& ray, Vector3 lo, Vector3 hi) {
    // Slab test: tMin..tMax is the stretch of the ray inside the slabs handled so far. Starting at
    // 0 rejects a box behind the origin and returns 0 when the ray starts inside the box.
    float tMin = 0.f, tMax = 1e30f;
    const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const float l[3] = {lo.x, lo.y, lo.z};
    const float h[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces, the division below would blow up. The ray misses if its
        // origin lies outside them; otherwise this axis sets no limit.
        if (std::fabs(d[i]) < 1e-9f) {
            if (o[i] < l[i] || o[i] > h[i]) return -1.f;
            continue;
        }
        // From y = 10 straight down at a box from -1 to 1, a is 11 and b is 9; the swap puts entry
        // before exit, and the result is 9.
        float a = (l[i] - o[i]) / d[i], b = (h[i] - o[i]) / d[i];
        if (a > b) std::swap(a, b);
        tMin = std::max(tMin, a);
        tMax = std::min(tMax, b);
        if (tMin > tMax) return -1.f;
    }
    return tMin;
}
}  // namespace

void MapCreator_MapTool::MapInit() { mapTilePool.Init(tileTemplate, tileParent, kPoolCapacity); }

void MapCreator_MapTool::FishInit() { fishPool.Init(fishTemplate, fishParent, kPoolCapacity); }

void MapCreator_MapTool::CreateMap(MapData* mapData, bool) {
    if (!mapData) return;
    // Must be a reference: the tiles keep the addresses of these elements, and a local copy would
    // leave them pointing at freed memory.
    auto& list = mapData->tileMapData.tileDataList;
    for (size_t i = 0; i < list.size(); ++i) AddTile(&list[i], static_cast<int>(i));
}

TileObj_MapTool* MapCreator_MapTool::AddTile(TileData* tileData, int recordIndex) {
    // The cast gives null both when no tile was made and when the tile is of another type, so
    // callers must expect null.
    auto* tile = dynamic_cast<TileObj_MapTool*>(CreateTile(*tileData, nowMapStartPosition_, NowTrapLayerId()));
    if (!tile) return nullptr;
    tile->record = tileData;
    tile->recordIndex = recordIndex;
    return tile;
}

FishObj_MapTool* MapCreator_MapTool::AddFish(FishData* fishData, int recordIndex) {
    FishObj* base = fishPool.GetComponentObject();
    auto* fish = dynamic_cast<FishObj_MapTool*>(base);
    if (!fish) return nullptr;
    fish->Init(*fishData, nowMapStartPosition_);
    fish->data = fishData;
    fish->recordIndex = recordIndex;
    return fish;
}

void MapCreator_MapTool::CreateFishMap(FishMapData* fishMapData) {
    if (!fishMapData) return;
    auto& list = fishMapData->fishDataList;
    for (size_t i = 0; i < list.size(); ++i) AddFish(&list[i], static_cast<int>(i));
}

std::vector<TileObj_MapTool*> MapCreator_MapTool::ActiveTiles() const {
    std::vector<TileObj_MapTool*> out;
    for (platform::GameObject* g : mapTilePool.activeList())
        if (auto* t = g->GetComponent<TileObj_MapTool>()) out.push_back(t);
    return out;
}

std::vector<FishObj_MapTool*> MapCreator_MapTool::ActiveFish() const {
    std::vector<FishObj_MapTool*> out;
    for (platform::GameObject* g : fishPool.activeList())
        if (auto* f = g->GetComponent<FishObj_MapTool>()) out.push_back(f);
    return out;
}

std::vector<IMapToolObj*> MapCreator_MapTool::GetObjListInArea(const platform::Bounds& area,
                                                               const platform::Camera& camera, int kind) const {
    std::vector<IMapToolObj*> out;
    // Tests the object's position alone: a tile whose edge reaches into the area while its centre
    // lies outside is left out.
    auto inside = [&](platform::Component* c) {
        return area.Contains(camera.WorldToViewportPoint(c->transform()->position()));
    };
    if (kind == static_cast<int>(ObjKind::Tile)) {
        for (TileObj_MapTool* t : ActiveTiles())
            if (inside(t)) out.push_back(t);
    } else if (kind == static_cast<int>(ObjKind::Fish)) {
        for (FishObj_MapTool* f : ActiveFish())
            if (inside(f)) out.push_back(f);
    }
    return out;
}

std::vector<IMapToolObj*> MapCreator_MapTool::RaycastAll(const platform::Ray& ray, int kind) const {
    std::vector<std::pair<float, IMapToolObj*>> hits;
    if (kind == static_cast<int>(ObjKind::Tile)) {
        // A tile's block: two units wide and long, its top one unit above its position.
        for (TileObj_MapTool* t : ActiveTiles()) {
            Vector3 p = t->transform()->position();
            float d = RayBox(ray, p - Vector3{1, 1, 1}, p + Vector3{1, 1, 1});
            if (d >= 0) hits.emplace_back(d, t);
        }
    } else if (kind == static_cast<int>(ObjKind::Fish)) {
        for (FishObj_MapTool* f : ActiveFish()) {
            Vector3 p = f->transform()->position();
            float d = RayBox(ray, p - Vector3{0.6f, 0.6f, 0.6f}, p + Vector3{0.6f, 0.6f, 0.6f});
            if (d >= 0) hits.emplace_back(d, f);
        }
    }
    // Sorting comes before the cut so that the farthest hits are the ones dropped. Hits at equal
    // distance keep their pool order.
    std::stable_sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.first < b.first; });
    if (hits.size() > kMaxHits) hits.resize(kMaxHits);
    std::vector<IMapToolObj*> out;
    for (auto& h : hits) out.push_back(h.second);
    return out;
}

// Relies on recordIndex still naming the same record, which holds after appending; if records were
// removed or reordered, the indices have to be corrected first.
void MapCreator_MapTool::RebindTiles(std::vector<TileData>& list) {
    for (TileObj_MapTool* t : ActiveTiles())
        if (t->recordIndex >= 0 && t->recordIndex < static_cast<int>(list.size()))
            t->record = &list[static_cast<size_t>(t->recordIndex)];
}

void MapCreator_MapTool::RebindFish(std::vector<FishData>& list) {
    for (FishObj_MapTool* f : ActiveFish())
        if (f->recordIndex >= 0 && f->recordIndex < static_cast<int>(list.size()))
            f->data = &list[static_cast<size_t>(f->recordIndex)];
}

}  // namespace Mewlark::MapTool
