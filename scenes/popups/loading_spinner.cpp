/*
 * Computes the pose and the dots afresh from the real time since enabling, so uneven frame rates
 * add no drift.
 */
#include "scenes/popups/loading_spinner.h"

#include <cmath>

#include "platform/core/time.h"

namespace Mewlark::Scenes {

void LoadingSpinner::OnEnable() { start_ = platform::Time::realtimeSinceStartup; }

void LoadingSpinner::Update() {
    float t = static_cast<float>(platform::Time::realtimeSinceStartup - start_);
    float hop = std::fabs(std::sin(t * 5.f));
    platform::Transform* tr = transform();
    platform::Vector3 p = tr->localPosition();
    tr->SetLocalPosition({p.x, 40 + hop * 36, p.z});
    tr->SetLocalEulerAngles({0, 0, std::sin(t * 2.5f) * 12.f});
    // At the bottom (hop 0) the scale is 1.08 by 0.92, at the top 1 by 1.
    float squash = 1 + (1 - hop) * 0.08f;
    tr->SetLocalScale({squash, 2 - squash, 1});
    if (label) {
        // Runs 0 to 3, one step each third of a second.
        int dots = static_cast<int>(t * 3) % 4;
        label->text = baseText + std::string(static_cast<size_t>(dots), '.');
    }
}

}  // namespace Mewlark::Scenes
