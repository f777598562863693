#pragma once
// A local move of one object along y over game time, with the default ease
// of the game's moves (quadratic ease-out), as a routine of the component
// that owns the moving part. Stopping the routine (or deactivating its
// owner) leaves the object where it is.
#include <functional>

#include "platform/core/game_object.h"

namespace Mewlark {

platform::Routine MoveLocalY(platform::Transform* target, float toY, float seconds, std::function<void()> onComplete);

}  // namespace Mewlark
