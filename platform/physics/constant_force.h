#pragma once
// A force applied to the Rigidbody of the same object at every physics step
// while this component is enabled (switch it with SetEnabled).
#include "platform/base/math.h"
#include "platform/core/game_object.h"

namespace platform {

class ConstantForce : public Component {
public:
    ConstantForce() = default;
    ConstantForce(const ConstantForce& o) : Component(o), force(o.force), relativeForce(o.relativeForce) {}

    Vector3 force{};          // world space, mass * distance / time^2
    Vector3 relativeForce{};  // in the object's own axes

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace platform
