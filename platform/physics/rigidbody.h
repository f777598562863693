#pragma once
// A rigid body: the object (with its colliders and those of its children)
// moves under forces, velocity and contacts at every physics step, and its
// transform is written back after the step. Setting the transform from code
// teleports the body (its velocity is kept).
#include <memory>

#include "platform/base/math.h"
#include "platform/core/game_object.h"

namespace platform {

namespace detail {
class PhysicsWorld;
struct BodyState;
}  // namespace detail
class Collider;

enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 1 << 1,
    FreezePositionY = 1 << 2,
    FreezePositionZ = 1 << 3,
    FreezeRotationX = 1 << 4,
    FreezeRotationY = 1 << 5,
    FreezeRotationZ = 1 << 6,
    FreezePosition = (1 << 1) | (1 << 2) | (1 << 3),
    FreezeRotation = (1 << 4) | (1 << 5) | (1 << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return static_cast<RigidbodyConstraints>(~static_cast<int>(a) & static_cast<int>(RigidbodyConstraints::FreezeAll));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints flags) {
    return (static_cast<int>(set) & static_cast<int>(flags)) != 0;
}

enum class ForceMode {
    Force,           // mass * distance / time^2, over the next step
    Acceleration,    // distance / time^2, over the next step, whatever the mass
    Impulse,         // mass * distance / time, at once
    VelocityChange,  // distance / time, at once, whatever the mass
};

class Rigidbody : public Component {
public:
    Rigidbody();
    Rigidbody(const Rigidbody& o);
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float m);  // values below 1e-7 are raised to it

    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 angularVelocity() const;  // radians per second
    void SetAngularVelocity(Vector3 w);

    // A kinematic body is moved only by its transform; it pushes dynamic
    // bodies and meets triggers but reports no solid collision with static
    // colliders or other kinematic bodies.
    bool isKinematic() const { return kinematic_; }
    void SetIsKinematic(bool on);

    // Whether the world's gravity (Physics::gravity) pulls this body.
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool on);

    // Frozen position axes keep the coordinate they had when frozen (or were
    // last set to from code) and have no velocity: freezing one drops the
    // body's speed along it at once, and velocity reads 0 on it. Frozen
    // rotation axes do not turn. May be changed between any two steps.
    RigidbodyConstraints constraints() const { return constraints_; }
    void SetConstraints(RigidbodyConstraints c);
    bool freezeRotation() const {
        return (constraints_ & RigidbodyConstraints::FreezeRotation) == RigidbodyConstraints::FreezeRotation;
    }
    void SetFreezeRotation(bool on);

    // Linear and angular damping per second (0: none).
    float drag() const { return drag_; }
    void SetDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float d);

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);

    // World position of the body (its transform's).
    Vector3 position() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformChanged() override;

private:
    friend class detail::PhysicsWorld;
    friend class Collider;

    float mass_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool kinematic_ = false;
    bool useGravity_ = true;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    Vector3 pendingVelocity_{};
    Vector3 pendingAngularVelocity_{};
    std::unique_ptr<detail::BodyState> state_;
};

}  // namespace platform
