#pragma once
// Scene queries and world settings of the physics layer, and the one header
// game code includes for physics.
//
// Queries see every move made before them (no step needed). Layer masks are
// bit sets of GameObject::layer values (LayerMask::GetMask). Whether queries
// report triggers follows QueryTriggerInteraction (by default the global
// Physics::queriesHitTriggers, true). The NonAlloc forms fill a caller's
// buffer and do not allocate once the layer's own scratch space has grown to
// the largest query; when more colliders match than the buffer holds, the
// extra ones are left out (ray casts keep the nearest).
//
// The world steps once per fixed step of the engine (0.02 s of game time,
// before FixedUpdate); at time scale 0 it does not step.
#include <limits>
#include <span>
#include <vector>

#include "platform/base/math.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/constant_force.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"

namespace platform {

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Collider* collider = nullptr;

    Rigidbody* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
    Transform* transform() const { return collider ? collider->transform() : nullptr; }
    GameObject* gameObject() const { return collider ? collider->gameObject() : nullptr; }
};

class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    static constexpr int kIgnoreRaycastLayer = 1 << 2;
    static constexpr int DefaultRaycastLayers = ~kIgnoreRaycastLayer;
    static constexpr int AllLayers = ~0;

    static Vector3 gravity();
    static void SetGravity(Vector3 g);
    static inline bool queriesHitTriggers = true;

    // Box of the given half extents, turned by `orientation`.
    static bool CheckBox(Vector3 center, Vector3 halfExtents, Quaternion orientation = Quaternion::identity(),
                         int layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static std::vector<Collider*> OverlapBox(Vector3 center, Vector3 halfExtents,
                                             Quaternion orientation = Quaternion::identity(),
                                             int layerMask = AllLayers,
                                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static int OverlapBoxNonAlloc(Vector3 center, Vector3 halfExtents, std::span<Collider*> results,
                                  Quaternion orientation = Quaternion::identity(), int layerMask = AllLayers,
                                  QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

    static bool CheckSphere(Vector3 position, float radius, int layerMask = DefaultRaycastLayers,
                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static std::vector<Collider*> OverlapSphere(Vector3 position, float radius, int layerMask = AllLayers,
                                                QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static int OverlapSphereNonAlloc(Vector3 position, float radius, std::span<Collider*> results,
                                     int layerMask = AllLayers,
                                     QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

    // Sweeps the box from `center` along `direction` for up to maxDistance and
    // reports the first collider it meets: the contact point, the surface
    // normal and the distance travelled. Colliders the box overlaps where it
    // starts are not reported.
    static bool BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, RaycastHit& hit,
                        Quaternion orientation = Quaternion::identity(), float maxDistance = kInfinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction,
                        Quaternion orientation = Quaternion::identity(), float maxDistance = kInfinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

    // The nearest collider along the ray. A collider the ray starts inside is
    // not reported.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Every collider along the ray, nearest first, into the caller's buffer;
    // returns how many were written.
    static int RaycastNonAlloc(Vector3 origin, Vector3 direction, std::span<RaycastHit> results,
                               float maxDistance = kInfinity, int layerMask = DefaultRaycastLayers,
                               QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                                              int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

    // The point on `collider` nearest to `point` (see Collider::ClosestPoint).
    static Vector3 ClosestPoint(Vector3 point, const Collider* collider);

    // Applies pending transform changes to the world now. Queries and steps do
    // this themselves; it is here for code that reads Bullet state directly.
    static void SyncTransforms();
};

}  // namespace platform
