#pragma once
// A sphere collider of `radius` around `center`; the radius grows with the
// largest axis of its object's world scale.
#include "platform/physics/collider.h"

namespace platform {

class SphereCollider : public Collider {
public:
    SphereCollider() { PrepareState(); }
    SphereCollider(const SphereCollider& o) : Collider(o), radius_(o.radius_) { PrepareState(); }

    float radius() const { return radius_; }
    void SetRadius(float r);

    float WorldRadius() const;

    Vector3 ClosestPoint(Vector3 position) const override;

private:
    Kind kind() const override { return Kind::Sphere; }
    float radius_ = 0.5f;
};

}  // namespace platform
