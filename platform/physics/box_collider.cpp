/*
 * Gives a box collider its size, its scaled extents and its nearest point.
 */
#include "platform/physics/box_collider.h"

#include <algorithm>
#include <cmath>

namespace platform {

void BoxCollider::SetSize(Vector3 s) {
    size_ = s;
    ShapeChanged();
}

Vector3 BoxCollider::WorldHalfExtents() const {
    // A mirrored object has negative scale; the absolute values keep the extents valid as clamp
    // limits.
    Vector3 s = Vector3::Scale(size_, transform()->lossyScale());
    return {std::fabs(s.x) * 0.5f, std::fabs(s.y) * 0.5f, std::fabs(s.z) * 0.5f};
}

Vector3 BoxCollider::ClosestPoint(Vector3 position) const {
    Vector3 c = WorldCenter();
    Quaternion r = transform()->rotation();
    Vector3 h = WorldHalfExtents();
    Vector3 local = r.Inverse() * (position - c);
    Vector3 clamped{std::clamp(local.x, -h.x, h.x), std::clamp(local.y, -h.y, h.y), std::clamp(local.z, -h.z, h.z)};
    // Returning the input itself avoids rounding from the rotation, so callers can detect "inside"
    // by comparing points.
    if (clamped == local) return position;  // inside
    return c + r * clamped;
}

}  // namespace platform
