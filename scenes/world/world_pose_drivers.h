#pragma once
// Procedural poses of the world's animated models, driven by their animators:
// the fish's spin (its animator's float "Normalized Time" sets where in the
// 2 s loop it is), the dragon's wing beats and bobbing by state (integer
// "animation": 0 standing, 1 hovering, 2 flying, 17 flying across), and the
// boxes' slow turn.
#include <memory>

#include "platform/render/animator.h"

namespace Mewlark {

// The animator controllers of the world's models.
std::shared_ptr<const platform::AnimatorController> FishAnimatorController();
std::shared_ptr<const platform::AnimatorController> DragonAnimatorController();

class FishSpinDriver : public platform::AnimatorDriver {
public:
    void OnAnimatorPose(platform::Animator& a) override;
};

class DragonPoseDriver : public platform::AnimatorDriver {
public:
    platform::Transform* body = nullptr;
    platform::Transform* wingLeft = nullptr;
    platform::Transform* wingRight = nullptr;
    platform::Vector3 wingLeftRoot{}, wingRightRoot{};

    void RemapReferences(const platform::Remapper& m) override;
    void OnAnimatorPose(platform::Animator& a) override;

private:
    float phase_ = 0;  // of the wing beat, 0..1
};

// Turns its object slowly about y and lets it float up and down.
class IdleSpin : public platform::Component {
public:
    float degreesPerSecond = 60.f;
    float floatHeight = 0.12f;
    void Update() override;
};

}  // namespace Mewlark
