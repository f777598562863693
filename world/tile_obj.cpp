#include "world/tile_obj.h"

#include "run/map_tool_manager.h"

namespace Mewlark {
using platform::Vector3;

Vector3 TileObj::CalcPosition(Vector3 pos, int line) {
    Vector3 p = MapObj::CalcPosition(pos, line);
    // In the game every tile stands 8 higher so that its base column reaches
    // below the fall line whatever its height.
    if (!MapToolManager::IsMapTool) p.y += 8.f;
    return p;
}

Vector3 TileObj::SetPosition(Vector3 pos, int line) {
    Vector3 p = CalcPosition(pos, line);
    transform()->SetLocalPosition(p);
    objZPos = p.z;
    float a = BaseStretch(p);
    if (bottomPart) {
        bottomPart->transform()->SetLocalPosition({0, a * -0.7f, 0});
        bottomPart->transform()->SetLocalScale({1, a * 1.2f + 1.f, 1});
    }
    return p;
}

void TileObj::SetData(const TileData& data, int line, int trapLayer) {
    tileData = data;
    createLine = line;
    trapLayerId = trapLayer;
    SetPosition({static_cast<float>(data.posVec3.x), static_cast<float>(data.posVec3.y),
                 static_cast<float>(data.posVec3.z)},
                line);
    InitTileType(data.tileType);
}

}  // namespace Mewlark
