/*
 * Forwards changes in a collider's settings, activation and transform to the physics world, mostly
 * as dirty marks that are settled later. The setters store their value even when no physics state
 * exists yet, and then skip the world.
 */
#include "platform/physics/collider.h"

#include "platform/physics/physics_world.h"

namespace platform {

using detail::PhysicsWorld;

Collider::Collider() = default;
// The physics state is not copied; the copy gets its own when the shape's constructor calls
// PrepareState.
Collider::Collider(const Collider& o)
    : Component(o), center_(o.center_), friction_(o.friction_), isTrigger_(o.isTrigger_) {}

void Collider::PrepareState() { PhysicsWorld::Get().StateOf(this); }

Collider::~Collider() {
    if (state_) PhysicsWorld::Get().ColliderDestroyed(this);
}

void Collider::SetIsTrigger(bool on) {
    if (isTrigger_ == on) return;
    isTrigger_ = on;
    if (state_) PhysicsWorld::Get().MarkDirty(this);
}

void Collider::SetCenter(Vector3 c) {
    center_ = c;
    if (state_) PhysicsWorld::Get().MarkDirty(this);
}

void Collider::SetFriction(float f) {
    // Negative friction is stored as 0.
    friction_ = f < 0 ? 0 : f;
    if (!state_) return;
    PhysicsWorld& w = PhysicsWorld::Get();
    w.MarkDirty(this);
    if (Rigidbody* b = state_->body) {
        w.StateOf(b).shapeStale = true;  // the body's friction comes from its colliders
        w.MarkDirty(b);
    }
}

void Collider::ShapeChanged() {
    if (!state_) return;
    state_->shapeStale = true;
    PhysicsWorld::Get().MarkDirty(this);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (!state_ || !state_->live) return nullptr;
    // Pending changes may alter which body this collider belongs to, so they are settled before
    // the read.
    PhysicsWorld::Get().Flush();
    return state_->body;
}

Vector3 Collider::WorldCenter() const { return transform()->TransformPoint(center_); }

void Collider::OnEnable() { PhysicsWorld::Get().ColliderEnabled(this); }
void Collider::OnDisable() { PhysicsWorld::Get().ColliderDisabled(this); }

void Collider::OnTransformChanged() {
    // Without live state there is nothing in the world to move.
    if (!state_ || !state_->live) return;
    // A body writing its step back moves its solid colliders with it already.
    if (state_->where == detail::ColliderState::Where::Child && state_->body && state_->body->state_ &&
        state_->body->state_->writingBack)
        return;
    PhysicsWorld::Get().MarkDirty(this);
}

}  // namespace platform
