// Index of this file:
// [SECTION] the motion model
// [SECTION] the brain
// [SECTION] seeing
// [SECTION] the model
// [SECTION] the search
// [SECTION] component
// [SECTION] tracing

#include "headless/autopilot.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/base/config.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "run/game_layers.h"
#include "world/tile_coloring.h"
#include "world/tile_obj_in_game.h"

namespace Mewlark::Scenes {
using namespace platform;

namespace {

// [SECTION] the motion model
// The cat's motion as the physics step plays it (the values the maps were
// made for: tools/mapgen/README.md). Heights are the feet's, with a top under
// the feet when standing (the game keeps the feet 0.035 above it).
constexpr float kStep = 0.02f;
constexpr float kSideSpeed = 7.5f;
constexpr float kJumpSpeed = 12.f;
constexpr float kJumpGravity = 27.5f;
constexpr float kFallGravity = 75.f;
constexpr float kFeetLift = 0.035f;
constexpr float kFallLimit = -1.f;
constexpr float kBodyHalfWidth = 0.5f;
constexpr float kBodyHalfLength = 0.5f;
constexpr float kBodyHeight = 1.2f;
constexpr float kStepTolerance = 0.05f;  // a top higher than the feet by more is a wall
constexpr float kBlockerHeight = 3.f;    // blockers fill their cell from the top up
constexpr float kBlockerMargin = 0.15f;  // sideways room kept from a blocker's cell (turned trees reach 0.14 out)
constexpr float kAirBottom = 2.5f;       // a flying dragon's zone above its top
constexpr float kAirTop = 4.5f;
constexpr float kFooting = 0.25f;        // a take-off and a landing only this far inside the tiles
constexpr float kGroundBox = 0.4f;       // the ground check's half size: the cat stands while it touches a top
constexpr float kContact = 0.01f;        // the physics reports a solid contact from this far apart
// In the air the ground check puts the cat on a top, rising or falling, once
// its feet are less than kLandAbove over it and less than kLandBelow under it
// and the box touches it.
constexpr float kLandAbove = 0.15f;
constexpr float kLandBelow = 0.45f;

// Room the plans keep, so that a path stays open from one frame to the next
// whatever the rounding of the cat's place. Plans keep much room when they
// can, less when they must, and at the last go to the game's own limits
// (where a take-off and a landing need only the ground check touching a top,
// not the footing the map check demands).
struct Margins {
    float halfLength;  // the body's half length against walls and blockers
    float wallSide;    // sideways room from a higher tile (touching one is hitting it)
    float blockSide;   // sideways room from a blocker's cell
    float footing;     // footing for a take-off and a landing (below 0: the ground check touching)
    float support;     // how far the ground check must reach onto a top to count
};
constexpr int kMarginLevels = 3;
constexpr Margins kMargins[kMarginLevels] = {
    {kBodyHalfLength + 0.15f, 0.2f, kBlockerMargin + 0.15f, kFooting + 0.1f, 0.1f},  // careful
    {kBodyHalfLength + 0.05f, 0.1f, kBlockerMargin + 0.05f, 0.1f, 0.05f},             // some room
    {kBodyHalfLength + kContact + 0.005f, 0.05f, kBlockerMargin, -1.f, 0.03f},        // the game's limits
};
const char* const kMarginNames[kMarginLevels] = {"", " (less room)", " (no room)"};

float TileTop(int level) { return 2.f * static_cast<float>(level) - 1.f; }
int RowOf(float z) { return static_cast<int>(std::floor((z + 1.f) / 2.f)); }

// Lateral positions on the steering grid: x = (bit - kCentre) * kDx; the cat
// starts at x 0 and moves by whole steps, so it stays on the grid.
constexpr int kBits = 165;
constexpr int kCentre = 82;
constexpr float kDx = kSideSpeed * kStep;
constexpr int kLaneMin = -5, kLaneMax = 5;  // lanes +-5: the hills beyond the run
constexpr int kModelLanes = kLaneMax - kLaneMin + 1;
float BitX(int b) { return static_cast<float>(b - kCentre) * kDx; }

struct Mask {
    std::uint64_t w[3] = {0, 0, 0};
    static constexpr std::uint64_t kTop = (std::uint64_t{1} << (kBits - 128)) - 1;

    void Set(int b) { w[b >> 6] |= std::uint64_t{1} << (b & 63); }
    bool Test(int b) const { return b >= 0 && b < kBits && ((w[b >> 6] >> (b & 63)) & 1); }
    bool Any() const { return (w[0] | w[1] | w[2]) != 0; }
    bool None() const { return !Any(); }
    Mask operator&(const Mask& o) const { return {{w[0] & o.w[0], w[1] & o.w[1], w[2] & o.w[2]}}; }
    Mask operator|(const Mask& o) const { return {{w[0] | o.w[0], w[1] | o.w[1], w[2] | o.w[2]}}; }
    Mask operator~() const { return {{~w[0], ~w[1], ~w[2] & kTop}}; }
    Mask& operator|=(const Mask& o) { return *this = *this | o; }
    Mask& operator&=(const Mask& o) { return *this = *this & o; }
    // One step to +x / -x.
    Mask Up() const { return {{w[0] << 1, (w[1] << 1) | (w[0] >> 63), ((w[2] << 1) | (w[1] >> 63)) & kTop}}; }
    Mask Down() const { return {{(w[0] >> 1) | (w[1] << 63), (w[1] >> 1) | (w[2] << 63), w[2] >> 1}}; }
};

// Steering choices as a set: bit 0 left, bit 1 straight, bit 2 right.
constexpr std::uint8_t kSteerAll = 7;
std::uint8_t SteerBit(int d) { return static_cast<std::uint8_t>(1 << (d + 1)); }
int SteerOf(std::uint8_t allow) { return allow == SteerBit(-1) ? -1 : allow == SteerBit(1) ? 1 : 0; }
Mask Steer(const Mask& m, std::uint8_t allow) {
    Mask r;
    if (allow & 2) r |= m;
    if (allow & 4) r |= m.Up();
    if (allow & 1) r |= m.Down();
    return r;
}
// The positions the steering `allow` carries into m.
Mask SteerBack(const Mask& m, std::uint8_t allow) {
    Mask r;
    if (allow & 2) r |= m;
    if (allow & 4) r |= m.Down();
    if (allow & 1) r |= m.Up();
    return r;
}

struct LaneMasks {
    Mask body[kModelLanes];       // the body comes within the wall margin of the lane
    Mask blockBody[kModelLanes];  // the body comes within the blocker margin of it
    Mask centre[kModelLanes];     // the body's centre is in the lane
    Mask groundBox[kModelLanes];  // the ground check reaches into the lane
    Mask groundNear[kModelLanes]; // ... or comes within the contact distance of it (it may land there)
    Mask core[kModelLanes];       // the centre is within half a unit of the lane's middle
    Mask inner[kModelLanes];      // firm footing inside the lane
    Mask edgeRight[kModelLanes];  // firm footing across the lane's right edge
    explicit LaneMasks(const Margins& mg) {
        for (int lane = kLaneMin; lane <= kLaneMax; ++lane) {
            int i = lane - kLaneMin;
            float lo = 2.f * static_cast<float>(lane) - 1.f, hi = lo + 2.f;
            for (int b = 0; b < kBits; ++b) {
                float x = BitX(b);
                if (x - kBodyHalfWidth - mg.wallSide < hi && x + kBodyHalfWidth + mg.wallSide > lo) body[i].Set(b);
                if (x - kBodyHalfWidth - mg.blockSide < hi && x + kBodyHalfWidth + mg.blockSide > lo) blockBody[i].Set(b);
                if (x >= lo && x < hi) centre[i].Set(b);
                if (x + kGroundBox - mg.support > lo && x - kGroundBox + mg.support < hi) groundBox[i].Set(b);
                if (x + kGroundBox + kContact > lo && x - kGroundBox - kContact < hi) groundNear[i].Set(b);
                if (std::fabs(x - 2.f * static_cast<float>(lane)) <= 0.5f) core[i].Set(b);
                if (x - mg.footing >= lo && x + mg.footing < hi) inner[i].Set(b);
                if (x < hi + mg.footing && x + mg.footing >= hi && x - mg.footing < hi) edgeRight[i].Set(b);
            }
        }
    }
};
const LaneMasks& LanesFor(int level) {
    static const LaneMasks masks[kMarginLevels] = {LaneMasks(kMargins[0]), LaneMasks(kMargins[1]), LaneMasks(kMargins[2])};
    return masks[level];
}

constexpr int kMaxAirTicks = 160;
struct Trajectory {
    float y[kMaxAirTicks + 1];
    float vy[kMaxAirTicks + 1];
    // Integrated as the physics step does: velocity first, then position.
    void Make(float y0, float v0, float gravity) {
        y[0] = y0;
        vy[0] = v0;
        for (int k = 1; k <= kMaxAirTicks; ++k) {
            vy[k] = vy[k - 1] - gravity * kStep;
            y[k] = y[k - 1] + vy[k] * kStep;
        }
    }
};

// kNow: the flight the cat is in; kLanded: standing on the tick a jump came
// down (a jump asked for during the flight was dropped, so none goes off here).
enum Kind : std::uint8_t { kGround = 0, kJump = 1, kFall = 2, kNow = 3, kLanded = 4 };
bool Standing(std::uint8_t k) { return k == kGround || k == kLanded; }

constexpr int kMaxTicks = 160;     // planning horizon (3.2 s)
constexpr int kMaxEntries = 192;   // states per tick
constexpr int kGridRows = Autopilot::kLookRows + 4;
constexpr int kMaxLevels = 8;
constexpr int kSeenRows = 64;

struct Entry {
    Kind kind = kGround;
    std::int8_t level = 0;
    std::int16_t k = 0;
    Mask r, b, firm;  // reachable, leading to the goal, firm footing for a take-off
    std::int16_t dStay = -1, dOff = -1, dJump = -1, dNext = -1;
    std::int8_t nLand = 0;
    std::int16_t landDest[2] = {-1, -1};
    Mask landMask[2];
};

struct Tick {
    float z = 0;
    std::uint8_t steer = kSteerAll;  // the steering choices from this tick on to the next
    bool jumpFree = false;           // a take-off may be chosen here
    bool jumpForced = false;         // a jump asked for earlier goes off here
    int n = 0;
    std::int16_t groundOf[kMaxLevels];
    std::int16_t landedOf[kMaxLevels];
    Entry e[kMaxEntries];
};

struct LaneDanger {
    float wallBelow, blockBelow;  // dead while the feet are below these
    float airLo[2], airHi[2];
    int airCount;
};

}  // namespace

// [SECTION] the brain

struct Autopilot::Brain {
    // What was seen of each row, looked at once as it comes into view.
    struct Seen {
        bool ground = false;  // a top over the fall line
        bool tile = false;    // any tile (also a sunken one)
        int level = 0;
        bool blocked = false, air = false, drops = false;
        bool rock = false;  // a rock falls on it: deadly at any height while it falls
        std::uint8_t fish = 0;
    };
    struct SeenRow {
        int row = INT_MIN;
        Seen cells[Autopilot::kLanes];
    };
    std::array<SeenRow, kSeenRows> seen;
    int lookedUpTo = INT_MIN;

    // The model of the rows the plan runs over.
    struct Cell {
        bool hasTile = false, column = false, blocked = false, noFly = false, tall = false;
        int level = 0;
        float top = 0;
    };
    int gridRow0 = 0;
    Cell grid[kGridRows][kModelLanes];
    int levels[kMaxLevels];
    int nLevels = 0;

    // What the cat is doing, as seen frame by frame.
    bool started = false;
    long long lastTicks = -1;
    long long lastTickFrame = 0;
    Vector3 lastPos{};
    float vy = 0, vz = 12.f;
    bool airJump = false;     // the flight now began with a jump (its gravity is the lighter one)
    bool groundNow = false;
    int levelNow = 1;

    // Decisions by frame (steering held, jump asked).
    static constexpr int kHist = 16;
    std::int8_t steerAt[kHist] = {};
    long long steerFrame[kHist] = {};
    int SteerOfFrame(long long f) const {
        size_t slot = static_cast<size_t>(f & (kHist - 1));
        return steerFrame[slot] == f ? steerAt[slot] : 0;
    }
    void RecordSteer(long long f, int steer) {
        size_t slot = static_cast<size_t>(f & (kHist - 1));
        steerAt[slot] = static_cast<std::int8_t>(steer);
        steerFrame[slot] = f;
    }
    void Trace(std::FILE* out, int detail, long long frame, long long tick, Vector3 p, int steer, bool jump) const;

    // The coming ticks as this frame sees them (index 0: the tick just made):
    // the steering the keys pressed so far still give, where a take-off may
    // be chosen or a jump asked for earlier goes off, and the first tick this
    // frame's keys reach.
    struct Schedule {
        std::uint8_t steer[kMaxTicks + 1];
        bool jumpFree[kMaxTicks + 1];
        bool jumpForced[kMaxTicks + 1];
        int tAct = -1;
    } schedule;
    // The plan's tick 0, and the last row looked at when it was made.
    bool planValid = false;
    long long planTick = 0;
    int planLookedUpTo = INT_MIN;
    long long pendingJumpFrame = -1;  // a jump asked for that has not gone off yet
    bool jumpFiredNow = false;        // ... went off at the tick just made

    // The plan.
    std::vector<Tick> ticks;
    Trajectory jumpTr, fallTr, nowTr;
    bool nowIsJump = false;  // the flight now is a jump's
    int horizon = 0, reached = 0;
    int goalLane = 0;
    float dz = 0.24f;       // forward step of the first tick
    float dzGrowth = 0.f;   // and how much each tick's step exceeds the last's
    LaneDanger danger[kModelLanes];
    int margin = 0;  // the room the plan keeps (an index into kMargins)
    const Margins& M() const { return kMargins[margin]; }
    const LaneMasks& Lanes() const { return LanesFor(margin); }
    float supportZ = 0;
    struct SafeMemo {
        float y;
        Mask m;
    } safeMemo[8];
    int nSafeMemo = 0;
    struct SupportMemo {
        int level;
        Mask m;
    } supportMemo[kMaxLevels];
    int nSupportMemo = 0;

    Brain() : ticks(kMaxTicks + 1) {
        jumpTr.Make(0.f, kJumpSpeed, kJumpGravity);
        fallTr.Make(0.f, 0.f, kFallGravity);
        LanesFor(0);
    }

    // [SECTION] seeing

    const Seen* SeenAt(int lane, int row) const {
        const SeenRow& r = seen[static_cast<size_t>(row & (kSeenRows - 1))];
        if (r.row != row || lane < -4 || lane > 4) return nullptr;
        return &r.cells[lane + 4];
    }

    static bool Shown(const TileColoring* c) { return c && c->gameObject()->activeInHierarchy(); }

    Seen Look(int lane, int row) const {
        Seen s;
        float x = 2.f * static_cast<float>(lane), z = 2.f * static_cast<float>(row);
        RaycastHit hit;
        if (!Physics::Raycast({x, 40.f, z}, Vector3::down(), hit, 50.f, 1 << GameLayers::PlayerGroundCheck,
                              QueryTriggerInteraction::Ignore))
            return s;
        float top = hit.point.y;
        s.tile = true;
        s.level = static_cast<int>(std::lround((top + 1.f) / 2.f));
        s.ground = top > kFallLimit + 0.1f;
        // The markers drawn on a tile: it will drop away, or a rock will fall on it.
        if (GameObject* g = hit.gameObject()) {
            if (auto* tile = g->GetComponentInParent<TileObj_InGame>()) {
                if (Shown(tile->warning_TileDrop)) s.drops = true;
                if (Shown(tile->warning_DragonDrop)) s.blocked = s.rock = true;
            }
        }
        // What stands on the top or flies over it.
        Collider* found[12];
        int n = Physics::OverlapBoxNonAlloc({x, top + 2.4f, z}, {0.98f, 2.25f, 0.98f}, found, Quaternion::identity(),
                                            Physics::AllLayers, QueryTriggerInteraction::Collide);
        for (int i = 0; i < n; ++i) {
            GameObject* g = found[i]->gameObject();
            // Each thing belongs to the cell its middle stands in (a tree
            // turned on its tile reaches a little into the next lane).
            Vector3 c = found[i]->WorldCenter();
            if (std::fabs(c.x - x) >= 1.f || std::fabs(c.z - z) >= 1.f) continue;
            if (g->CompareTag("Blocker")) {
                if (c.y < top + kAirBottom) s.blocked = true;
                else s.air = true;
            } else if (g->CompareTag("Fish") || g->CompareTag("Box")) {
                if (s.fish < 255) ++s.fish;
            }
        }
        return s;
    }

    void LookAhead(int catRow, int rowsAhead, long long& cells) {
        int from = std::max(lookedUpTo + 1, catRow - 2);
        for (int row = from; row <= catRow + rowsAhead; ++row) {
            SeenRow& r = seen[static_cast<size_t>(row & (kSeenRows - 1))];
            r.row = row;
            for (int lane = -4; lane <= 4; ++lane) r.cells[lane + 4] = Look(lane, row);
            cells += Autopilot::kLanes;
            lookedUpTo = row;
        }
    }

    // [SECTION] the model

    void BuildGrid(int row0) {
        gridRow0 = row0;
        nLevels = 0;
        for (int r = 0; r < kGridRows; ++r) {
            for (int lane = kLaneMin; lane <= kLaneMax; ++lane) {
                Cell& c = grid[r][lane - kLaneMin];
                c = Cell{};
                const Seen* s = SeenAt(lane, row0 + r);
                if (!s || !s->tile) continue;
                c.hasTile = true;
                c.level = s->level;
                c.top = TileTop(s->level);
                c.column = s->ground && s->level >= 1 && !s->drops;
                c.blocked = s->blocked;
                c.tall = s->rock;
                c.noFly = s->air;
                if (c.column) {
                    bool known = false;
                    for (int i = 0; i < nLevels; ++i) known = known || levels[i] == c.level;
                    if (!known && nLevels < kMaxLevels) levels[nLevels++] = c.level;
                }
            }
        }
        std::sort(levels, levels + nLevels);
    }

    const Cell* CellAt(int lane, int row) const {
        int r = row - gridRow0;
        if (r < 0 || r >= kGridRows || lane < kLaneMin || lane > kLaneMax) return nullptr;
        return &grid[r][lane - kLaneMin];
    }

    // Deadly heights of each lane for the body at z.
    void Prepare(float z) {
        // Rows the body comes within the margin of (touching a row's edge is
        // hitting what stands there: the physics reports a contact from
        // kContact apart).
        const float hl = M().halfLength;
        int rowLo = static_cast<int>(std::ceil((z - hl - 1.f) / 2.f));
        int rowHi = static_cast<int>(std::floor((z + hl + 1.f) / 2.f));
        constexpr float kNever = -std::numeric_limits<float>::infinity();
        for (int lane = kLaneMin; lane <= kLaneMax; ++lane) {
            LaneDanger& d = danger[lane - kLaneMin];
            d.wallBelow = d.blockBelow = kNever;
            d.airCount = 0;
            if (lane == kLaneMin || lane == kLaneMax) d.wallBelow = std::numeric_limits<float>::infinity();
            for (int row = rowLo; row <= rowHi; ++row) {
                const Cell* c = CellAt(lane, row);
                if (!c || !c->hasTile) continue;
                if (c->column) d.wallBelow = std::max(d.wallBelow, c->top - kStepTolerance);
                if (c->blocked) d.blockBelow = std::max(d.blockBelow, c->tall ? std::numeric_limits<float>::infinity()
                                                                             : c->top + kBlockerHeight + kContact);
                if (c->noFly && d.airCount < 2) {
                    d.airLo[d.airCount] = c->top + kAirBottom - kBodyHeight - kContact;
                    d.airHi[d.airCount] = c->top + kAirTop + kContact;
                    ++d.airCount;
                }
            }
        }
        supportZ = z;
        nSafeMemo = 0;
        nSupportMemo = 0;
    }

    Mask SafeAt(float y) {
        for (int i = 0; i < nSafeMemo; ++i)
            if (safeMemo[i].y == y) return safeMemo[i].m;
        const LaneMasks& L = Lanes();
        Mask dead;
        for (int i = 0; i < kModelLanes; ++i) {
            const LaneDanger& d = danger[i];
            if (y < d.wallBelow) dead |= L.body[i];
            bool blocked = y < d.blockBelow;
            for (int a = 0; a < d.airCount && !blocked; ++a) blocked = y > d.airLo[a] && y < d.airHi[a];
            if (blocked) dead |= L.blockBody[i];
        }
        Mask safe = ~dead;
        if (nSafeMemo < 8) safeMemo[nSafeMemo++] = {y, safe};
        return safe;
    }

    // Positions where the cat stays standing on `level` at the tick being
    // prepared: its ground check still touches a top of that level.
    Mask SupportAt(int level) {
        for (int i = 0; i < nSupportMemo; ++i)
            if (supportMemo[i].level == level) return supportMemo[i].m;
        Mask m = SupportAtZ(supportZ, level);
        if (nSupportMemo < kMaxLevels) supportMemo[nSupportMemo++] = {level, m};
        return m;
    }
    // Positions where the ground check comes within the contact distance of a
    // top of `level` at z.
    Mask NearAtZ(float z, int level) const {
        Mask m;
        const float reach = kGroundBox + kContact;
        for (int row = RowOf(z - reach); row <= RowOf(z + reach); ++row)
            for (int lane = kLaneMin; lane <= kLaneMax; ++lane) {
                const Cell* c = CellAt(lane, row);
                if (c && c->column && c->level == level) m |= Lanes().groundNear[lane - kLaneMin];
            }
        return m;
    }
    Mask SupportAtZ(float z, int level) const {
        Mask m;
        const float reach = kGroundBox - M().support;
        for (int row = RowOf(z - reach); row <= RowOf(z + reach); ++row)
            for (int lane = kLaneMin; lane <= kLaneMax; ++lane) {
                const Cell* c = CellAt(lane, row);
                if (c && c->column && c->level == level) m |= Lanes().groundBox[lane - kLaneMin];
            }
        return m;
    }

    // Positions standing firmly on `level` at z.
    Mask FirmAt(float z, int level) const {
        if (M().footing < 0) return SupportAtZ(z, level);
        int rowA = RowOf(z - M().footing), rowB = RowOf(z + M().footing);
        auto standable = [&](int lane) {
            if (lane < kLaneMin || lane > kLaneMax) return false;
            for (int row : {rowA, rowB}) {
                const Cell* c = CellAt(lane, row);
                if (!c || !c->column || c->level != level) return false;
            }
            return true;
        };
        Mask firm;
        for (int lane = kLaneMin; lane <= kLaneMax; ++lane) {
            if (!standable(lane)) continue;
            firm |= Lanes().inner[lane - kLaneMin];
            if (standable(lane + 1)) firm |= Lanes().edgeRight[lane - kLaneMin];
        }
        return firm;
    }

    // [SECTION] the search

    int AddGround(Tick& t, int level, const Mask& m, bool landed = false) {
        if (m.None()) return -1;
        int li = LevelIndex(level);
        if (li < 0) return -1;
        std::int16_t& slot = landed ? t.landedOf[li] : t.groundOf[li];
        if (slot >= 0) {
            t.e[slot].r |= m;
            return slot;
        }
        if (t.n >= kMaxEntries) return -1;
        Entry& e = t.e[t.n];
        e = Entry{};
        e.kind = landed ? kLanded : kGround;
        e.level = static_cast<std::int8_t>(level);
        e.r = m;
        slot = static_cast<std::int16_t>(t.n);
        return t.n++;
    }
    int AddAir(Tick& t, Kind kind, int level, int k, const Mask& m) {
        if (m.None() || t.n >= kMaxEntries) return -1;
        Entry& e = t.e[t.n];
        e = Entry{};
        e.kind = kind;
        e.level = static_cast<std::int8_t>(level);
        e.k = static_cast<std::int16_t>(k);
        e.r = m;
        return t.n++;
    }
    int LevelIndex(int level) const {
        for (int i = 0; i < nLevels; ++i)
            if (levels[i] == level) return i;
        return -1;
    }
    void ClearTick(Tick& t, float z) {
        t.n = 0;
        t.z = z;
        for (auto& g : t.groundOf) g = -1;
        for (auto& g : t.landedOf) g = -1;
    }

    const Trajectory& TrajectoryOf(Kind k) const { return k == kJump ? jumpTr : k == kFall ? fallTr : nowTr; }

    // One step of the air entry `e` (at tick t, to t + 1) for the positions `m`.
    void AirStep(Tick& next, Entry& e, Kind kind, int level, int k, const Mask& m, std::uint8_t steer) {
        if (k + 1 > kMaxAirTicks) return;
        const Trajectory& tr = TrajectoryOf(kind);
        float base = kind == kNow ? 0.f : TileTop(level);
        float y = base + tr.y[k + 1];
        if (y < kFallLimit) return;
        Mask moved = Steer(m, steer);
        // The game lands the cat wherever its ground check touches a top
        // whose window the feet are in, on the way up as well as down; the
        // plan keeps only landings on the footing its room asks for (the rest
        // are lost, not flown on).
        for (int i = nLevels - 1; i >= 0 && moved.Any(); --i) {
            float top = TileTop(levels[i]);
            float feet = y + kFeetLift;
            if (!(feet < top + kLandAbove && feet > top - kLandBelow)) continue;
            Mask touch = moved & NearAtZ(next.z, levels[i]);
            if (touch.None()) continue;
            moved &= ~touch;
            Mask land = touch & FirmAt(next.z, levels[i]);
            if (land.None()) continue;
            bool fromJump = kind == kJump || (kind == kNow && nowIsJump);
            int d = AddGround(next, levels[i], land & SafeAt(top), fromJump);
            if (d >= 0 && e.nLand < 2) {
                e.landDest[e.nLand] = static_cast<std::int16_t>(d);
                e.landMask[e.nLand] = land;
                ++e.nLand;
            }
        }
        int d = AddAir(next, kind, level, k + 1, moved & SafeAt(y));
        if (kind == e.kind && k == e.k) e.dNext = static_cast<std::int16_t>(d);
        else e.dJump = static_cast<std::int16_t>(d);
    }

    // Reachable states, tick by tick, from the one at tick 0.
    void Forward() {
        reached = 0;
        for (int t = 0; t < horizon; ++t) {
            Tick& cur = ticks[static_cast<size_t>(t)];
            Tick& next = ticks[static_cast<size_t>(t) + 1];
            ClearTick(next, cur.z + dz + dzGrowth * static_cast<float>(t));
            Prepare(next.z);
            for (int i = 0; i < cur.n; ++i) {
                Entry& e = cur.e[i];
                if (Standing(e.kind)) {
                    Mask from = e.r;
                    if (e.kind == kLanded) {
                        e.firm = Mask{};
                    } else if (cur.jumpForced) {
                        // A jump already asked for goes off wherever the cat stands.
                        e.firm = e.r & SupportAtZ(cur.z, e.level);
                        from = e.r & ~e.firm;
                    } else if (cur.jumpFree) {
                        e.firm = e.r & FirmAt(cur.z, e.level);
                    } else {
                        e.firm = Mask{};
                    }
                    Mask moved = Steer(from, cur.steer);
                    Mask support = SupportAt(e.level);
                    Mask safe = SafeAt(TileTop(e.level));
                    e.dStay = static_cast<std::int16_t>(AddGround(next, e.level, moved & support & safe));
                    e.dOff = static_cast<std::int16_t>(AddAir(next, kFall, e.level, 0, moved & ~support & safe));
                    if (e.firm.Any()) AirStep(next, e, kJump, e.level, 0, e.firm, cur.steer);
                } else {
                    AirStep(next, e, e.kind, e.level, e.k, e.r, cur.steer);
                }
            }
            if (next.n == 0) return;
            reached = t + 1;
        }
    }

    // Where the successor of one position goes: (entry, bit) at t + 1, or false.
    // (`forced`: a jump asked for earlier goes off here if the cat stands firm.)
    bool Successor(int t, int i, int bit, int d, bool jump, int& j, int& nb, bool forced = false) const {
        const Tick& cur = ticks[static_cast<size_t>(t)];
        const Tick& next = ticks[static_cast<size_t>(t) + 1];
        const Entry& e = cur.e[i];
        nb = bit + d;
        if (nb < 0 || nb >= kBits) return false;
        auto alive = [&](int idx) { return idx >= 0 && next.e[idx].r.Test(nb); };
        if (Standing(e.kind)) {
            if (jump || ((forced || cur.jumpForced) && e.firm.Test(bit))) {
                if (!e.firm.Test(bit) || !alive(e.dJump)) return false;
                j = e.dJump;
                return true;
            }
            if (alive(e.dStay)) j = e.dStay;
            else if (alive(e.dOff)) j = e.dOff;
            else return false;
            return true;
        }
        for (int q = 0; q < e.nLand; ++q) {
            if (e.landMask[q].Test(nb)) {
                if (!alive(e.landDest[q])) return false;
                j = e.landDest[q];
                return true;
            }
        }
        if (!alive(e.dNext)) return false;
        j = e.dNext;
        return true;
    }
    bool Leads(int t, int i, int bit, int d, bool jump) const {
        int j = -1, nb = 0;
        return Successor(t, i, bit, d, jump, j, nb) && ticks[static_cast<size_t>(t) + 1].e[j].b.Test(nb);
    }

    // The state of the plan's tick t that is the cat as seen now: standing on
    // `level`, or in the air with its feet at feetY; at lateral position bit.
    bool Match(int t, int bit, bool ground, int level, float feetY, int& ei) const {
        if (t > reached) return false;
        const Tick& tk = ticks[static_cast<size_t>(t)];
        for (int i = 0; i < tk.n; ++i) {
            const Entry& e = tk.e[i];
            if (!e.r.Test(bit)) continue;
            if (ground) {
                if (Standing(e.kind) && e.level == level) {
                    ei = i;
                    return true;
                }
            } else if (!Standing(e.kind) && e.k <= kMaxAirTicks) {
                float base = e.kind == kNow ? 0.f : TileTop(e.level);
                if (std::fabs(base + TrajectoryOf(e.kind).y[e.k] - feetY) < 0.005f) {
                    ei = i;
                    return true;
                }
            }
        }
        return false;
    }

    // Follows the one path the keys already pressed make, from the plan's
    // tick `base` (where the cat is entry ei at bit) up to the tick this
    // frame's keys reach; there it jumps only when walking on leads nowhere
    // (so a jump goes off as late as it may) and steers towards the goal
    // lane when that leads on, else straight, else away. False when the plan
    // does not say (the cat is off it).
    bool Decide(int base, int ei, int bit, int& steer, bool& jump) const {
        const Schedule& sch = schedule;
        if (sch.tAct < 0 || base + sch.tAct >= reached) return false;
        if (!ticks[static_cast<size_t>(base)].e[ei].b.Test(bit)) return false;
        for (int rel = 0; rel < sch.tAct; ++rel) {
            int j = -1, nb = 0;
            size_t u = static_cast<size_t>(rel);
            if (!Successor(base + rel, ei, bit, SteerOf(sch.steer[u]), false, j, nb, sch.jumpForced[u])) return false;
            ei = j;
            bit = nb;
        }
        const int t = base + sch.tAct;
        const Tick& tk = ticks[static_cast<size_t>(t)];
        const bool mayJump = sch.jumpFree[static_cast<size_t>(sch.tAct)] && tk.e[ei].kind == kGround;
        const float x = BitX(bit), goal = 2.f * static_cast<float>(goalLane);
        const int dir = std::fabs(x - goal) <= 0.5f * kDx ? 0 : (goal > x ? 1 : -1);
        const std::array<int, 3> order = dir != 0 ? std::array<int, 3>{dir, 0, -dir} : std::array<int, 3>{0, -1, 1};
        bool walkOk = false, jumpOk = false;
        for (int d : order) {
            walkOk = walkOk || Leads(t, ei, bit, d, false);
            jumpOk = jumpOk || (mayJump && Leads(t, ei, bit, d, true));
        }
        if (!walkOk && !jumpOk) return false;
        jump = !walkOk;
        for (int d : order)
            if (Leads(t, ei, bit, d, jump)) {
                steer = d;
                return true;
            }
        return false;
    }

    // Rows clear ahead of `row` in a lane, from what was seen (holes a jump
    // clears count half).
    float OpenRun(int lane, int row) const {
        float run = 0;
        int holes = 0;
        for (int r = row; r <= lookedUpTo; ++r) {
            const Seen* s = SeenAt(lane, r);
            if (!s) break;
            if (s->blocked) break;
            if (!s->ground || s->drops) {
                if (++holes > 4) break;
                run += 0.5f;
                continue;
            }
            holes = 0;
            run += 1.f + 0.3f * static_cast<float>(std::min<int>(s->fish, 2));
        }
        return run;
    }

    // Picks the lane to head for among the states that last longest, and
    // marks them as the goal.
    // Whether a flight (entry e at the last tick, kept in `lane`) comes down
    // on a top of that lane rather than into a wall or below the world, from
    // what was seen.
    bool Lands(const Entry& e, int lane, float z) const {
        const Trajectory& tr = TrajectoryOf(e.kind);
        const float base = e.kind == kNow ? 0.f : TileTop(e.level);
        for (int k = e.k + 1; k <= kMaxAirTicks; ++k) {
            z += dz;
            float y = base + tr.y[k], yPrev = base + tr.y[k - 1];
            if (y < kFallLimit) return false;
            const Seen* s = SeenAt(lane, RowOf(z));
            if (!s) return false;  // past what was seen: no telling
            if (s->blocked) return false;
            if (!s->ground || s->drops) continue;
            float top = TileTop(s->level);
            if (top > yPrev + kStepTolerance) return false;  // a wall
            if (tr.vy[k] <= 0 && top >= y) return true;
        }
        return false;
    }

    // Picks the lane to head for among the states that last longest, and
    // marks them as the goal: standing there, or in a flight that comes down
    // there, before flights seen to end in a wall or the void.
    void ChooseGoal(int currentLane) {
        Tick& last = ticks[static_cast<size_t>(reached)];
        const LaneMasks& L = Lanes();
        int endRow = RowOf(last.z) + 1;
        float best = -1e9f;
        int bestLane = currentLane;
        int bestHold = 0;
        for (int lane = -4; lane <= 4; ++lane) {
            const Mask& core = L.core[lane - kLaneMin];
            int hold = -1;  // 2: standing, 1: a flight that lands, 0: flights that do not
            for (int i = 0; i < last.n; ++i) {
                const Entry& e = last.e[i];
                if ((e.r & core).None()) continue;
                hold = std::max(hold, Standing(e.kind) ? 2 : Lands(e, lane, last.z) ? 1 : 0);
                if (hold == 2) break;
            }
            if (hold < 0) continue;
            float score = OpenRun(lane, endRow) - 0.25f * static_cast<float>(std::abs(lane - currentLane)) +
                          (hold == 2 ? 2.f : hold == 1 ? 1.f : -8.f);
            if (lane == goalLane) score += 1.5f;
            for (int r = RowOf(ticks[0].z) + 1; r < endRow; ++r)
                if (const Seen* s = SeenAt(lane, r)) score += 0.2f * static_cast<float>(std::min<int>(s->fish, 2));
            if (score > best) {
                best = score;
                bestLane = lane;
                bestHold = hold;
            }
        }
        for (int i = 0; i < last.n; ++i) last.e[i].b = Mask{};
        bool anyGoal = false;
        if (best > -1e9f) {
            const Mask& core = L.core[bestLane - kLaneMin];
            for (int i = 0; i < last.n; ++i) {
                Entry& e = last.e[i];
                if (bestHold == 2 && !Standing(e.kind)) continue;
                if (bestHold == 1 && !Standing(e.kind) && !Lands(e, bestLane, last.z)) continue;
                e.b = e.r & core;
                anyGoal = anyGoal || e.b.Any();
            }
        }
        if (!anyGoal)
            for (int i = 0; i < last.n; ++i) last.e[i].b = last.e[i].r;
        goalLane = bestLane;
    }

    // States that lead to the goal, from the goal back.
    void Backward() {
        for (int t = reached - 1; t >= 0; --t) {
            Tick& cur = ticks[static_cast<size_t>(t)];
            const Tick& next = ticks[static_cast<size_t>(t) + 1];
            auto b = [&](int idx) { return idx >= 0 ? next.e[idx].b : Mask{}; };
            for (int i = 0; i < cur.n; ++i) {
                Entry& e = cur.e[i];
                if (Standing(e.kind)) {
                    Mask walk = SteerBack(b(e.dStay) | b(e.dOff), cur.steer);
                    if (cur.jumpForced) walk &= ~e.firm;
                    Mask jump = e.firm & SteerBack(b(e.dJump), cur.steer);
                    e.b = e.r & (walk | jump);
                } else {
                    Mask to = b(e.dNext);
                    for (int q = 0; q < e.nLand; ++q) to |= b(e.landDest[q]) & e.landMask[q];
                    e.b = e.r & SteerBack(to, cur.steer);
                }
            }
        }
    }
};

// [SECTION] component

namespace {
// Keys fed at the end of a frame are read in the next frame's Update and
// reach the cat's motion (steering, a jump) at the first tick of the frame
// after that.
constexpr int kKeyDelayFrames = 2;
// A plan is made afresh after this many ticks at the latest (and whenever a
// row comes into view or the cat leaves the plan's paths).
constexpr int kPlanTicksKept = 12;
}  // namespace

Autopilot::Autopilot() : brain_(std::make_unique<Brain>()) {}
Autopilot::~Autopilot() = default;

void Autopilot::Hold(KeyCode key, bool down) {
    bool& held = key == KeyCode::LeftArrow ? leftHeld_ : rightHeld_;
    if (held == down) return;
    held = down;
    Push(key, down);
}

void Autopilot::Push(KeyCode key, bool down) {
    long long due = Time::frameCount;
    if (skill == Skill::Human && human.timingErrorSeconds > 0) {
        int most = static_cast<int>(std::lround(human.timingErrorSeconds * 60.f));
        due += std::uniform_int_distribution<int>(0, std::max(0, most))(timing_);
    }
    // Keys go down and up in the order they were meant to.
    due = std::max(due, lastDue_);
    lastDue_ = due;
    pending_.push_back({key, down, due});
}

Autopilot::HumanSkill Autopilot::HumanFromSettings() {
    HumanSkill h;
    h.lookRows = static_cast<int>(Config::GetInt("autopilot.human.look_rows", h.lookRows));
    h.reactionSeconds = static_cast<float>(Config::GetInt("autopilot.human.reaction_ms", 250)) / 1000.f;
    h.timingErrorSeconds = static_cast<float>(Config::GetInt("autopilot.human.timing_error_ms", 0)) / 1000.f;
    h.lookRows = std::clamp(h.lookRows, 3, kLookRows);
    h.reactionSeconds = std::max(0.f, h.reactionSeconds);
    h.timingErrorSeconds = std::max(0.f, h.timingErrorSeconds);
    return h;
}

void Autopilot::OnEnable() {
    pending_.reserve(8);
    endOfFrame_ = EventSubscription(Engine::Get().onEndOfFrame, [this] { FeedPending(); });
}
void Autopilot::OnDisable() { endOfFrame_.Reset(); }

void Autopilot::FeedPending() {
    size_t n = 0;
    while (n < pending_.size() && pending_[n].dueFrame <= Time::frameCount) {
        Input::FeedKey(pending_[n].key, pending_[n].down);
        ++n;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(n));
}

void Autopilot::Update() {
    auto t0 = std::chrono::steady_clock::now();
    if (cat) Think();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Autopilot::Think() {
    Brain& B = *brain_;
    const long long frame = Time::frameCount;
    const Vector3 p = cat->position();

    // What the cat did: the physics ticks made so far (a frame makes at most
    // one) and how it moved over the last one.
    const long long ticksNow = std::llround(Time::fixedTime / static_cast<double>(kStep));
    const bool ticked = B.lastTicks >= 0 && ticksNow > B.lastTicks;
    if (ticked) {
        float n = static_cast<float>(ticksNow - B.lastTicks);
        float vz = (p.z - B.lastPos.z) / (n * kStep);
        float vy = (p.y - B.lastPos.y) / (n * kStep);
        // The run is on once the cat moves forward by itself.
        if (vz > 5.f) B.started = true;
        if (vz > 5.f && vz < 20.f) B.vz = vz;
        float lifted = p.y - kFeetLift;
        int level = static_cast<int>(std::lround((lifted + 1.f) / 2.f));
        // Standing, the feet are held at a fixed height over the top (also on
        // the tick of a landing, which snaps them there).
        B.groundNow = std::fabs(lifted - TileTop(level)) < 0.001f;
        if (B.groundNow) {
            B.levelNow = level;
            B.airJump = false;
        } else if (vy > B.vy + 5.f) {
            B.airJump = true;  // a jump went off (a flight that starts climbing)
        }
        B.vy = vy;
        B.lastTickFrame = frame;
    }
    B.lastTicks = ticksNow;
    B.lastPos = p;
    if (!B.started) {
        Hold(KeyCode::LeftArrow, false);
        Hold(KeyCode::RightArrow, false);
        return;
    }
    // A jump asked for goes off at the first tick two frames on (the cat
    // leaves the ground with the tick after).
    if (ticked) B.jumpFiredNow = false;
    if (B.pendingJumpFrame >= 0 && ticked && frame >= B.pendingJumpFrame + kKeyDelayFrames) {
        B.jumpFiredNow = B.groundNow;
        B.pendingJumpFrame = -1;
    }

    const int catRow = RowOf(p.z);
    int rowsAhead = kLookRows;
    if (skill == Skill::Human) {
        // A row is taken in a reaction time after it comes into view.
        int lost = static_cast<int>(std::ceil(B.vz * human.reactionSeconds / 2.f));
        rowsAhead = std::clamp(human.lookRows - lost, 3, kLookRows);
    }
    B.LookAhead(catRow, rowsAhead, cellsLooked);
    B.BuildGrid(catRow - 2);
    // The run speeds up with the distance (by a thousandth of the speed per
    // unit run, up to 16): over a plan that moves the far ticks by some
    // hundredths of a unit.
    B.dz = B.vz * kStep;
    B.dzGrowth = B.vz < 15.99f ? 0.001f * B.vz * kStep * kStep : 0.f;

    // The planning horizon: as far as the rows looked at carry the body.
    const float lookEnd = 2.f * static_cast<float>(B.lookedUpTo) + 1.f;

    // The frames the coming ticks fall in (the engine's fixed-step clock),
    // and with them which ticks the keys pressed so far still decide, and
    // which one this frame's keys reach first.
    Brain::Schedule& sch = B.schedule;
    sch.tAct = -1;
    {
        bool forced = false;
        double acc = Time::time - Time::fixedTime;
        const double dt = Time::deltaTime > 0 ? Time::deltaTime : 1.0 / 60.0;
        int f = static_cast<int>(B.lastTickFrame - frame);
        for (int t = 0, i = 0; t <= kMaxTicks; ++t) {
            if (t > 0) {
                while (acc + 1e-9 < kStep) {
                    acc += dt;
                    ++i;
                }
                acc -= kStep;
                f = i;
            }
            size_t u = static_cast<size_t>(t);
            sch.steer[u] = f < kKeyDelayFrames ? SteerBit(B.SteerOfFrame(frame + f - kKeyDelayFrames)) : kSteerAll;
            sch.jumpFree[u] = f >= kKeyDelayFrames && (B.pendingJumpFrame < 0 || f > kKeyDelayFrames);
            // A jump asked for earlier goes off at the first tick it reaches.
            sch.jumpForced[u] = t > 0 && B.pendingJumpFrame >= 0 && !forced && frame + f >= B.pendingJumpFrame + kKeyDelayFrames;
            if (sch.jumpForced[u]) {
                sch.jumpFree[u] = false;
                forced = true;
            }
            if (f >= kKeyDelayFrames && sch.tAct < 0) sch.tAct = t;
        }
    }
    const int bit0 = std::clamp(kCentre + static_cast<int>(std::lround(p.x / kDx)), 0, kBits - 1);
    int steer = leftHeld_ ? -1 : rightHeld_ ? 1 : 0;
    bool jump = false;

    // While the cat goes as the last plan has it and nothing new came into
    // view, that plan still holds: decide from it (only from a careful plan
    // that reaches its horizon: one without room to spare is made afresh
    // every frame, to take room again as soon as there is some).
    bool decided = false;
    const int age = static_cast<int>(ticksNow - B.planTick);
    if (B.planValid && B.margin == 0 && !B.jumpFiredNow && B.lookedUpTo == B.planLookedUpTo && age >= 0 &&
        age <= kPlanTicksKept && B.reached == B.horizon) {
        int ei = -1;
        if (B.Match(age, bit0, B.groundNow, B.levelNow, p.y - kFeetLift, ei))
            decided = B.Decide(age, ei, bit0, steer, jump);
    }
    if (!decided) {
        B.horizon = std::clamp(static_cast<int>((lookEnd - p.z - 1.6f) / B.dz), 1, kMaxTicks);
        for (int t = 0; t <= B.horizon; ++t) {
            size_t u = static_cast<size_t>(t);
            B.ticks[u].steer = sch.steer[u];
            B.ticks[u].jumpFree = sch.jumpFree[u];
            B.ticks[u].jumpForced = sch.jumpForced[u];
        }
        // The state at tick 0.
        Tick& first = B.ticks[0];
        B.ClearTick(first, p.z);
        Mask start;
        start.Set(bit0);
        if (B.groundNow && B.LevelIndex(B.levelNow) >= 0) {
            // A jump that went off at this tick leaves the ground with the next.
            if (B.jumpFiredNow) B.AddAir(first, kJump, B.levelNow, 0, start);
            else B.AddGround(first, B.levelNow, start);
        } else {
            float v = B.vy + (B.jumpFiredNow ? kJumpSpeed : 0.f);
            B.nowIsJump = B.airJump || B.jumpFiredNow;
            B.nowTr.Make(p.y - kFeetLift, v, B.nowIsJump ? kJumpGravity : kFallGravity);
            B.AddAir(first, kNow, 0, 0, start);
        }
        // Plan with much room; with less only when no path keeps more (and
        // then with the one that gets furthest).
        int best = 0, bestReach = -1;
        for (int level = 0; level < kMarginLevels; ++level) {
            B.margin = level;
            B.Forward();
            if (B.reached > bestReach) {
                best = level;
                bestReach = B.reached;
            }
            if (B.reached >= B.horizon) break;
        }
        if (B.margin != best) {
            B.margin = best;
            B.Forward();
        }
        ++plans;
        if (B.reached < B.horizon) ++blindFrames;
        const int lane = std::clamp(static_cast<int>(std::lround(p.x / 2.f)), -4, 4);
        B.ChooseGoal(lane);
        B.Backward();
        B.planValid = true;
        B.planTick = ticksNow;
        B.planLookedUpTo = B.lookedUpTo;
        B.Decide(0, 0, bit0, steer, jump);
    }
    targetLane = B.goalLane;

    Hold(KeyCode::LeftArrow, steer < 0);
    Hold(KeyCode::RightArrow, steer > 0);
    B.RecordSteer(frame, steer);
    if (jump) {
        Push(KeyCode::Space, true);
        Push(KeyCode::Space, false);
        B.pendingJumpFrame = frame;
        ++jumps;
    }
    if (traceEvery > 0 && traceOut && frame % traceEvery == 0) B.Trace(traceOut, tracePlan, frame, ticksNow, p, steer, jump);
}

// [SECTION] tracing

void Autopilot::Brain::Trace(std::FILE* out, int detail, long long frame, long long tick, Vector3 p, int steer,
                             bool jump) const {
    std::fprintf(out, "pilot f%lld tick %lld pos (%.3f %.3f %.3f) vy %.2f vz %.2f %s L%d goal %d steer %d jump %d reach %d/%d%s%s\n",
                 frame, tick, p.x, p.y, p.z, vy, vz, groundNow ? "ground" : "air", levelNow, goalLane, steer, jump ? 1 : 0,
                 reached, horizon, kMarginNames[margin], planTick == tick ? "" : " (kept)");
    // The plan: the states that lead to the goal (detail 1) or all reachable
    // ones (2), as kind, level, ticks in the air and their span across.
    for (int t = 0; detail > 0 && t <= reached; t += detail > 1 ? 1 : 3) {
        const Tick& tk = ticks[static_cast<size_t>(t)];
        std::fprintf(out, "    t%d z%.2f:", t, tk.z);
        for (int i = 0; i < tk.n; ++i) {
            const Mask& m = detail > 1 ? tk.e[i].r : tk.e[i].b;
            if (m.None()) continue;
            int lo = -1, hi = -1;
            for (int b = 0; b < kBits; ++b)
                if (m.Test(b)) {
                    if (lo < 0) lo = b;
                    hi = b;
                }
            std::fprintf(out, " [%c%d/%d x%.2f..%.2f]", "GJFNL"[tk.e[i].kind], tk.e[i].level, tk.e[i].k, BitX(lo), BitX(hi));
        }
        std::fprintf(out, "\n");
    }
    // What it has seen, far rows on top: a digit is a top's level, '.' no
    // ground, 'B' blocked, 'A' a dragon flying over, 'D' a tile that drops,
    // a letter a top with fish ('a' level 1).
    const int catRow = RowOf(p.z);
    for (int row = std::min(lookedUpTo, catRow + 14); row >= catRow - 1; --row) {
        char line[Autopilot::kLanes + 1];
        for (int l = -4; l <= 4; ++l) {
            const Seen* s = SeenAt(l, row);
            char c = '?';
            if (s) {
                c = !s->ground ? '.' : static_cast<char>('0' + std::clamp(s->level, 0, 9));
                if (s->drops) c = 'D';
                if (s->air) c = 'A';
                if (s->blocked) c = 'B';
                if (s->fish && c >= '1' && c <= '9') c = static_cast<char>('a' + (c - '1'));
            }
            line[l + 4] = c;
        }
        line[Autopilot::kLanes] = 0;
        std::fprintf(out, "  %5d %s%s\n", row, line, row == catRow ? "  <" : "");
    }
}

}  // namespace Mewlark::Scenes
