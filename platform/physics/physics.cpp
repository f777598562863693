/*
 * Answers overlap, box sweep and ray queries against the Bullet world held by PhysicsWorld. These
 * queries first flush pending collider changes, then let the broadphase pick candidates, and
 * filter them by enabled state, trigger kind and layer down to the single collider. Overlaps
 * gather candidates in a buffer shared through the world, so an overlap callback must not start
 * another overlap query. Rays and sweeps instead use collector objects that Bullet calls for each
 * hit, and the collectors turn hit fractions into distances.
 */
#include "platform/physics/physics.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_world.h"

namespace platform {

using detail::FromBt;
using detail::MinAxis;
using detail::PhysicsWorld;
using detail::ToBt;

namespace {

// Query boxes round their edges by this much in Bullet's GJK.
constexpr float kQueryMargin = 0.001f;
// A sweep that meets a collider within this fraction of its length started
// against it; it is then checked for overlap at the start.
constexpr float kStartFraction = 1e-4f;

// The global switch is read when a query runs, so changing it affects the next query.
bool WantTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}

// The mask holds one bit per layer: mask 5 (binary 101) accepts layers 0 and 2, and -1 accepts all
// 32. A layer outside 0 to 31 matches no mask, and ruling it out first keeps the shift defined.
bool Accept(const Collider* c, int mask, bool triggers) {
    if (!c || !c->isActiveAndEnabled()) return false;
    if (c->isTrigger() && !triggers) return false;
    int layer = c->gameObject()->layer;
    if (layer < 0 || layer > 31) return false;
    return (static_cast<unsigned>(mask) & (1u << layer)) != 0;
}

// Quick rejection at the broadphase: whole objects whose only collider fails
// the filter. A body's compound is checked child by child later.
bool ProxyMayMatch(const btBroadphaseProxy* proxy, int mask, bool triggers) {
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!obj) return false;
    if (obj->getUserIndex() == detail::kBody) return true;
    return Accept(PhysicsWorld::ColliderOf(obj, -1), mask, triggers);
}

// Calls fn(collider, shape, world transform) for each collider behind a
// Bullet object.
template <typename Fn>
void ForEachCollider(const btCollisionObject* obj, Fn&& fn) {
    // A body carries its solid colliders as children of one compound shape, and each child points
    // back to its collider. The walk ends early when fn returns false.
    if (obj->getUserIndex() == detail::kBody) {
        if (!obj->getCollisionShape()->isCompound()) return;  // a body without solid colliders
        auto* cs = static_cast<const btCompoundShape*>(obj->getCollisionShape());
        for (int i = 0; i < cs->getNumChildShapes(); ++i) {
            const btCollisionShape* child = cs->getChildShape(i);
            auto* c = static_cast<Collider*>(child->getUserPointer());
            // The child's transform is relative to the body, so the body's world transform goes on
            // the left.
            if (!fn(c, static_cast<const btConvexShape*>(child), obj->getWorldTransform() * cs->getChildTransform(i)))
                return;
        }
        return;
    }
    fn(static_cast<Collider*>(obj->getUserPointer()), static_cast<const btConvexShape*>(obj->getCollisionShape()),
       obj->getWorldTransform());
}

bool Overlaps(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb) {
    // Two spheres need no GJK. Squared lengths avoid a root, and touching counts: radii 1 and 2
    // with centres 3 apart give 9 <= 9, an overlap.
    if (a->getShapeType() == SPHERE_SHAPE_PROXYTYPE && b->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        float r = static_cast<const btSphereShape*>(a)->getRadius() + static_cast<const btSphereShape*>(b)->getRadius();
        return (ta.getOrigin() - tb.getOrigin()).length2() <= r * r;
    }
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector gjk(a, b, &simplex, &epa);
    btGjkPairDetector::ClosestPointInput in;
    in.m_transformA = ta;
    in.m_transformB = tb;
    btPointCollector out;
    gjk.getClosestPoints(in, out, nullptr);
    // GJK always finds a distance for separate shapes; no result means the
    // penetration solver gave up on a deep overlap.
    return !out.m_hasResult || out.m_distance <= 0;
}

// Only collects candidates whose bounds meet the query's; the exact shape tests run after the
// broadphase walk is over. Returning true keeps that walk going.
struct AabbCollector : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*>* out;
    int mask;
    bool triggers;
    bool process(const btBroadphaseProxy* proxy) override {
        if (ProxyMayMatch(proxy, mask, triggers)) out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

// Runs fn(collider) for every collider overlapping the query shape until fn
// returns false.
template <typename Fn>
void Overlap(const btConvexShape& query, const btTransform& pose, int mask, QueryTriggerInteraction q, Fn&& fn) {
    PhysicsWorld& w = PhysicsWorld::Get();
    // Moves and switches made since the last step must reach the broadphase before it is asked.
    w.Flush();
    btVector3 mn, mx;
    query.getAabb(pose, mn, mx);
    auto& cand = w.candidates();
    cand.clear();
    AabbCollector collect;
    collect.out = &cand;
    collect.mask = mask;
    collect.triggers = WantTriggers(q);
    w.broadphase().aabbTest(mn, mx, collect);
    // Carries a stop out of the inner walk. ForEachCollider returns nothing, so without this flag
    // a false from fn would end only the current object and the next candidate would still be
    // tested.
    bool go = true;
    for (size_t i = 0; i < cand.size() && go; ++i) {
        ForEachCollider(cand[i], [&](Collider* c, const btConvexShape* shape, const btTransform& t) {
            // Checked again for each collider, because the broadphase filter lets every body
            // through whole. True here means "skip this one and go on".
            if (!Accept(c, mask, collect.triggers)) return true;
            if (!Overlaps(&query, pose, shape, t)) return true;
            go = fn(c);
            return go;
        });
    }
    // Leaves no object pointers behind in the shared buffer.
    cand.clear();
}

// Half extents are made positive and at least 1e-4, so a flat or zero box still has volume for
// Bullet. The margin is at most a quarter of the thinnest side, and the core shrinks by it so that
// core plus margin gives the asked size: a half extent of 0.002 gets margin 0.0005 and core
// 0.0015.
btBoxShape MakeQueryBox(Vector3 halfExtents) {
    btVector3 h(std::max(std::fabs(halfExtents.x), 1e-4f), std::max(std::fabs(halfExtents.y), 1e-4f),
                std::max(std::fabs(halfExtents.z), 1e-4f));
    btBoxShape box(h);
    float m = std::min(kQueryMargin, 0.25f * MinAxis(h));
    box.setMargin(m);
    box.setImplicitShapeDimensions(h - btVector3(m, m, m));
    return box;
}

// A length for rays and sweeps of infinite reach: far enough to leave
// everything in the world behind.
float ReachOf(Vector3 origin, float maxDistance) {
    // A finite reach is used as it is, with negative values cut to 0, which the casts treat as no
    // hit.
    if (std::isfinite(maxDistance)) return std::max(maxDistance, 0.f);
    btVector3 mn, mx;
    PhysicsWorld::Get().broadphase().getBroadphaseAabb(mn, mx);
    btVector3 o = ToBt(origin);
    float far = 0;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: i = 5 (binary 101) takes max x, min y and max z.
        btVector3 corner((i & 1) ? mx.x() : mn.x(), (i & 2) ? mx.y() : mn.y(), (i & 4) ? mx.z() : mn.z());
        far = std::max(far, (corner - o).length());
    }
    // One unit past the farthest corner of the world's bounds, capped so that the end point stays
    // a usable float.
    return std::min(far + 1.f, 1e7f);
}

// Relies on ClosestPoint handing back the position itself when it lies inside the collider.
bool Contains(const Collider* c, Vector3 p) { return c->ClosestPoint(p) == p; }

// Closest hit, or every hit into a sorted buffer.
struct RayCollector : btCollisionWorld::RayResultCallback {
    // The direction must have unit length, since hit points are found as origin plus direction
    // times distance.
    Vector3 origin, dir;
    float length = 0;
    int mask = 0;
    bool triggers = true;
    std::span<RaycastHit> buffer;  // empty: closest only
    int count = 0;
    RaycastHit best;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return ProxyMayMatch(proxy, mask, triggers); }

    // The value returned tells Bullet how much of the ray still matters. In closest mode it
    // shrinks with each nearer hit, so farther objects can be skipped; with a buffer it stays at
    // its starting value, so that every hit is reported.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound, Bullet passes the child's index in the triangle field; -1 stands for an
        // object with a single shape.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = PhysicsWorld::ColliderOf(r.m_collisionObject, child);
        if (!Accept(c, mask, triggers)) return m_closestHitFraction;
        // A collider that contains the ray's origin is not reported.
        if (Contains(c, origin)) return m_closestHitFraction;
        RaycastHit hit;
        hit.collider = c;
        // The fraction runs from 0 to 1 along the ray: 0.25 of a ray 20 long is a distance of 5.
        hit.distance = r.m_hitFraction * length;
        hit.point = origin + dir * hit.distance;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hit.normal = FromBt(n.normalized());
        if (buffer.empty()) {
            if (r.m_hitFraction < m_closestHitFraction) {
                m_closestHitFraction = r.m_hitFraction;
                m_collisionObject = r.m_collisionObject;
                best = hit;
            }
            return m_closestHitFraction;
        }
        // Sorted insert; when full, the farthest falls off.
        int cap = static_cast<int>(buffer.size());
        // Example with three slots holding 2, 5 and 9: a hit at 4 starts at the last slot, 5 moves
        // over the 9, and 4 lands in the middle, giving 2, 4, 5. A hit at 9 or more is turned
        // away, so on a tie in a full buffer the earlier arrival stays.
        if (count == cap && hit.distance >= buffer[static_cast<size_t>(cap - 1)].distance) return m_closestHitFraction;
        int i = count < cap ? count++ : cap - 1;
        while (i > 0 && buffer[static_cast<size_t>(i - 1)].distance > hit.distance) {
            buffer[static_cast<size_t>(i)] = buffer[static_cast<size_t>(i - 1)];
            --i;
        }
        buffer[static_cast<size_t>(i)] = hit;
        m_collisionObject = r.m_collisionObject;
        return m_closestHitFraction;
    }
};

// Keeps the nearest accepted hit of a box sweep. The query shape and its start pose are held here
// for the overlap test on hits at the very start.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
    const btConvexShape* shape = nullptr;
    btTransform start;
    float length = 0;
    int mask = 0;
    bool triggers = true;
    RaycastHit best;
    bool found = false;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return ProxyMayMatch(proxy, mask, triggers); }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = PhysicsWorld::ColliderOf(r.m_hitCollisionObject, child);
        if (!Accept(c, mask, triggers)) return m_closestHitFraction;
        // Of two hits at the same fraction, the first one reported stays.
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        if (r.m_hitFraction <= kStartFraction) {
            // Met at the very start: skip it if the box overlaps it there.
            bool overlapped = false;
            // Finds the hit collider among the object's shapes to get its shape and pose, then
            // ends the walk.
            ForEachCollider(r.m_hitCollisionObject, [&](Collider* cc, const btConvexShape* s, const btTransform& t) {
                if (cc != c) return true;
                overlapped = Overlaps(shape, start, s, t);
                return false;
            });
            // The fraction stays as it was, so the sweep carries on to colliders behind this one.
            // A collider that the box does not overlap at the start is still kept as a hit at
            // nearly zero distance.
            if (overlapped) return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        best.collider = c;
        best.distance = r.m_hitFraction * length;
        // Despite the field's name, Bullet gives this point in world space, so it needs no
        // transform.
        best.point = FromBt(r.m_hitPointLocal);
        best.normal = FromBt(n.normalized());
        found = true;
        return m_closestHitFraction;
    }
};

}  // namespace

// ------------------------------------------------------------- settings

Vector3 Physics::gravity() { return PhysicsWorld::Get().gravity(); }
void Physics::SetGravity(Vector3 g) { PhysicsWorld::Get().SetGravity(g); }
void Physics::SyncTransforms() { PhysicsWorld::Get().Flush(); }

// ------------------------------------------------------------- overlaps

bool Physics::CheckBox(Vector3 center, Vector3 halfExtents, Quaternion orientation, int layerMask,
                       QueryTriggerInteraction q) {
    btBoxShape box = MakeQueryBox(halfExtents);
    bool any = false;
    Overlap(box, btTransform(ToBt(orientation.Normalized()), ToBt(center)), layerMask, q, [&](Collider*) {
        any = true;
        // One overlap settles the answer, so the search stops here.
        return false;
    });
    return any;
}

int Physics::OverlapBoxNonAlloc(Vector3 center, Vector3 halfExtents, std::span<Collider*> results,
                                Quaternion orientation, int layerMask, QueryTriggerInteraction q) {
    // The callback writes before it checks for room, so an empty span has to be turned away first.
    if (results.empty()) return 0;
    btBoxShape box = MakeQueryBox(halfExtents);
    size_t n = 0;
    Overlap(box, btTransform(ToBt(orientation.Normalized()), ToBt(center)), layerMask, q, [&](Collider* c) {
        results[n++] = c;
        // Stops once the last slot is filled. A result equal to the span's size can therefore mean
        // that more colliders overlap. They come in the order found, not by distance.
        return n < results.size();
    });
    return static_cast<int>(n);
}

std::vector<Collider*> Physics::OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation,
                                           int layerMask, QueryTriggerInteraction q) {
    std::vector<Collider*> out;
    btBoxShape box = MakeQueryBox(halfExtents);
    Overlap(box, btTransform(ToBt(orientation.Normalized()), ToBt(center)), layerMask, q, [&](Collider* c) {
        out.push_back(c);
        // Never stops early, so every overlapping collider is collected.
        return true;
    });
    return out;
}

bool Physics::CheckSphere(Vector3 position, float radius, int layerMask, QueryTriggerInteraction q) {
    // A zero or negative radius becomes a tiny sphere, which in effect tests a point.
    btSphereShape sphere(std::max(radius, 1e-4f));
    bool any = false;
    Overlap(sphere, btTransform(btQuaternion::getIdentity(), ToBt(position)), layerMask, q, [&](Collider*) {
        any = true;
        return false;
    });
    return any;
}

int Physics::OverlapSphereNonAlloc(Vector3 position, float radius, std::span<Collider*> results, int layerMask,
                                   QueryTriggerInteraction q) {
    // Same rule as for boxes: the callback needs room for at least one result.
    if (results.empty()) return 0;
    btSphereShape sphere(std::max(radius, 1e-4f));
    size_t n = 0;
    Overlap(sphere, btTransform(btQuaternion::getIdentity(), ToBt(position)), layerMask, q, [&](Collider* c) {
        results[n++] = c;
        return n < results.size();
    });
    return static_cast<int>(n);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 position, float radius, int layerMask,
                                              QueryTriggerInteraction q) {
    std::vector<Collider*> out;
    btSphereShape sphere(std::max(radius, 1e-4f));
    Overlap(sphere, btTransform(btQuaternion::getIdentity(), ToBt(position)), layerMask, q, [&](Collider* c) {
        out.push_back(c);
        return true;
    });
    return out;
}

// ---------------------------------------------------------------- casts

bool Physics::BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, RaycastHit& hit,
                      Quaternion orientation, float maxDistance, int layerMask, QueryTriggerInteraction q) {
    // Cleared first, so a miss or an early return leaves an empty hit, not one from an earlier
    // call.
    hit = RaycastHit{};
    Vector3 dir = direction.normalized();
    // A zero direction gives no path to sweep along.
    if (dir.sqrMagnitude() == 0) return false;
    PhysicsWorld& w = PhysicsWorld::Get();
    w.Flush();
    // Must follow the flush, because an infinite reach is measured from the broadphase's current
    // bounds.
    float length = ReachOf(center, maxDistance);
    if (length <= 0) return false;
    btBoxShape box = MakeQueryBox(halfExtents);
    // Both ends share one rotation, so the box slides without turning.
    btQuaternion rot = ToBt(orientation.Normalized());
    btTransform from(rot, ToBt(center));
    btTransform to(rot, ToBt(center + dir * length));
    SweepCollector sweep;
    sweep.shape = &box;
    sweep.start = from;
    sweep.length = length;
    sweep.mask = layerMask;
    sweep.triggers = WantTriggers(q);
    w.world().convexSweepTest(&box, from, to, sweep, 0.f);
    if (!sweep.found) return false;
    hit = sweep.best;
    return true;
}

bool Physics::BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, Quaternion orientation,
                      float maxDistance, int layerMask, QueryTriggerInteraction q) {
    RaycastHit hit;
    return BoxCast(center, halfExtents, direction, hit, orientation, maxDistance, layerMask, q);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
    hit = RaycastHit{};
    Vector3 dir = direction.normalized();
    if (dir.sqrMagnitude() == 0) return false;
    PhysicsWorld& w = PhysicsWorld::Get();
    w.Flush();
    float length = ReachOf(origin, maxDistance);
    if (length <= 0) return false;
    RayCollector ray;
    ray.origin = origin;
    ray.dir = dir;
    ray.length = length;
    ray.mask = layerMask;
    ray.triggers = WantTriggers(q);
    w.world().rayTest(ToBt(origin), ToBt(origin + dir * length), ray);
    // The collector sets a collider only on an accepted hit, so null means the ray met nothing.
    if (!ray.best.collider) return false;
    hit = ray.best;
    return true;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, q);
}

// Fills results from nearest to farthest and returns how many were written; slots past that count
// are left as they were.
int Physics::RaycastNonAlloc(Vector3 origin, Vector3 direction, std::span<RaycastHit> results, float maxDistance,
                             int layerMask, QueryTriggerInteraction q) {
    Vector3 dir = direction.normalized();
    if (results.empty() || dir.sqrMagnitude() == 0) return 0;
    PhysicsWorld& w = PhysicsWorld::Get();
    w.Flush();
    float length = ReachOf(origin, maxDistance);
    if (length <= 0) return 0;
    RayCollector ray;
    ray.origin = origin;
    ray.dir = dir;
    ray.length = length;
    ray.mask = layerMask;
    ray.triggers = WantTriggers(q);
    // A non-empty buffer switches the collector from closest hit to sorted insertion.
    ray.buffer = results;
    w.world().rayTest(ToBt(origin), ToBt(origin + dir * length), ray);
    return ray.count;
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                            QueryTriggerInteraction q) {
    // A full buffer cannot show whether hits were dropped, so the ray is cast again with four
    // times the room until at least one slot stays free. Exactly 64 hits, for example, cause a
    // second cast with 256 slots, after which the list is cut to 64.
    std::vector<RaycastHit> out(64);
    for (;;) {
        int n = RaycastNonAlloc(origin, direction, out, maxDistance, layerMask, q);
        if (n < static_cast<int>(out.size())) {
            out.resize(static_cast<size_t>(n));
            return out;
        }
        out.resize(out.size() * 4);  // full: there may be more
    }
}

// Without a collider the point itself comes back. No flush is needed for the answer, which comes
// from the collider and its transform.
Vector3 Physics::ClosestPoint(Vector3 point, const Collider* collider) {
    return collider ? collider->ClosestPoint(point) : point;
}

}  // namespace platform
