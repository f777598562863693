/*
 * Eases an object's local y to a target over several frames, then calls back.
 */
#include "world/local_move.h"

#include "platform/core/time.h"

namespace Mewlark {

platform::Routine MoveLocalY(platform::Transform* target, float toY, float seconds, std::function<void()> onComplete) {
    platform::Vector3 p = target->localPosition();
    float fromY = p.y;
    float elapsed = 0;
    while (elapsed < seconds) {
        co_await platform::NextFrame();
        elapsed += platform::Time::deltaTime;
        float u = seconds > 0 ? elapsed / seconds : 1.f;
        if (u > 1.f) u = 1.f;
        // Halfway, u = 0.5 gives 1 - 0.25 = 0.75.
        float eased = 1.f - (1.f - u) * (1.f - u);
        // Read afresh so that x and z changes made elsewhere survive.
        p = target->localPosition();
        p.y = fromY + (toY - fromY) * eased;
        target->SetLocalPosition(p);
    }
    // Lands exactly on toY, at once if seconds is 0.
    p = target->localPosition();
    p.y = toY;
    target->SetLocalPosition(p);
    if (onComplete) onComplete();
}

}  // namespace Mewlark
