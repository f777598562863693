/*
 * Gives a stone a randomly drawn mesh and makes its collider a trigger exactly while invincibility
 * is set; either reference may be null.
 */
#include "platform/physics/collider.h"
#include "world/random_mesh.h"
#include "world/tile_big_stone.h"

namespace Mewlark {

void TileBigStone::RemapReferences(const platform::Remapper& m) {
    m.Remap(meshFilter);
    m.Remap(collider);
}
void TileBigStone::Init() { PickRandomMesh(meshFilter, stoneMeshList); }
void TileBigStone::OnInvincibleSet(bool invincible) {
    if (collider) collider->SetIsTrigger(invincible);
}

}  // namespace Mewlark
