#pragma once
// The world's procedural models, in the house style (soft pastel palette,
// flat shading): tile tops and base columns, trees, big stones and rocks, the
// small fill objects, top decorations, warning markers, the dragon and its
// skins, the fish and the two box looks. Meshes are built once and shared.
//
// Tile space: a tile is 2 x 2 units with its walkable top at local y 1.
#include <vector>

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/model_builder.h"

namespace Mewlark::WorldModels {

// Tile tops: 2 x 0.5 x 2 slabs whose top face is at y 1 (grass, moss, meadow).
const std::vector<platform::MeshPtr>& TileTops();
// Base columns from y -1 to 0.5833 (the tile stretches them to its height:
// their top stays under the slab whatever the height).
const std::vector<platform::MeshPtr>& TileBases();

// Models standing on their base at y 0.
const std::vector<platform::MeshPtr>& Trees();       // about 3 tall, within 0.9 across
const std::vector<platform::MeshPtr>& BigStones();   // about 2.2 tall, 1.8 across
const std::vector<platform::MeshPtr>& Rocks();       // the dragon's rock, about 1.8 across

// Fill objects lying on the top.
const std::vector<platform::MeshPtr>& FillStones();
const std::vector<platform::MeshPtr>& FillGrass();
const std::vector<platform::MeshPtr>& FillBranches();
// Top decorations of the decoration heaps: flowers, mushrooms, bushes.
const std::vector<platform::MeshPtr>& TopDecorations();

// Warning markers, lying just above the top.
platform::MeshPtr DragonDropMarker();  // a shadow ring where the rock lands
platform::MeshPtr TileDropMarker();    // a cracked frame round the edge
// Their material: unlit, showing the vertex colours as they are.
platform::MaterialPtr MarkerMaterial();

// The dragon, about 2 tall with its feet at y 0, facing +z: the body (with
// head, belly, legs and tail, white where the skin tints), the two wings
// (hinged at their root, at the origin) and the eyes (never tinted).
struct DragonMeshes {
    platform::MeshPtr body, wingLeft, wingRight, eyes;
    platform::Vector3 wingLeftRoot, wingRightRoot;
};
const DragonMeshes& Dragon();
// 33 pastel skins (materials tinting the dragon's vertex colours).
const std::vector<platform::MaterialPtr>& DragonSkins();

// The fish, about 0.9 long, facing +z, centred.
platform::MeshPtr Fish();
// The two box looks, about 1.2 across, standing on y -0.6 (centred).
platform::MeshPtr SkillBox();  // a pastel carrier with a paw and a ribbon
platform::MeshPtr FishBox();   // a wooden crate full of fish

}  // namespace Mewlark::WorldModels
