#pragma once
// The physics layer's one Bullet world (internal to platform/physics).
//
// Representation: a collider without a body is a static btCollisionObject of
// its own; a solid collider that moves with a Rigidbody is a child shape of
// that body's compound; a trigger that moves with a body keeps an object of
// its own (Bullet's "no contact response" is per object, not per child) that
// follows the body. Changes to transforms and settings are queued and applied
// before every query and step, so a query right after a move sees the new
// place and a burst of moves costs one update.
//
// Contacts are read from Bullet's manifolds after each step; the pairs that
// touch are compared with those of the step before to raise enter and exit
// callbacks once per pair.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/base/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/constant_force.h"
#include "platform/physics/rigidbody.h"

namespace platform::detail {

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline float MinAxis(const btVector3& v) { return std::min(v.x(), std::min(v.y(), v.z())); }
inline bool SameRotation(Quaternion a, Quaternion b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// btCollisionObject::getUserIndex() of the objects this layer makes.
enum ObjectKind : int { kStaticCollider = 1, kAttachedTrigger = 2, kBody = 3 };

struct ColliderState {
    enum class Where { None, Object, Child };

    ColliderState(Collider* c, std::unique_ptr<btConvexInternalShape> s);
    ~ColliderState();

    Collider* owner;
    std::unique_ptr<btConvexInternalShape> shape;  // btBoxShape or btSphereShape
    btCollisionObject object;                      // used when Where::Object
    Where where = Where::None;
    Rigidbody* body = nullptr;  // the body it moves with (Child, or an attached trigger)
    Vector3 builtScale{-1, -1, -1};  // world scale the shape was last sized for
    bool shapeStale = true;
    long long serial = 0;  // creation order: contact pairs and their callbacks follow it
    bool live = false;  // between OnEnable and OnDisable
    bool dirty = false;
};

struct BodyState {
    explicit BodyState(Rigidbody* b);
    ~BodyState();

    Rigidbody* owner;
    btCompoundShape compound{false, 4};
    btEmptyShape empty;  // the body's shape while it has no solid collider (an empty compound has no bounds)
    std::unique_ptr<btRigidBody> body;
    std::vector<Collider*> attached;  // colliders moving with this body (solid and trigger)
    Vector3 stepStartVelocity;  // before the solver of the last step (Collision::relativeVelocity)
    bool live = false;
    bool inWorld = false;
    bool inWorldKinematic = false;
    bool dirty = false;
    bool poseStale = true;
    bool shapeStale = true;  // children changed: AABB, inertia, friction
    bool writingBack = false;
};

class PhysicsWorld {
public:
    static PhysicsWorld& Get();

    btDiscreteDynamicsWorld& world() { return *world_; }
    btDbvtBroadphase& broadphase() { return *broadphase_; }

    Vector3 gravity() const { return gravity_; }
    void SetGravity(Vector3 g);

    // Colliders
    void ColliderEnabled(Collider* c);
    void ColliderDisabled(Collider* c);
    void ColliderDestroyed(Collider* c);
    void MarkDirty(Collider* c);
    // Bodies
    void BodyEnabled(Rigidbody* b);
    void BodyDisabled(Rigidbody* b);
    void BodyDestroyed(Rigidbody* b);
    void MarkDirty(Rigidbody* b);
    // Constant forces
    void ForceEnabled(ConstantForce* f);
    void ForceDisabled(ConstantForce* f);

    // Applies queued changes.
    void Flush();
    // One fixed step: queued changes, forces, Bullet's step, write-back, contacts.
    void Step(float dt);

    // The collider behind a Bullet object (and child index, for a body's compound).
    static Collider* ColliderOf(const btCollisionObject* obj, int childIndex);
    static Rigidbody* BodyOf(const btCollisionObject* obj);
    // The world placement of a collider's shape.
    static btTransform ColliderPose(const Collider* c);
    static btTransform BodyPose(const Rigidbody* b);

    ColliderState& StateOf(Collider* c);
    BodyState& StateOf(Rigidbody* b);

    // Reused buffer for broadphase candidates of queries.
    std::vector<const btCollisionObject*>& candidates() { return candidates_; }

    // Test hook: pairs currently touching.
    size_t touchingPairCount() const { return prev_.size(); }

private:
    PhysicsWorld();
    void Reset();

    void ApplyCollider(Collider* c);
    void ApplyBody(Rigidbody* b);
    void Detach(Collider* c);
    void UpdateShape(Collider* c);
    void AddBodyToWorld(BodyState& s);
    void RemoveBodyFromWorld(BodyState& s);
    void RefreshBodyShape(BodyState& s);
    Rigidbody* FindBody(const Collider* c) const;

    void PreStep();
    void PostStep();
    void CollectContacts();
    void DispatchContacts();
    void ForgetPairs(const Collider* c);

    struct PairPoint {
        Vector3 onA, onB;
        Vector3 normal;  // from b towards a
        float distance;
    };
    struct Pair {
        Collider* a;
        Collider* b;  // a made before b (ColliderState::serial)
        bool trigger;
        bool silent;  // kind changed while touching: reports nothing until separated
        bool keep;
        float minDistance;
        int count;
        PairPoint points[Collision::kMaxContacts];
    };
    struct PendingEvent {
        bool enter;
        Pair pair;
    };
    Pair& FindOrAddPair(Collider* a, Collider* b, bool& swapped);
    static bool Qualifies(const Pair& p);
    void Send(const PendingEvent& e, bool sideA);
    static Vector3 ApproachVelocity(const Collider* c);

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;

    Vector3 gravity_{0, -9.81f, 0};
    std::vector<Collider*> dirtyColliders_;
    std::vector<Rigidbody*> dirtyBodies_;
    std::vector<Rigidbody*> liveBodies_;
    std::vector<ConstantForce*> forces_;
    std::vector<Collider*> scratch_;
    std::vector<Pair> prev_, cur_;
    std::vector<PendingEvent> events_;
    std::vector<const btCollisionObject*> candidates_;
    long long nextSerial_ = 0;
    bool flushing_ = false;
    bool dispatching_ = false;
};

}  // namespace platform::detail
