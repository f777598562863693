#pragma once
// Whether a player who steers and jumps well can run through a map.
//
// The check plays the cat's motion at the physics step (0.02 s): constant
// forward speed, steering left/right/straight at every step, a jump from the
// ground at any step, the two gravities, standing and landing where the
// ground check box touches a top (landing on the way up too), and death by a
// wall, a blocker, a flying dragon (touching counts) or a fall below the
// world. It searches every
// reachable state (lateral position on the 0.15-unit steering grid, height
// state) at once, so a map passes only if some sequence of inputs carries the
// cat from the entry to the exit. The values it assumes are RunPhysics below;
// tools/mapgen/README.md derives what they mean for jumps.
//
// Contract between maps: a map other than map 1 is entered at the front edge
// of its row 1, the cat running on level 1 centred in lane 0; map 1 is entered
// at row 0 (where the run starts). A map is passed when the cat reaches the
// front edge of row mapLength + 1 running on level 1 centred in lane 0, which
// is where the next map's row 1 begins. Traps are taken at their worst: a tile
// that may carry several kinds on a layer counts as carrying all of them.
// Lanes -4..4 without a tile are open air (the cat may fly over them); beyond
// them stand the decoration hills, counted as walls.
#include <string>
#include <vector>

#include "world/mapdata/map_list_data.h"

namespace Mewlark {

struct RunPhysics {
    float physicsStep = 0.02f;       // s
    float sideSpeed = 7.5f;          // units/s at full steering
    float jumpSpeed = 12.f;          // vertical speed added by a jump
    float jumpGravity = 27.5f;       // units/s^2 while jumping
    float fallGravity = 75.f;        // units/s^2 otherwise (walking off a ledge)
    float fallLimitY = -1.f;         // below this the run ends
    float bodyHalfWidth = 0.5f;      // cat body box, feet at the cat's y
    float bodyHalfLength = 0.5f;
    float bodyHeight = 1.2f;
    float stepTolerance = 0.05f;     // a tile top higher than the feet by more is a wall
    float blockerHeight = 3.0f;      // trees, stones, standing dragons, falling rocks: cell-wide, from the top up
    float airDragonBottom = 2.5f;    // a flying dragon's hit zone above its tile's top
    float airDragonTop = 4.5f;
    // Timing slack the check demands of the player: a jump starts, and a
    // landing counts, only with the cat this far inside the tiles of one level
    // (lengthwise and sideways). Without it a frame-perfect jump would pass.
    float footingMargin = 0.25f;
    // The physics reports a solid contact from this far apart: a body that
    // touches a wall or a blocker (or comes this close) has hit it.
    float contactDistance = 0.01f;
    // The ground check: a box of this half size (across and along) under the
    // feet, which stand this high over a top. The cat stands while the box
    // touches a top of its level; in the air it lands on a top (rising or
    // falling) once its feet come within the window around it, wherever the
    // box touches, and is put on the top.
    float groundBoxHalf = 0.4f;
    float feetLift = 0.035f;
    float landAbove = 0.15f;  // feet less than this above a top ...
    float landBelow = 0.45f;  // ... and less than this below it

    // World y of the top face of a tile of height level `level`.
    static float TileTop(int level) { return 2.f * static_cast<float>(level) - 1.f; }
    // Forward speed at a distance run (metres): 12, growing 0.2 per 100 m, at most 16.
    static float ForwardSpeed(double distance);
};

struct PassabilityResult {
    bool passable = true;
    std::string problem;   // empty when passable
};

class MapPassability {
public:
    // Longer maps are reported, not followed (the map tool makes at most 149 rows).
    static constexpr int kMaxCheckedRows = 2000;

    explicit MapPassability(RunPhysics physics = {}) : physics_(physics) {}

    // One trap layer at one forward speed. `isBaseMap` selects map 1's entry.
    PassabilityResult CheckLayer(const MapData& map, int trapLayerId, float forwardSpeed, bool isBaseMap) const;

    // One trap layer at one forward speed, entered `phase` (0..1) of a
    // physics step's travel past the entry edge: the run meets a map at any
    // offset from the step grid, and a wall one grid reaches past another
    // may clear.
    PassabilityResult CheckLayer(const MapData& map, int trapLayerId, float forwardSpeed, bool isBaseMap,
                                 float phase) const;

    // Every trap layer (layer 0 when the map has none) at every speed of
    // CheckedSpeeds(), each entered at kEntryPhases offsets; the first failure found.
    PassabilityResult Check(const MapData& map) const;

    // The forward speeds the run reaches: 12 to 16 by halves, and the speeds a
    // single-precision position makes of 16 far out (a step of 0.32 rounds to
    // 0.3203 from 4 km on and to 0.3125 from 65 km on).
    static const std::vector<float>& CheckedSpeeds();
    static constexpr int kEntryPhases = 3;

    // Rows by which the world advances after the map: mapLength, or the span of
    // its tile rows when mapLength is 0 or less (as the world builder measures).
    static int EffectiveLength(const MapData& map);

    const RunPhysics& Physics() const { return physics_; }

private:
    RunPhysics physics_;
};

}  // namespace Mewlark
