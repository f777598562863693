// Index of this file:
// [SECTION] states
// [SECTION] world
// [SECTION] colliders
// [SECTION] bodies
// [SECTION] forces
// [SECTION] flush
// [SECTION] step
// [SECTION] contacts

#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/bullet_allocator.h"
#include "platform/physics/physics.h"
#include "platform/physics/sphere_collider.h"

namespace platform::detail {

namespace {

// A solid pair starts touching within this distance and stays touching while
// Bullet keeps its manifold point (within the breaking threshold, 0.02): the
// gap between the two keeps a resting body from flickering in and out.
constexpr float kSolidEnterDistance = 0.01f;
// Triggers start when the shapes overlap.
constexpr float kTriggerEnterDistance = 0.0f;
// Box shapes round their edges by their margin in Bullet's GJK paths (queries,
// continuous collision); keep it small.
constexpr float kBoxMargin = 0.01f;

// Broadphase groups (Bullet's own CCD filter reads them); which pairs Bullet
// builds is decided by PairFilter below.
constexpr int kGroupBody = btBroadphaseProxy::DefaultFilter;
constexpr int kGroupStatic = btBroadphaseProxy::StaticFilter;
constexpr int kGroupKinematic = btBroadphaseProxy::KinematicFilter;
constexpr int kGroupTrigger = btBroadphaseProxy::SensorTrigger;

// Stands in for the group and mask test in Bullet's pair cache. The cache asks when two bounds
// first come to overlap and keeps the pair, not at every step, so an object that changes its
// owning body has to leave the broadphase and return before the answer can change. ApplyCollider
// does this through Detach.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (!a || !b) return false;
        // Static colliders cannot touch one another in any way that is reported (see Qualifies),
        // so rows of adjoining tiles cost no pairs.
        if (a->getUserIndex() == kStaticCollider && b->getUserIndex() == kStaticCollider) return false;
        Rigidbody* ba = PhysicsWorld::BodyOf(a);
        // Catches a trigger attached to a body meeting the solid shapes of that same body, or
        // another of its triggers. The null test matters: two objects without a body would
        // otherwise compare equal.
        if (ba && ba == PhysicsWorld::BodyOf(b)) return false;  // parts of one body
        return true;
    }
};

// Takes a null state, so it can be asked about a collider that never got one. Both tests count:
// the live flag follows ColliderEnabled and ColliderDisabled, while isActiveAndEnabled gives the
// component's own current answer.
bool IsLive(const Collider* c, const ColliderState* s) { return s && s->live && c->isActiveAndEnabled(); }

// setMassProps marks a massless body static; a kinematic body must stay kinematic.
void SetMass(btRigidBody* rb, float mass, const btVector3& inertia) {
    // Read before setMassProps, which may set the static flag for mass 0. The saved flags are then
    // written back without it, so a kinematic body ends up kinematic and nothing else.
    int flags = rb->getCollisionFlags();
    rb->setMassProps(mass, inertia);
    rb->setCollisionFlags(flags & ~btCollisionObject::CF_STATIC_OBJECT);
}

}  // namespace

// [SECTION] states

ColliderState::ColliderState(Collider* c, std::unique_ptr<btConvexInternalShape> s)
    : owner(c), shape(std::move(s)) {
    shape->setUserPointer(c);
    object.setCollisionShape(shape.get());
    object.setUserPointer(c);
    // The user index tells ColliderOf and BodyOf how to read the user pointer: a Collider for the
    // two collider kinds, a Rigidbody for kBody. ApplyCollider changes it when the collider
    // becomes a trigger that follows a body, so index and pointer must stay in step.
    object.setUserIndex(kStaticCollider);
}
ColliderState::~ColliderState() = default;

BodyState::BodyState(Rigidbody* b) : owner(b) {
    // Mass, inertia and the empty shape are only a start. The first ApplyBody puts in the compound
    // if there are children, and RefreshBodyShape sets the real mass.
    btRigidBody::btRigidBodyConstructionInfo info(1.f, nullptr, &empty, btVector3(1, 1, 1));
    body = std::make_unique<btRigidBody>(info);
    body->setUserPointer(b);
    body->setUserIndex(kBody);
    // Keeps Bullet from writing the world's gravity into the body when it is added or when gravity
    // changes. ApplyBody sets it for each body instead, which is how useGravity_ can switch it
    // off.
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
}
BodyState::~BodyState() = default;

// [SECTION] world

PhysicsWorld& PhysicsWorld::Get() {
    // The allocator goes in before the first Bullet object is made, so that no memory is taken
    // from one allocator and given back to another. The world is never deleted and therefore
    // outlives colliders destroyed late in shutdown.
    static PhysicsWorld* w = [] {
        InstallBulletAllocator();
        return new PhysicsWorld();
    }();
    return *w;
}

PhysicsWorld::PhysicsWorld() {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    // While the static tree settles after moves (with pools, always) Bullet
    // re-inserts this percentage of its leaves at every step. Fewer leaves the
    // tree loose after the rows that pools move and queries slow down; more
    // costs more than it saves (bench_physics: 1 is best, 0 and 3 are slower).
    broadphase_->m_fupdates = 1;
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    // The world holds plain pointers to the four parts made above, so they must exist before it
    // and outlive it.
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       config_.get());
    world_->setGravity(ToBt(gravity_));
    // Static colliders are refreshed when they move; only bodies each step.
    world_->setForceUpdateAllAabbs(false);
    filter_ = std::make_unique<PairFilter>();
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());

    dirtyColliders_.reserve(1024);
    dirtyBodies_.reserve(16);
    prev_.reserve(64);
    cur_.reserve(64);
    events_.reserve(64);
    candidates_.reserve(256);

    Engine::Get().onPhysicsStep.Subscribe([this] { Step(Time::fixedDeltaTime); });
    Engine::Get().onReset.Subscribe([this] { Reset(); });
}

// Empties the bookkeeping lists and restores the default settings. It takes nothing out of
// Bullet's world: objects still there are only counted and logged. Static colliders are not among
// the world's collision objects, which is why the leaves of both broadphase trees are counted as
// well.
void PhysicsWorld::Reset() {
    // The engine has destroyed every object; whatever is left is stale.
    if (world_->getNumCollisionObjects() > 0 || broadphase_->m_sets[0].m_leaves + broadphase_->m_sets[1].m_leaves > 0)
        Log::Warning("physics: objects left in the world after a reset: " +
                     std::to_string(broadphase_->m_sets[0].m_leaves + broadphase_->m_sets[1].m_leaves));
    dirtyColliders_.clear();
    dirtyBodies_.clear();
    liveBodies_.clear();
    forces_.clear();
    prev_.clear();
    cur_.clear();
    events_.clear();
    // Runs after liveBodies_ is emptied, so SetGravity has no stale bodies to mark dirty.
    SetGravity({0, -9.81f, 0});
    Physics::queriesHitTriggers = true;
}

void PhysicsWorld::SetGravity(Vector3 g) {
    gravity_ = g;
    world_->setGravity(ToBt(g));
    // Bodies ignore the world's gravity, so each one must pass through ApplyBody again to pick up
    // the new value. That happens at the next Flush, not here.
    for (Rigidbody* b : liveBodies_) MarkDirty(b);
}

// Makes the state on first use. The half-unit shape is a starting size; ApplyCollider runs
// UpdateShape before it puts the shape into the world.
ColliderState& PhysicsWorld::StateOf(Collider* c) {
    if (!c->state_) {
        std::unique_ptr<btConvexInternalShape> shape;
        if (c->kind() == Collider::Kind::Box) shape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
        else shape = std::make_unique<btSphereShape>(0.5f);
        c->state_ = std::make_unique<ColliderState>(c, std::move(shape));
    }
    return *c->state_;
}
BodyState& PhysicsWorld::StateOf(Rigidbody* b) {
    if (!b->state_) b->state_ = std::make_unique<BodyState>(b);
    return *b->state_;
}

// Maps one side of a contact to its collider. For a body the child index selects the part of the
// compound, and a negative index is accepted only when there is a single child, since then there
// is no doubt which one is meant. The result is null for a body without shapes or an index out of
// range, and callers must check for that.
Collider* PhysicsWorld::ColliderOf(const btCollisionObject* obj, int childIndex) {
    if (!obj) return nullptr;
    if (obj->getUserIndex() == kBody) {
        if (!obj->getCollisionShape()->isCompound()) return nullptr;
        auto* cs = static_cast<const btCompoundShape*>(obj->getCollisionShape());
        int n = cs->getNumChildShapes();
        if (childIndex < 0 && n == 1) childIndex = 0;
        if (childIndex < 0 || childIndex >= n) return nullptr;
        return static_cast<Collider*>(cs->getChildShape(childIndex)->getUserPointer());
    }
    return static_cast<Collider*>(obj->getUserPointer());
}

Rigidbody* PhysicsWorld::BodyOf(const btCollisionObject* obj) {
    switch (obj->getUserIndex()) {
        case kBody: return static_cast<Rigidbody*>(obj->getUserPointer());
        // A trigger's body is read from its state, so ApplyCollider has to record it before the
        // object enters the broadphase.
        case kAttachedTrigger: {
            auto* c = static_cast<Collider*>(obj->getUserPointer());
            return c->state_ ? c->state_->body : nullptr;
        }
        default: return nullptr;
    }
}

// Rotation and position only, because a Bullet transform has no scale. Changes of scale go into
// the shape itself in UpdateShape.
btTransform PhysicsWorld::ColliderPose(const Collider* c) {
    const Transform* t = c->transform();
    return btTransform(ToBt(t->rotation()), ToBt(t->TransformPoint(c->center_)));
}
btTransform PhysicsWorld::BodyPose(const Rigidbody* b) {
    const Transform* t = b->transform();
    return btTransform(ToBt(t->rotation()), ToBt(t->position()));
}

// Finds the nearest live body on the collider's own object or an ancestor, starting at the
// collider, so a body on a child wins over one further up. The early return spares scenes without
// bodies the walk up the parents for each static collider.
Rigidbody* PhysicsWorld::FindBody(const Collider* c) const {
    if (liveBodies_.empty()) return nullptr;
    for (const Transform* t = c->transform(); t; t = t->parent()) {
        const GameObject* g = t->gameObject();
        for (Rigidbody* b : liveBodies_)
            if (b->gameObject() == g && b->isActiveAndEnabled()) return b;
    }
    return nullptr;
}

// [SECTION] colliders

void PhysicsWorld::ColliderEnabled(Collider* c) {
    ColliderState& s = StateOf(c);
    // Contacts are ordered by when colliders were first enabled (the state
    // itself may be made earlier, when the collider is).
    if (s.serial == 0) s.serial = ++nextSerial_;
    // Must be set before MarkDirty below, which ignores colliders that are not live.
    s.live = true;
    c->transform()->AddWatcher(c);
    MarkDirty(c);
}

// Unlike enabling, this acts at once and does not wait for a Flush, so no list, broadphase entry
// or remembered pair still points to the collider afterwards. A second call finds nothing left to
// detach, which lets ColliderDestroyed reuse it.
void PhysicsWorld::ColliderDisabled(Collider* c) {
    if (!c->state_) return;
    ColliderState& s = *c->state_;
    s.live = false;
    c->transform()->RemoveWatcher(c);
    if (s.dirty) {
        std::erase(dirtyColliders_, c);
        s.dirty = false;
    }
    Detach(c);
    ForgetPairs(c);
}

void PhysicsWorld::ColliderDestroyed(Collider* c) {
    if (!c->state_) return;
    ColliderDisabled(c);
}

// Queues the collider for the next Flush. The dirty flag keeps it in the list at most once,
// however often it moves in between; ApplyCollider clears the flag.
void PhysicsWorld::MarkDirty(Collider* c) {
    ColliderState& s = StateOf(c);
    if (!s.live || s.dirty) return;
    s.dirty = true;
    dirtyColliders_.push_back(c);
}

void PhysicsWorld::UpdateShape(Collider* c) {
    ColliderState& s = *c->state_;
    Vector3 scale = c->transform()->lossyScale();
    // A collider that merely moved leaves here with its shape untouched. Only a new scale or a
    // stale mark leads to a rebuild.
    if (!s.shapeStale && scale == s.builtScale) return;
    s.builtScale = scale;
    s.shapeStale = false;
    if (c->kind() == Collider::Kind::Box) {
        Vector3 h = static_cast<BoxCollider*>(c)->WorldHalfExtents();
        btVector3 half(std::max(h.x, 1e-4f), std::max(h.y, 1e-4f), std::max(h.z, 1e-4f));
        // The margin shrinks with the box so that it cannot use up the whole extent. A smallest
        // half extent of 0.5 gives min(0.01, 0.125) = 0.01, while 0.02 gives 0.005.
        float margin = std::min(kBoxMargin, 0.25f * MinAxis(half));
        auto* box = static_cast<btBoxShape*>(s.shape.get());
        // Margin first: setMargin adjusts the stored dimensions to keep the old outer size, and
        // the next line then overwrites them. The stored half extents exclude the margin, so 0.5
        // is stored as 0.49 with a margin of 0.01 and the outer size is still 0.5.
        box->setMargin(margin);
        box->setImplicitShapeDimensions(half - btVector3(margin, margin, margin));
    } else {
        float r = std::max(static_cast<SphereCollider*>(c)->WorldRadius(), 1e-4f);
        static_cast<btSphereShape*>(s.shape.get())->setUnscaledRadius(r);
    }
    // The body's bounds, inertia and sweep sizes derive from its children, so a resized child
    // makes them stale too. The body is refreshed in the next round of the loop in Flush.
    if (s.where == ColliderState::Where::Child && s.body) {
        BodyState& bs = *s.body->state_;
        bs.shapeStale = true;
        MarkDirty(s.body);
    }
}

// Takes the collider out of whichever place it is in and leaves it at Where::None with no body. It
// must undo exactly what ApplyCollider did: a trigger with a body is a world object, a static
// collider is only a broadphase proxy, and a solid part of a body is a child of the compound.
void PhysicsWorld::Detach(Collider* c) {
    ColliderState& s = *c->state_;
    if (s.where == ColliderState::Where::Object) {
        if (s.body) {
            world_->removeCollisionObject(&s.object);
        } else if (btBroadphaseProxy* proxy = s.object.getBroadphaseHandle()) {
            // The world never knew this object, so the clean-up it would do is done by hand.
            // Dropping the pairs also frees their manifolds, which would otherwise still refer to
            // the object.
            broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(proxy, dispatcher_.get());
            broadphase_->destroyProxy(proxy, dispatcher_.get());
            s.object.setBroadphaseHandle(nullptr);
        }
    } else if (s.where == ColliderState::Where::Child && s.body && s.body->state_) {
        BodyState& bs = *s.body->state_;
        for (int i = 0; i < bs.compound.getNumChildShapes(); ++i) {
            if (bs.compound.getChildShape(i) == s.shape.get()) {
                bs.compound.removeChildShapeByIndex(i);
                break;
            }
        }
        bs.shapeStale = true;
        MarkDirty(s.body);
    }
    // Covers both ways of being attached, since triggers following a body are in this list as well
    // as compound children.
    if (s.body && s.body->state_) std::erase(s.body->state_->attached, c);
    s.where = ColliderState::Where::None;
    s.body = nullptr;
}

// Brings one collider in line with its component. A solid collider under a live body becomes a
// compound child; a trigger, or a collider with no body, gets an object of its own. Called again
// for one already in place, it only updates shape, flags and pose.
void PhysicsWorld::ApplyCollider(Collider* c) {
    ColliderState& s = *c->state_;
    s.dirty = false;
    if (!IsLive(c, &s)) {
        Detach(c);
        return;
    }
    Rigidbody* body = FindBody(c);
    auto want = (body && !c->isTrigger_) ? ColliderState::Where::Child : ColliderState::Where::Object;
    // A change of place or of body goes through a full removal, which also makes Bullet form its
    // pairs anew. A static collider that merely turns into a trigger stays where it is and just
    // gets new flags below.
    if (s.where != ColliderState::Where::None && (s.where != want || s.body != body)) Detach(c);
    UpdateShape(c);
    btTransform pose = ColliderPose(c);

    if (want == ColliderState::Where::Child) {
        BodyState& bs = StateOf(body);
        // The collider's pose as seen from the body. With no rotation, a body at (5, 0, 0) and a
        // collider at (6, 0, 0) give a local origin of (1, 0, 0). When the body moves with its
        // children this comes out the same as before.
        btTransform local = BodyPose(body).inverse() * pose;
        if (s.where == ColliderState::Where::None) {
            bs.compound.addChildShape(local, s.shape.get());
            bs.attached.push_back(c);
            s.where = want;
            s.body = body;
            bs.shapeStale = true;
            MarkDirty(body);
        } else {
            for (int i = 0; i < bs.compound.getNumChildShapes(); ++i) {
                if (bs.compound.getChildShape(i) == s.shape.get()) {
                    bs.compound.updateChildTransform(i, local, true);
                    break;
                }
            }
            // A moved child can reach outside the body's old bounds, and the broadphase would miss
            // pairs there until they are refreshed.
            if (bs.inWorld) world_->updateSingleAabb(bs.body.get());
        }
        return;
    }

    // An object of its own: static, or a trigger following a body.
    int kind = body ? kAttachedTrigger : kStaticCollider;
    int flags = body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    // The object still produces contact points, which CollectContacts needs, but the solver does
    // not push anything apart.
    if (c->isTrigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    s.object.setCollisionFlags(flags);
    s.object.setUserIndex(kind);
    s.object.setFriction(c->friction_);
    s.object.setWorldTransform(pose);
    s.object.setInterpolationWorldTransform(pose);
    if (s.where == ColliderState::Where::None) {
        // Recorded first: the broadphase asks the pair filter (which reads the
        // body) while the object is being added.
        s.where = want;
        s.body = body;
        if (body) {
            world_->addCollisionObject(&s.object, kGroupTrigger, btBroadphaseProxy::AllFilter);
            s.object.forceActivationState(DISABLE_DEACTIVATION);
            StateOf(body).attached.push_back(c);
        } else {
            // Static colliders live in the broadphase only: Bullet's per-step
            // walks over the world's objects (AABBs, islands, kinematic state)
            // then cover the few moving ones, however many tiles there are.
            // Their pairs, manifolds, queries and continuous collision work
            // through the broadphase as usual.
            btVector3 mn, mx;
            s.object.getCollisionShape()->getAabb(pose, mn, mx);
            // The proxy is made with bounds at the final pose, so it is filed in the right part of
            // the tree from the start.
            s.object.setBroadphaseHandle(broadphase_->createProxy(
                mn, mx, s.object.getCollisionShape()->getShapeType(), &s.object, kGroupStatic,
                btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter, dispatcher_.get()));
            // Bullet skips a pair only if both sides are inactive. Bodies are kept awake with
            // DISABLE_DEACTIVATION, so a sleeping static collider is still tested against them.
            s.object.forceActivationState(ISLAND_SLEEPING);
        }
    }
    world_->updateSingleAabb(&s.object);
}

// [SECTION] bodies

void PhysicsWorld::BodyEnabled(Rigidbody* b) {
    BodyState& s = StateOf(b);
    s.live = true;
    s.poseStale = true;
    if (std::find(liveBodies_.begin(), liveBodies_.end(), b) == liveBodies_.end()) liveBodies_.push_back(b);
    b->transform()->AddWatcher(b);
    MarkDirty(b);
    // Colliders already in the world below this body now move with it.
    scratch_.clear();
    b->gameObject()->GetComponentsInChildren(scratch_);
    for (Collider* c : scratch_)
        if (c->state_ && c->state_->live) MarkDirty(c);
}

void PhysicsWorld::BodyDisabled(Rigidbody* b) {
    if (!b->state_) return;
    BodyState& s = *b->state_;
    // Cleared before the colliders are detached: Detach calls MarkDirty on this body, which must
    // not put it back into the list.
    s.live = false;
    std::erase(liveBodies_, b);
    b->transform()->RemoveWatcher(b);
    if (s.dirty) {
        std::erase(dirtyBodies_, b);
        s.dirty = false;
    }
    RemoveBodyFromWorld(s);
    // A body switched off and on again (a pooled object) starts at rest.
    b->pendingVelocity_ = {};
    b->pendingAngularVelocity_ = {};
    // Its colliders become static (or join a body further up) if they stay.
    while (!s.attached.empty()) {
        Collider* c = s.attached.back();
        // Removed here first, so the loop shrinks the list on every turn whatever Detach finds.
        s.attached.pop_back();
        Detach(c);
        if (c->state_->live) MarkDirty(c);
    }
}

void PhysicsWorld::BodyDestroyed(Rigidbody* b) {
    if (!b->state_) return;
    BodyDisabled(b);
}

void PhysicsWorld::MarkDirty(Rigidbody* b) {
    BodyState& s = StateOf(b);
    if (!s.live || s.dirty) return;
    s.dirty = true;
    dirtyBodies_.push_back(b);
}

void PhysicsWorld::AddBodyToWorld(BodyState& s) {
    Rigidbody* b = s.owner;
    btRigidBody* rb = s.body.get();
    // Both flags are cleared first, so a body switching between kinematic and dynamic does not
    // carry the old kind along.
    int flags = rb->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b->kinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb->setCollisionFlags(flags);
    if (b->kinematic_) SetMass(rb, 0, btVector3(0, 0, 0));
    if (b->kinematic_) {
        world_->addRigidBody(rb, kGroupKinematic, btBroadphaseProxy::AllFilter);
    } else {
        world_->addRigidBody(rb, kGroupBody, btBroadphaseProxy::AllFilter);
    }
    // Bodies never fall asleep, so their contacts are refreshed at every step and a resting
    // contact does not look like an exit. The force form is used because it sets the state
    // whatever the current one is.
    rb->forceActivationState(DISABLE_DEACTIVATION);
    s.inWorld = true;
    s.inWorldKinematic = b->kinematic_;
    // Mass may still be the kinematic 0 at this point. ApplyBody sees this mark directly
    // afterwards and has RefreshBodyShape put the right mass and inertia in.
    s.shapeStale = true;
}

void PhysicsWorld::RemoveBodyFromWorld(BodyState& s) {
    if (!s.inWorld) return;
    // Kept for when the body comes back (a kinematic switch re-adds it).
    s.owner->pendingVelocity_ = FromBt(s.body->getLinearVelocity());
    s.owner->pendingAngularVelocity_ = FromBt(s.body->getAngularVelocity());
    world_->removeRigidBody(s.body.get());
    s.inWorld = false;
}

// Derives friction, mass, inertia and sweep sizes from the attached colliders. The local bounds
// are recomputed first because the compound's inertia is worked out from them.
void PhysicsWorld::RefreshBodyShape(BodyState& s) {
    Rigidbody* b = s.owner;
    btRigidBody* rb = s.body.get();
    if (s.compound.getNumChildShapes() > 0) s.compound.recalculateLocalAabb();
    float friction = 1e9f;
    for (Collider* c : s.attached)
        if (!c->isTrigger_) friction = std::min(friction, c->friction_);
    // The slipperiest solid collider decides for the whole body: 0.6 and 0.1 give 0.1. Triggers do
    // not count, and a body with no solid collider uses 0.6.
    rb->setFriction(friction < 1e9f ? friction : 0.6f);
    rb->setRestitution(0);
    if (b->kinematic_) {
        SetMass(rb, 0, btVector3(0, 0, 0));
    } else {
        btVector3 inertia(1, 1, 1);
        if (s.compound.getNumChildShapes() > 0) s.compound.calculateLocalInertia(b->mass_, inertia);
        else inertia *= b->mass_ * 0.1f;
        SetMass(rb, b->mass_, inertia);
    }
    rb->updateInertiaTensor();
    // Continuous collision for fast motion: sweep a sphere inside the body
    // when it moves more than half its smallest extent in a step.
    if (s.compound.getNumChildShapes() > 0 && !b->kinematic_) {
        btVector3 mn, mx;
        s.compound.getAabb(btTransform::getIdentity(), mn, mx);
        // For bounds whose thinnest side is 1 this is 0.5, so the sweep starts above 0.5 of motion
        // in one step and uses a sphere of radius 0.4. A threshold of 0, as below, turns the sweep
        // off.
        float smallest = MinAxis(mx - mn) * 0.5f;
        rb->setCcdMotionThreshold(smallest);
        rb->setCcdSweptSphereRadius(smallest * 0.8f);
    } else {
        rb->setCcdMotionThreshold(0);
    }
    s.shapeStale = false;
}

// Brings one body in line with its component, in a fixed order: back into the world if its kind or
// shape type changed, then mass and shape data, then pose, then the cheap settings. The last group
// is written on every call, so any change of them only needs MarkDirty.
void PhysicsWorld::ApplyBody(Rigidbody* b) {
    BodyState& s = *b->state_;
    s.dirty = false;
    if (!s.live || !b->isActiveAndEnabled()) return;
    btRigidBody* rb = s.body.get();
    // Bullet sorts bodies into static, kinematic and dynamic when they are
    // added, and caches collision algorithms by shape type: a change of
    // either takes the body out and back in.
    btCollisionShape* shape = s.compound.getNumChildShapes() > 0 ? static_cast<btCollisionShape*>(&s.compound)
                                                                  : static_cast<btCollisionShape*>(&s.empty);
    if (s.inWorld && (s.inWorldKinematic != b->kinematic_ || rb->getCollisionShape() != shape))
        RemoveBodyFromWorld(s);
    if (!s.inWorld) {
        // Placed first, so that Bullet files it under its real bounds.
        btTransform pose = BodyPose(b);
        rb->setWorldTransform(pose);
        rb->setInterpolationWorldTransform(pose);
        rb->setCollisionShape(shape);
        AddBodyToWorld(s);
        // Restores what RemoveBodyFromWorld saved, so a body taken out and put back within this
        // call keeps its motion. A velocity set while the body was outside the world arrives the
        // same way.
        rb->setLinearVelocity(ToBt(b->pendingVelocity_));
        rb->setAngularVelocity(ToBt(b->pendingAngularVelocity_));
        s.poseStale = false;
    }
    if (s.shapeStale) RefreshBodyShape(s);

    if (s.poseStale) {
        btTransform pose = BodyPose(b);
        rb->setWorldTransform(pose);
        // A kinematic body keeps its previous placement so that Bullet sees
        // the move as velocity when it pushes dynamic bodies.
        if (!b->kinematic_) rb->setInterpolationWorldTransform(pose);
        s.poseStale = false;
    }
    RigidbodyConstraints k = b->constraints_;
    // 0 for a frozen axis and 1 for a free one. Bullet multiplies forces and impulses by these
    // factors, and PreStep multiplies the velocity by them.
    auto f = [&](RigidbodyConstraints axis) { return HasAny(k, axis) ? 0.f : 1.f; };
    rb->setLinearFactor(btVector3(f(RigidbodyConstraints::FreezePositionX), f(RigidbodyConstraints::FreezePositionY),
                                  f(RigidbodyConstraints::FreezePositionZ)));
    rb->setAngularFactor(btVector3(f(RigidbodyConstraints::FreezeRotationX), f(RigidbodyConstraints::FreezeRotationY),
                                   f(RigidbodyConstraints::FreezeRotationZ)));
    rb->setDamping(std::clamp(b->drag_ * Time::fixedDeltaTime, 0.f, 1.f),
                   std::clamp(b->angularDrag_ * Time::fixedDeltaTime, 0.f, 1.f));
    rb->setGravity(b->useGravity_ && !b->kinematic_ ? ToBt(gravity_) : btVector3(0, 0, 0));
    world_->updateSingleAabb(rb);
}

// [SECTION] forces

void PhysicsWorld::ForceEnabled(ConstantForce* f) {
    if (std::find(forces_.begin(), forces_.end(), f) == forces_.end()) forces_.push_back(f);
}
void PhysicsWorld::ForceDisabled(ConstantForce* f) { std::erase(forces_, f); }

// [SECTION] flush

void PhysicsWorld::Flush() {
    // Work done below could lead back here, and an inner run would clear the lists the outer one
    // is still walking.
    if (flushing_) return;
    flushing_ = true;
    while (!dirtyBodies_.empty() || !dirtyColliders_.empty()) {
        // Walked by index because the list may grow during the loop, which would invalidate
        // iterators.
        for (size_t i = 0; i < dirtyBodies_.size(); ++i) ApplyBody(dirtyBodies_[i]);
        dirtyBodies_.clear();
        for (size_t i = 0; i < dirtyColliders_.size(); ++i) ApplyCollider(dirtyColliders_[i]);
        dirtyColliders_.clear();
    }
    flushing_ = false;
}

// [SECTION] step

void PhysicsWorld::PreStep() {
    // Clears velocity on frozen axes and records each body's velocity before the solver changes
    // it; ApproachVelocity hands that record to collision callbacks. With Y frozen, (3, -2, 1)
    // becomes (3, 0, 1).
    for (Rigidbody* b : liveBodies_) {
        BodyState& s = *b->state_;
        s.stepStartVelocity = {};
        if (!s.inWorld) continue;
        btRigidBody* rb = s.body.get();
        if (b->kinematic_) {
            s.stepStartVelocity = FromBt(rb->getLinearVelocity());
            continue;
        }
        btVector3 v = rb->getLinearVelocity();
        const btVector3& lf = rb->getLinearFactor();
        rb->setLinearVelocity(btVector3(v.x() * lf.x(), v.y() * lf.y(), v.z() * lf.z()));
        s.stepStartVelocity = FromBt(rb->getLinearVelocity());
        btVector3 w = rb->getAngularVelocity();
        const btVector3& af = rb->getAngularFactor();
        rb->setAngularVelocity(btVector3(w.x() * af.x(), w.y() * af.y(), w.z() * af.z()));
    }
    // Bullet clears accumulated forces at the end of stepSimulation, so a constant force has to be
    // added again before every step. The relative part is turned by the object's current rotation
    // first.
    for (ConstantForce* f : forces_) {
        if (!f->isActiveAndEnabled()) continue;
        Rigidbody* b = f->GetComponent<Rigidbody>();
        if (!b || !b->state_ || !b->state_->inWorld || b->kinematic_) continue;
        Vector3 force = f->force + f->transform()->rotation() * f->relativeForce;
        b->state_->body->applyCentralForce(ToBt(force));
    }
}

// Copies the simulated poses to the transforms. Kinematic bodies are left out, since for them the
// transform is the source. An unmoved body is skipped, so nothing that watches its transform is
// stirred.
void PhysicsWorld::PostStep() {
    for (size_t i = 0; i < liveBodies_.size(); ++i) {
        Rigidbody* b = liveBodies_[i];
        BodyState& s = *b->state_;
        if (!s.inWorld || b->kinematic_) continue;
        btRigidBody* rb = s.body.get();
        // Frozen axes need nothing here: their velocity is zeroed before the
        // step and Bullet's linear factor keeps forces and contacts off them.
        const btTransform& t = rb->getWorldTransform();
        Vector3 p = FromBt(t.getOrigin());
        Quaternion q = FromBt(t.getRotation());
        Transform* tr = b->transform();
        if (tr->position() == p && SameRotation(tr->rotation(), q)) continue;
        // Raised only around the layer's own write, which marks this move as coming from the
        // simulation and not from game code.
        s.writingBack = true;
        tr->SetPositionAndRotation(p, q);
        s.writingBack = false;
    }
}

void PhysicsWorld::Step(float dt) {
    // A callback that leads to another step must not replace the event list DispatchContacts is
    // walking.
    if (dispatching_) return;
    Flush();
    PreStep();
    // With 0 substeps Bullet advances by exactly one step of dt and keeps no remainder or
    // interpolation of its own; the engine already supplies fixed steps.
    world_->stepSimulation(dt, 0, dt);
    PostStep();
    // Applies what the write-back has marked dirty, so contacts are collected and callbacks run
    // against a world that matches the transforms.
    Flush();
    CollectContacts();
    DispatchContacts();
}

// [SECTION] contacts

PhysicsWorld::Pair& PhysicsWorld::FindOrAddPair(Collider* a, Collider* b, bool& swapped) {
    // The collider enabled first is always side a, whichever way round Bullet reports the pair.
    // The caller needs the swapped flag to turn points and normal to match. The returned reference
    // is good only until the next pair is added.
    swapped = b->state_->serial < a->state_->serial;
    if (swapped) std::swap(a, b);
    // Searched from the back, because the points of one manifold come one after another and mostly
    // belong to a pair added just before.
    for (size_t i = cur_.size(); i-- > 0;)
        if (cur_[i].a == a && cur_[i].b == b) return cur_[i];
    Pair p{};
    p.a = a;
    p.b = b;
    p.trigger = a->isTrigger_ || b->isTrigger_;
    p.minDistance = 1e9f;
    cur_.push_back(p);
    return cur_.back();
}

// Decides which new pairs may send an enter event. A trigger pair needs a body of either kind on
// one side; a solid pair needs one that is not kinematic. Two kinematic bodies touching therefore
// report nothing unless a trigger is involved.
bool PhysicsWorld::Qualifies(const Pair& p) {
    Rigidbody* ba = p.a->state_ ? p.a->state_->body : nullptr;
    Rigidbody* bb = p.b->state_ ? p.b->state_->body : nullptr;
    if (p.trigger) return ba || bb;
    return (ba && !ba->kinematic_) || (bb && !bb->kinematic_);
}

// Turns Bullet's manifolds into pairs and compares them with those of the previous step: new pairs
// give an enter, vanished ones an exit. Several manifold points may fall into one pair, and one
// manifold may yield several pairs when a body has many colliders.
void PhysicsWorld::CollectContacts() {
    cur_.clear();
    int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        int pts = m->getNumContacts();
        if (pts == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int j = 0; j < pts; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > m->getContactBreakingThreshold()) continue;
            Collider* c0 = ColliderOf(o0, pt.m_index0);
            Collider* c1 = ColliderOf(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            bool swapped;
            Pair& p = FindOrAddPair(c0, c1, swapped);
            // Taken over every point, including those beyond the storage limit below, so the enter
            // test does not depend on which points were kept.
            p.minDistance = std::min(p.minDistance, pt.getDistance());
            if (p.count < Collision::kMaxContacts) {
                PairPoint& pp = p.points[p.count++];
                Vector3 onA = FromBt(pt.getPositionWorldOnA());
                Vector3 onB = FromBt(pt.getPositionWorldOnB());
                Vector3 nB = FromBt(pt.m_normalWorldOnB);  // from body1 towards body0
                pp.onA = swapped ? onB : onA;
                pp.onB = swapped ? onA : onB;
                // After any swap the normal points from side b towards side a. Send relies on this
                // and negates it for side b.
                pp.normal = swapped ? -nB : nB;
                pp.distance = pt.getDistance();
            }
        }
    }
    // Pairs in creation order of their colliders: the same run gives the
    // same callbacks in the same order.
    auto less = [](const Pair& x, const Pair& y) {
        long long xa = x.a->state_->serial, ya = y.a->state_->serial;
        return xa != ya ? xa < ya : x.b->state_->serial < y.b->state_->serial;
    };
    std::sort(cur_.begin(), cur_.end(), less);

    events_.clear();
    for (Pair& p : cur_) {
        // The binary search needs prev_ in the same order as cur_. That holds because prev_ is a
        // sorted cur_ from the step before, serials do not change, and erase_if keeps the order.
        auto it = std::lower_bound(prev_.begin(), prev_.end(), p, less);
        bool known = it != prev_.end() && it->a == p.a && it->b == p.b;
        if (known) {
            // If a touching pair changes between solid and trigger, its enter was sent as the
            // other kind. It is carried on silently, without an exit, until the two have been
            // apart for a step.
            p.silent = it->silent || it->trigger != p.trigger;
            p.keep = true;
        } else if (Qualifies(p) &&
                   p.minDistance <= (p.trigger ? kTriggerEnterDistance : kSolidEnterDistance)) {
            p.silent = false;
            p.keep = true;
            events_.push_back(PendingEvent{true, p});
        } else {
            p.keep = false;
        }
    }
    std::erase_if(cur_, [](const Pair& p) { return !p.keep; });
    // The exit event holds the pair as the last step saw it, so its contact points are the final
    // ones before parting.
    for (const Pair& p : prev_) {
        if (p.silent) continue;
        auto it = std::lower_bound(cur_.begin(), cur_.end(), p, less);
        if (it == cur_.end() || it->a != p.a || it->b != p.b) events_.push_back(PendingEvent{false, p});
    }
    prev_.swap(cur_);
    cur_.clear();
}

// Forgetting a pair here means that no exit is sent for it, and touching again later counts as a
// new enter. Events already queued are only blanked, not erased, because DispatchContacts may be
// walking the list by index at this moment.
void PhysicsWorld::ForgetPairs(const Collider* c) {
    std::erase_if(prev_, [c](const Pair& p) { return p.a == c || p.b == c; });
    for (PendingEvent& e : events_)
        if (e.pair.a == c || e.pair.b == c) e.pair.a = nullptr;
}

namespace {

template <typename Fn>
void SendToObject(GameObject* g, Fn&& fn) {
    if (!g || !g->activeInHierarchy()) return;
    const auto& comps = g->components();
    // Handlers can add components or switch the object off, so the size is read anew on each turn,
    // each component is checked just before its call, and the walk ends once the object is
    // inactive.
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (c->isActiveAndEnabled()) fn(c);
        if (!g->activeInHierarchy()) return;
    }
}
}  // namespace

// The velocity from before the step, because by the time callbacks run the solver has already
// stopped or deflected the body. Colliders without a body count as standing still.
Vector3 PhysicsWorld::ApproachVelocity(const Collider* c) {
    Rigidbody* b = c->state_ ? c->state_->body : nullptr;
    return b && b->state_ ? b->state_->stepStartVelocity : Vector3{};
}

void PhysicsWorld::Send(const PendingEvent& e, bool sideA) {
    Collider* self = sideA ? e.pair.a : e.pair.b;
    Collider* other = sideA ? e.pair.b : e.pair.a;
    GameObject* own = self->gameObject();
    Rigidbody* body = self->attachedRigidbody();
    // Null when the collider sits on the body's own object, so that object's components are not
    // called twice. A collider on a child object reports to both.
    GameObject* bodyObj = body && body->gameObject() != own ? body->gameObject() : nullptr;

    if (e.pair.trigger) {
        auto call = [&](Component* c) {
            if (e.enter) c->OnTriggerEnter(other);
            else c->OnTriggerExit(other);
        };
        SendToObject(own, call);
        SendToObject(bodyObj, call);
        return;
    }
    Collision col;
    col.collider = other;
    col.gameObject = other->gameObject();
    col.rigidbody = other->attachedRigidbody();
    col.transform = other->transform();
    // Seen from the receiving side, so the sign differs between the two calls: falling at (0, -5,
    // 0) onto a static floor, the body gets (0, -5, 0) and the floor (0, 5, 0).
    col.relativeVelocity = ApproachVelocity(self) - ApproachVelocity(other);
    col.contactCount = e.pair.count;
    for (int i = 0; i < e.pair.count; ++i) {
        const PairPoint& pp = e.pair.points[i];
        ContactPoint& cp = col.contacts[i];
        // The midpoint between the two surfaces, which lies in the gap or in the overlap when they
        // do not meet exactly.
        cp.point = (pp.onA + pp.onB) * 0.5f;
        cp.normal = sideA ? pp.normal : -pp.normal;
        cp.separation = pp.distance;
        cp.thisCollider = self;
        cp.otherCollider = other;
    }
    auto call = [&](Component* c) {
        if (e.enter) c->OnCollisionEnter(col);
        else c->OnCollisionExit(col);
    };
    SendToObject(own, call);
    SendToObject(bodyObj, call);
}

void PhysicsWorld::DispatchContacts() {
    if (events_.empty()) return;
    dispatching_ = true;
    // Exits first, so that an object handed back to a pool and placed again
    // reads as leaving before it is entered.
    for (int pass = 0; pass < 2; ++pass) {
        bool enter = pass == 1;
        for (size_t i = 0; i < events_.size(); ++i) {
            if (events_[i].enter != enter) continue;
            // Both sides hear of a contact that was live when the step found
            // it, even if the first side's handler switches its object off.
            const PendingEvent& e = events_[i];
            // ForgetPairs blanks only side a, so that is tested first, before either collider is
            // touched. This drops events whose colliders were switched off by an earlier handler.
            if (!e.pair.a || !IsLive(e.pair.a, e.pair.a->state_.get()) || !IsLive(e.pair.b, e.pair.b->state_.get()))
                continue;
            // A copy, because a handler run for the first side can blank the queued event, and the
            // second call still needs both colliders.
            PendingEvent copy = e;
            Send(copy, true);
            Send(copy, false);
        }
    }
    events_.clear();
    dispatching_ = false;
}

}  // namespace platform::detail
