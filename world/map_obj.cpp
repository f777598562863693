/*
 * Places a map object from its cell and start row, and asks the game manager to remove it once the
 * player is far enough past the z stored at placement.
 */
#include "world/map_obj.h"

#include "platform/core/time.h"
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

void MapObj::OnEnable() { nextCheckTime_ = platform::Time::time + kCheckInterval; }

bool MapObj::CheckBehind() {
    // Same tolerance as the engine's timed waits.
    if (platform::Time::time + 1e-7 < nextCheckTime_) return false;
    // Counts on from the old due time, not from now, so late frames do not stretch the rhythm: due
    // at 5.0 and run at 5.03, the next check is due at 7.0.
    nextCheckTime_ += kCheckInterval;
    if (MapToolManager::IsMapTool) return false;
    GameManager* gm = GameManager::instance;
    if (gm && gm->GetPlayerPos().z > objZPos + kRemoveDistance) {
        gm->RemoveObj(this);
        return !gameObject()->activeInHierarchy();
    }
    return false;
}

}  // namespace Mewlark
