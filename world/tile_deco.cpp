/*
 * Gives a tile decoration its look, drawing a mesh from its list.
 */
#include "world/random_mesh.h"
#include "world/tile_deco.h"

namespace Mewlark {

void TileDeco::RemapReferences(const platform::Remapper& m) { m.Remap(meshFilter); }
void TileDeco::Init() { PickRandomMesh(meshFilter, decoMeshList); }

}  // namespace Mewlark
