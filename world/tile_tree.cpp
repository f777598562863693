/*
 * Draws a tree's mesh from its list and makes its collider a trigger while the cat is invincible.
 */
#include "platform/physics/collider.h"
#include "world/random_mesh.h"
#include "world/tile_tree.h"

namespace Mewlark {

void TileTree::RemapReferences(const platform::Remapper& m) {
    m.Remap(meshFilter);
    m.Remap(collider);
}
void TileTree::Init() { PickRandomMesh(meshFilter, treeMeshList); }
void TileTree::OnInvincibleSet(bool invincible) {
    if (collider) collider->SetIsTrigger(invincible);
}

}  // namespace Mewlark
