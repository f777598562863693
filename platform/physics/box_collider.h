#pragma once
// A box collider: an oriented box of `size` around `center`, turned and
// scaled with its object.
#include "platform/physics/collider.h"

namespace platform {

class BoxCollider : public Collider {
public:
    BoxCollider() { PrepareState(); }
    BoxCollider(const BoxCollider& o) : Collider(o), size_(o.size_) { PrepareState(); }

    // Full edge lengths in the object's local space.
    Vector3 size() const { return size_; }
    void SetSize(Vector3 s);

    // Half extents in world space (size times the absolute world scale, halved).
    Vector3 WorldHalfExtents() const;

    Vector3 ClosestPoint(Vector3 position) const override;

private:
    Kind kind() const override { return Kind::Box; }
    Vector3 size_{1, 1, 1};
};

}  // namespace platform
