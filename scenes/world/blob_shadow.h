#pragma once
// A soft round shadow on the ground under something that moves or floats (the
// cat, the dragons, the fish), so a player can judge where it is over the
// tiles. A flat disc, dark in the middle and clear at the rim, laid on the
// first walkable top below the caster; it shrinks and fades as the caster
// rises, and hides when nothing is below. It looks again only when the caster
// has moved, so still fish cost nothing after their first frame.
#include <memory>

#include "platform/base/math.h"
#include "platform/core/game_object.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace Mewlark::Scenes {

class BlobShadow : public platform::Component {
public:
    platform::Transform* caster = nullptr;  // null: the parent of this object
    float radius = 0.5f;                    // at the ground
    float fadeHeight = 8.f;                 // above this the shadow is at its smallest
    int groundLayerMask = 0;                // what it lies on (walkable tops)

    // Adds a shadow object under `parent` that follows `caster` (or `parent`).
    static BlobShadow* Attach(platform::GameObject* parent, float radius, platform::Transform* caster = nullptr);
    // The disc mesh and the material all shadows share.
    static const platform::MeshPtr& DiscMesh();
    static const std::shared_ptr<platform::Material>& ShadowMaterial();

    bool visible() const;
    float heightAbove() const { return height_; }

    void RemapReferences(const platform::Remapper& m) override {
        m.Remap(caster);
        m.Remap(renderer_);
    }
    void OnEnable() override;
    void LateUpdate() override;

private:
    void Cast();
    platform::MeshRenderer* renderer_ = nullptr;
    platform::Vector3 castFrom_{};
    bool cast_ = false;
    float height_ = 0;
};

}  // namespace Mewlark::Scenes
