#pragma once
// A tile of the world: placed from a TileData record, stretched to its
// height, dressed, and on a trap tile carrying one trap kind.
#include "world/map_obj.h"
#include "world/mapdata/map_list_data.h"

namespace Mewlark {

class TileObj : public MapObj {
public:
    platform::GameObject* topPart = nullptr;
    platform::GameObject* bottomPart = nullptr;
    TileData tileData;
    int createLine = 0;
    int trapLayerId = 0;

    void RemapReferences(const platform::Remapper& m) override {
        m.Remap(topPart);
        m.Remap(bottomPart);
    }

    platform::Vector3 SetPosition(platform::Vector3 pos, int line) override;
    platform::Vector3 CalcPosition(platform::Vector3 pos, int line) override;
    virtual void Init() {}
    // Stores the three values, places the tile, then InitTileType(data.tileType).
    virtual void SetData(const TileData& data, int line, int trapLayerId);
    virtual void InitTileType(TileType type) {}

    // How far the base column and the wall colliders stretch below the top
    // for a tile placed at `position`: position.y * 0.5 - 1 (height + 3 in the game).
    static float BaseStretch(platform::Vector3 position) { return position.y * 0.5f - 1.f; }
};

}  // namespace Mewlark
