#include "scenes/world/world_pose_drivers.h"

#include <cmath>

#include "platform/core/time.h"

namespace Mewlark {
using platform::Quaternion;
using platform::Vector3;

namespace {
constexpr float kTau = 6.2831853f;
}

std::shared_ptr<const platform::AnimatorController> FishAnimatorController() {
    static const std::shared_ptr<const platform::AnimatorController> c = [] {
        auto ctl = std::make_shared<platform::AnimatorController>();
        ctl->name = "Fish";
        ctl->AddFloat("Normalized Time");
        platform::AnimatorLayer& layer = ctl->AddLayer("Base Layer");
        layer.AddState("Spin", 2.f, true).timeParameter = "Normalized Time";
        return ctl;
    }();
    return c;
}

std::shared_ptr<const platform::AnimatorController> DragonAnimatorController() {
    static const std::shared_ptr<const platform::AnimatorController> c = [] {
        auto ctl = std::make_shared<platform::AnimatorController>();
        ctl->name = "Dragon";
        ctl->AddInt("animation", 0);
        platform::AnimatorLayer& layer = ctl->AddLayer("Base Layer");
        layer.AddState("Stand", 2.f, true);
        layer.AddState("Hover", 0.8f, true);
        layer.AddState("Fly", 0.5f, true);
        layer.AddState("FlyAcross", 0.4f, true);
        const struct {
            const char* state;
            int value;
        } map[] = {{"Stand", 0}, {"Hover", 1}, {"Fly", 2}, {"FlyAcross", 17}};
        for (const auto& m : map)
            layer.AddAnyStateTransition(m.state)
                .When("animation", platform::AnimatorConditionMode::Equals, static_cast<float>(m.value))
                .Duration(0.15f);
        return ctl;
    }();
    return c;
}

void FishSpinDriver::OnAnimatorPose(platform::Animator& a) {
    // The spin state takes its normalized time from this parameter.
    // Each fish turns an eighth further than the one a metre behind it, so a
    // line of fish shows sides, backs and fronts in turn and reads as single
    // fish rather than one spine.
    float nt = a.GetFloat("Normalized Time");
    const platform::Transform* root = transform()->parent();
    if (root) nt += root->position().z * 0.125f + root->position().x * 0.07f;
    float t = nt - std::floor(nt);
    transform()->SetLocalRotation(Quaternion::Euler(0, t * 360.f, std::sin(t * kTau * 2.f) * 8.f));
    transform()->SetLocalPosition({0, std::sin(t * kTau) * 0.08f, 0});
}

void DragonPoseDriver::RemapReferences(const platform::Remapper& m) {
    AnimatorDriver::RemapReferences(m);
    m.Remap(body);
    m.Remap(wingLeft);
    m.Remap(wingRight);
}

void DragonPoseDriver::OnAnimatorPose(platform::Animator& a) {
    // The states follow "animation" (see DragonAnimatorController); the pose
    // reads the parameter, which costs nothing per frame.
    int state = a.GetInteger("animation");
    // Wing beat amplitude (degrees), rest angle, body bob and beats per second.
    float amplitude = 8.f, rest = 25.f, bob = 0.03f, pitch = 0.f, rate = 0.5f;
    if (state == 1) amplitude = 35.f, rest = 5.f, bob = 0.12f, rate = 1.25f;
    else if (state == 2) amplitude = 50.f, rest = 0.f, bob = 0.18f, pitch = -6.f, rate = 2.f;
    else if (state == 17) amplitude = 60.f, rest = -5.f, bob = 0.1f, pitch = -12.f, rate = 2.5f;
    phase_ += platform::Time::deltaTime * rate;
    phase_ -= std::floor(phase_);
    float beat = std::sin(phase_ * kTau);
    float angle = rest + beat * amplitude;
    if (wingLeft) {
        wingLeft->SetLocalPosition(wingLeftRoot);
        wingLeft->SetLocalRotation(Quaternion::Euler(0, 0, -angle));
    }
    if (wingRight) {
        wingRight->SetLocalPosition(wingRightRoot);
        wingRight->SetLocalRotation(Quaternion::Euler(0, 0, angle));
    }
    if (body) {
        body->SetLocalPosition({0, -beat * bob, 0});
        body->SetLocalRotation(Quaternion::Euler(pitch, 0, 0));
    }
}

void IdleSpin::Update() {
    float t = static_cast<float>(platform::Time::time);
    transform()->SetLocalRotation(Quaternion::Euler(0, t * degreesPerSecond, 0));
    transform()->SetLocalPosition({0, std::sin(t * 2.f) * floatHeight, 0});
}

}  // namespace Mewlark
