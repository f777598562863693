#pragma once
// A big stone (or the rock a dragon drops): one of several stone meshes, and a
// blocker collider that follows the cat's invincibility.
#include <vector>

#include "platform/render/mesh.h"
#include "world/invincible_blocker.h"

namespace platform {
class MeshRenderer;
class Collider;
}  // namespace platform

namespace Mewlark {

class TileBigStone : public InvincibleBlocker {
public:
    platform::MeshRenderer* meshFilter = nullptr;
    std::vector<platform::MeshPtr> stoneMeshList;
    platform::Collider* collider = nullptr;

    void RemapReferences(const platform::Remapper& m) override;
    // Picks one stone mesh uniformly.
    void Init();

protected:
    void OnInvincibleSet(bool invincible) override;
};

}  // namespace Mewlark
