#pragma once
// Colliders: the shapes of scene objects in the physics world. A collider
// follows its transform at once (moves, re-parenting, activation); on an
// object with a Rigidbody, or on a child of one, it moves with that body.
//
// A solid collider stops bodies; a trigger never pushes and reports
// OnTriggerEnter / OnTriggerExit instead of OnCollisionEnter / Exit. Contact
// callbacks need a Rigidbody on at least one side (a solid collision needs a
// non-kinematic one) and go to every component of both objects, and to the
// body's object when the collider sits on a child of it.
#include <memory>

#include "platform/base/math.h"
#include "platform/core/game_object.h"

namespace platform {

class Rigidbody;
class Collider;

namespace detail {
class PhysicsWorld;
struct ColliderState;
}  // namespace detail

// One point of a contact, as the receiving side sees it.
struct ContactPoint {
    Vector3 point;         // midway between the two surfaces (they may overlap a little on first contact)
    Vector3 normal;        // pointing from the other collider towards this one
    float separation = 0;  // negative while the two overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What OnCollisionEnter / OnCollisionExit receive: the other side of the contact.
struct Collision {
    static constexpr int kMaxContacts = 4;

    Collider* collider = nullptr;     // the other collider
    GameObject* gameObject = nullptr;  // its object
    Rigidbody* rigidbody = nullptr;    // the body it moves with, if any
    Transform* transform = nullptr;
    // Velocity of this side's body minus the other side's (zero for no body),
    // as they met: taken before the step's solver acted on the contact.
    Vector3 relativeVelocity;
    int contactCount = 0;
    ContactPoint contacts[kMaxContacts];

    // The i-th contact; an empty point when i is out of range.
    ContactPoint GetContact(int i) const { return (i >= 0 && i < contactCount) ? contacts[i] : ContactPoint{}; }
};

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    // Takes effect at the next query or step. A pair that is touching when the
    // kind changes reports nothing more (no exit of the old kind, no start of
    // the new) until the two separate and meet again.
    void SetIsTrigger(bool on);

    // Centre in the object's local space (scaled with it).
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 c);

    // Surface friction (0 slides freely). Bullet multiplies the two sides'
    // values; a body takes the lowest friction of its solid colliders.
    float friction() const { return friction_; }
    void SetFriction(float f);

    // The live body this collider moves with, or null for a static collider.
    Rigidbody* attachedRigidbody() const;

    // The point on this collider nearest to `position` in world space; the
    // position itself when it lies inside. Works whether or not the collider
    // is enabled.
    virtual Vector3 ClosestPoint(Vector3 position) const = 0;

    // Centre in world space.
    Vector3 WorldCenter() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformChanged() override;

protected:
    enum class Kind { Box, Sphere };
    Collider();
    Collider(const Collider& o);
    // Rebuilds the Bullet shape for the current size and world scale.
    void ShapeChanged();
    // Makes the physics state now (called by the shapes' constructors, where
    // the kind is known), so that a pooled object's collider costs its memory
    // when the pool is filled, not the first time it is shown hours later.
    void PrepareState();

private:
    friend class detail::PhysicsWorld;
    friend class Rigidbody;
    virtual Kind kind() const = 0;

    Vector3 center_{};
    float friction_ = 0.6f;
    bool isTrigger_ = false;
    std::unique_ptr<detail::ColliderState> state_;
};

}  // namespace platform
