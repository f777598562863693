#pragma once
// The world's templates, registered as resources: "Templates/Tile" (a
// TileObj_InGame with its parts), "Templates/Fish" (a FishObj) and
// "Templates/Box" (a BoxObj). Templates are built inactive, so that pool
// copies wake only when a pool first hands them out.
//
// Placement the templates assume (the scene sets it):
//  - the tile parent stands at world y -10: a tile of height level h is placed
//    at local y 2h + 8 and has its walkable top at local y 1, so the top is at
//    world y 2h - 1 (level 1: y 1, where the cat runs);
//  - the fish parent stands at the origin: a fish of height 1 floats at y 2.
//
// Colliders, in tile space: the top ("Tile", layer "PlayerGroundCheck") is a
// 2 x 0.4 x 2 slab from y 0.6 to 1; the walls ("TileWall") fill the column
// below it (their top stays at y 0.6 however far the tile stretches them);
// blockers ("Blocker") reach from the top to 3 above it, out of a jump's
// reach: two trees of 0.9 x 3 x 0.9 at x -0.5 and 0.5, a big stone of
// 1.8 x 3 x 1.5, the dropped rock 1.6 x 3 x 1.6 and a standing dragon
// 1.6 x 2.9 x 1.6 from 0.1 above the top; a flying dragon's box starts 2.5
// above the top. Fish: a trigger sphere of radius 0.55 ("Fish", layer
// "Fish"); boxes: a 1.2 trigger cube ("Box").
#include "platform/core/game_object.h"

namespace Mewlark {

namespace WorldLayers {
inline constexpr int kPlayerGroundCheck = 8;
inline constexpr int kFish = 9;
// Names layers 8 and 9 "PlayerGroundCheck" and "Fish" unless those names exist already.
void Define();
}  // namespace WorldLayers

// Tile parent height that puts a level-1 top at world y 1.
inline constexpr float kTileParentY = -10.f;

void BuildTileTemplate(platform::GameObject* root);
void BuildFishTemplate(platform::GameObject* root);
void BuildBoxTemplate(platform::GameObject* root);

// Defines the layers and registers the three templates (once per process is
// enough; again is harmless).
void RegisterWorldTemplates();

}  // namespace Mewlark
