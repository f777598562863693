#pragma once
// Smooth drawing of a body that physics moves at fixed steps. Physics moves
// the body's own transform only at each step, so at a frame rate that is not a
// multiple of the step rate a body drawn where physics left it stands still on
// some frames and jumps on others. This component leaves the body alone and
// places a child, `view` (the model that is drawn, with no colliders), between
// the body's pose before the last step and its pose now, by how far the frame's
// game time has gone into the next step. The view trails physics by at most
// one step. A body that moves further than `snapDistance` in one go (a
// teleport, a restart) is drawn where it is at once.
#include "platform/base/math.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"

namespace platform {

class RigidbodyInterpolation : public Component {
public:
    Transform* view = nullptr;  // a child of this object; its local pose at rest is the origin
    float snapDistance = 3.f;

    // Where the body is drawn this frame (its transform's position when it
    // has not moved at a step yet).
    Vector3 RenderedPosition() const;

    void RemapReferences(const Remapper& m) override { m.Remap(view); }
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void BeforeStep();

    Vector3 before_{};  // the body's position just before the last step
    bool haveBefore_ = false;
    EventHandle beforeStep_ = 0;
};

}  // namespace platform
