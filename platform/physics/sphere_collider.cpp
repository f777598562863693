/*
 * Sizes a sphere collider in world space and finds the point of it nearest to a given position.
 */
#include "platform/physics/sphere_collider.h"

#include <algorithm>
#include <cmath>

namespace platform {

void SphereCollider::SetRadius(float r) {
    radius_ = r < 0 ? 0 : r;
    ShapeChanged();
}

float SphereCollider::WorldRadius() const {
    Vector3 s = transform()->lossyScale();
    return radius_ * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

Vector3 SphereCollider::ClosestPoint(Vector3 position) const {
    Vector3 c = WorldCenter();
    Vector3 d = position - c;
    float r = WorldRadius();
    float m = d.magnitude();
    // Inside points return unchanged, which also keeps a zero m out of the division.
    if (m <= r) return position;
    return c + d * (r / m);
}

}  // namespace platform
