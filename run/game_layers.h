#pragma once
// The game's physics layers. Walkable tile tops are on PlayerGroundCheck (the
// cat's ground check looks for them); fish are on Fish (the magnet pulls
// them). Define() names them once; templates and scenes call it before use.
#include "platform/core/game_object.h"

namespace Mewlark::GameLayers {

constexpr int PlayerGroundCheck = 8;
constexpr int Fish = 9;
constexpr int Player = 10;

inline void Define() {
    platform::LayerMask::Define(PlayerGroundCheck, "PlayerGroundCheck");
    platform::LayerMask::Define(Fish, "Fish");
    platform::LayerMask::Define(Player, "Player");
}

}  // namespace Mewlark::GameLayers
