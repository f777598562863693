/*
 * Keeps a body's settings on the component and hands them to its Bullet body through PhysicsWorld.
 * Most setters store the value and, once physics state exists, queue the body with MarkDirty,
 * while velocity writes and forces go straight to a body that is in the world. Outside the world,
 * velocities and immediate impulses collect in the pending fields instead.
 */
#include "platform/physics/rigidbody.h"

#include <algorithm>

#include "platform/physics/physics_world.h"

namespace platform {

using detail::FromBt;
using detail::PhysicsWorld;
using detail::ToBt;

Rigidbody::Rigidbody() = default;
// Copies settings only: the pending velocities start at their defaults and state_ stays null, so
// the two components never share a Bullet body.
Rigidbody::Rigidbody(const Rigidbody& o)
    : Component(o),
      mass_(o.mass_),
      drag_(o.drag_),
      angularDrag_(o.angularDrag_),
      kinematic_(o.kinematic_),
      useGravity_(o.useGravity_),
      constraints_(o.constraints_) {}

Rigidbody::~Rigidbody() {
    // Runs while state_ still exists, since members are destroyed only after this body ends.
    if (state_) PhysicsWorld::Get().BodyDestroyed(this);
}

namespace {
// The Bullet body when it is in the world, else null.
btRigidBody* Live(const std::unique_ptr<detail::BodyState>& s) {
    return s && s->inWorld ? s->body.get() : nullptr;
}
}  // namespace

void Rigidbody::SetMass(float m) {
    // Raising zero and negative masses keeps AddForce from dividing an impulse by zero.
    mass_ = std::max(m, 1e-7f);
    if (!state_) return;
    // Inertia depends on mass, so it has to be worked out again along with the shape data.
    state_->shapeStale = true;
    PhysicsWorld::Get().MarkDirty(this);
}

namespace {
// A frozen position axis has no velocity.
Vector3 Unfrozen(Vector3 v, RigidbodyConstraints c) {
    if (HasAny(c, RigidbodyConstraints::FreezePositionX)) v.x = 0;
    if (HasAny(c, RigidbodyConstraints::FreezePositionY)) v.y = 0;
    if (HasAny(c, RigidbodyConstraints::FreezePositionZ)) v.z = 0;
    return v;
}
}  // namespace

Vector3 Rigidbody::velocity() const {
    if (btRigidBody* rb = Live(state_)) return Unfrozen(FromBt(rb->getLinearVelocity()), constraints_);
    return Unfrozen(pendingVelocity_, constraints_);
}

void Rigidbody::SetVelocity(Vector3 v) {
    v = Unfrozen(v, constraints_);
    // Stored even for a live body, but then goes stale as the simulation moves on; velocity()
    // prefers Bullet's value.
    pendingVelocity_ = v;
    if (btRigidBody* rb = Live(state_)) rb->setLinearVelocity(ToBt(v));
}

Vector3 Rigidbody::angularVelocity() const {
    if (btRigidBody* rb = Live(state_)) return FromBt(rb->getAngularVelocity());
    return pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    pendingAngularVelocity_ = w;
    if (btRigidBody* rb = Live(state_)) rb->setAngularVelocity(ToBt(w));
}

void Rigidbody::SetIsKinematic(bool on) {
    if (kinematic_ == on) return;
    kinematic_ = on;
    if (state_) PhysicsWorld::Get().MarkDirty(this);
}

void Rigidbody::SetUseGravity(bool on) {
    useGravity_ = on;
    if (state_) PhysicsWorld::Get().MarkDirty(this);
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
    // Must be stored before the velocity is rewritten below, because both velocity() and
    // SetVelocity mask with constraints_.
    constraints_ = c & RigidbodyConstraints::FreezeAll;
    // Freezing an axis stops the body along it at once.
    SetVelocity(velocity());
    if (!state_) return;
    PhysicsWorld& w = PhysicsWorld::Get();
    // Settings take effect before the next step; apply now so that velocity
    // reads and writes between steps see the new axes.
    w.MarkDirty(this);
    w.Flush();
}

void Rigidbody::SetFreezeRotation(bool on) {
    // Turning this off clears every rotation bit, including ones set singly: FreezePositionY |
    // FreezeRotationX (4 | 16 = 20) becomes 4.
    SetConstraints(on ? (constraints_ | RigidbodyConstraints::FreezeRotation)
                      : (constraints_ & RigidbodyConstraints::FreezePosition));
}

void Rigidbody::SetDrag(float d) {
    drag_ = std::max(d, 0.f);
    if (state_) PhysicsWorld::Get().MarkDirty(this);
}

void Rigidbody::SetAngularDrag(float d) {
    angularDrag_ = std::max(d, 0.f);
    if (state_) PhysicsWorld::Get().MarkDirty(this);
}

void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
    btRigidBody* rb = Live(state_);
    // Kinematic bodies ignore all modes, so nothing is added to the pending velocity either.
    if (kinematic_) return;
    if (!rb) {
        // Not simulated yet: only the immediate modes have an effect to keep.
        if (mode == ForceMode::Impulse) pendingVelocity_ += f / mass_;
        else if (mode == ForceMode::VelocityChange) pendingVelocity_ += f;
        return;
    }
    switch (mode) {
        case ForceMode::Force: rb->applyCentralForce(ToBt(f)); break;
        // Bullet divides force by mass, so multiplying first cancels it: f = 3 with mass 2 gives
        // force 6, acceleration 3.
        case ForceMode::Acceleration: rb->applyCentralForce(ToBt(f * mass_)); break;
        case ForceMode::Impulse: rb->applyCentralImpulse(ToBt(f)); break;
        case ForceMode::VelocityChange: rb->applyCentralImpulse(ToBt(f * mass_)); break;
    }
}

Vector3 Rigidbody::position() const { return transform()->position(); }

void Rigidbody::OnEnable() { PhysicsWorld::Get().BodyEnabled(this); }
void Rigidbody::OnDisable() { PhysicsWorld::Get().BodyDisabled(this); }

void Rigidbody::OnTransformChanged() {
    // Without the writingBack test, the world's own transform update after a step would be queued
    // as a teleport.
    if (!state_ || !state_->live || state_->writingBack) return;
    state_->poseStale = true;
    PhysicsWorld::Get().MarkDirty(this);
}

}  // namespace platform
