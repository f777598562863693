/*
 * Runs on two clocks: an engine event before each physics step saves the body's position, and the
 * per-frame Update places the view between that and the current one.
 */
#include "platform/physics/rigidbody_interpolation.h"

#include "platform/core/engine.h"

namespace platform {

void RigidbodyInterpolation::OnEnable() {
    // A position saved before disabling would pull the view back to an old place.
    haveBefore_ = false;
    if (!beforeStep_) beforeStep_ = Engine::Get().onBeforePhysicsStep.Subscribe([this] { BeforeStep(); });
}

void RigidbodyInterpolation::OnDisable() {
    if (beforeStep_) Engine::Get().onBeforePhysicsStep.Unsubscribe(beforeStep_);
    beforeStep_ = 0;
    if (view) view->SetLocalPosition({});
}

void RigidbodyInterpolation::BeforeStep() {
    before_ = transform()->position();
    haveBefore_ = true;
}

Vector3 RigidbodyInterpolation::RenderedPosition() const {
    Vector3 now = transform()->position();
    if (!haveBefore_) return now;
    Vector3 d = now - before_;
    if (d.x * d.x + d.y * d.y + d.z * d.z > snapDistance * snapDistance) return now;
    float t = static_cast<float>(Engine::Get().fixedStepFraction());
    // With before_ at x = 2, now at 4 and a fraction of 0.25, x becomes 2.5.
    return before_ + d * t;
}

void RigidbodyInterpolation::Update() {
    if (!view) return;
    view->SetPosition(RenderedPosition());
}

}  // namespace platform
