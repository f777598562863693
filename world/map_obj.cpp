#include "world/map_obj.h"

#include "run/game_manager.h"
#include "run/map_tool_manager.h"

namespace Mewlark {
using platform::Vector3;

Vector3 MapObj::CalcPosition(Vector3 pos, int line) {
    return {2.f * pos.x, 2.f * pos.y, 2.f * (pos.z + static_cast<float>(line))};
}

Vector3 MapObj::SetPosition(Vector3 pos, int line) {
    Vector3 p = CalcPosition(pos, line);
    transform()->SetLocalPosition(p);
    objZPos = p.z;
    return p;
}

void MapObj::OnEnable() { StartRoutine(RemoveCheck()); }
void MapObj::OnDisable() {}  // deactivation stops the check

platform::Routine MapObj::RemoveCheck() {
    while (true) {
        co_await platform::WaitSeconds(2.f);
        if (MapToolManager::IsMapTool) continue;
        GameManager* gm = GameManager::instance;
        if (gm && gm->GetPlayerPos().z > objZPos + 10.f) {
            gm->RemoveObj(this);
            co_return;
        }
    }
}

}  // namespace Mewlark
