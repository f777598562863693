#pragma once
// The map tool's world builder: builds the whole selected map at once (tiles
// for the current trap layer, fish of the current fish layer) at row 0, from
// the pools of the shared builder, and answers which objects lie in a box of
// the view.
#include <vector>

#include "maptool/map_tool_obj.h"
#include "platform/render/mesh.h"
#include "platform/render/ray.h"
#include "world/map_creator.h"

namespace platform {
class Camera;
}

namespace Mewlark::MapTool {

class TileObj_MapTool;
class FishObj_MapTool;

class MapCreator_MapTool : public MapCreator {
public:
    enum class ObjKind { Tile = 0, Fish = 1 };

    // Every tile (fish) back to its pool; the pool keeps at least 100 ready.
    void MapInit();
    void FishInit();
    // All tiles of the map at once, for the current trap layer; each tile
    // points at its record in `mapData`.
    void CreateMap(MapData* mapData, bool isCreateImmediately) override;
    TileObj_MapTool* AddTile(TileData* tileData, int recordIndex);
    FishObj_MapTool* AddFish(FishData* fishData, int recordIndex);
    void CreateFishMap(FishMapData* fishMapData);

    // The tiles (fish) handed out now.
    std::vector<TileObj_MapTool*> ActiveTiles() const;
    std::vector<FishObj_MapTool*> ActiveFish() const;

    // Active objects of `kind` whose viewport position lies inside `bounds`
    // (x, y from 0 to 1 across the view, z the distance from the camera).
    std::vector<IMapToolObj*> GetObjListInArea(const platform::Bounds& bounds, const platform::Camera& camera,
                                               int kind) const;
    // Ray picking: active objects of `kind` hit by the ray, nearest first (at most 100).
    std::vector<IMapToolObj*> RaycastAll(const platform::Ray& ray, int kind) const;

    // After the record list grew (and may have moved), objects point at their records again.
    void RebindTiles(std::vector<TileData>& list);
    void RebindFish(std::vector<FishData>& list);
};

}  // namespace Mewlark::MapTool
