#pragma once
// One tree of a blocker: one of several tree meshes, and a blocker collider
// that follows the cat's invincibility.
#include <vector>

#include "platform/render/mesh.h"
#include "world/invincible_blocker.h"

namespace platform {
class MeshRenderer;
class Collider;
}  // namespace platform

namespace Mewlark {

class TileTree : public InvincibleBlocker {
public:
    platform::MeshRenderer* meshFilter = nullptr;
    std::vector<platform::MeshPtr> treeMeshList;
    platform::Collider* collider = nullptr;

    void RemapReferences(const platform::Remapper& m) override;
    // Picks one tree mesh uniformly.
    void Init();

protected:
    void OnInvincibleSet(bool invincible) override;
};

}  // namespace Mewlark
