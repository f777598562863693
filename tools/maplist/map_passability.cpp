/*
 * Decides whether a map can be run by carrying a set of possible cat states forward one physics
 * tick at a time. Check calls CheckLayer for each trap layer, speed and entry phase until one
 * fails; CheckLayer turns the tiles into a Grid for that layer and hands it to a Search. For each
 * height state, Search keeps a bitset of the lateral positions still alive. PrepareTick must run
 * before SafeAt and SupportAt, which read what it stored for one z.
 */
#include "tools/maplist/map_passability.h"

#include <algorithm>
#include <bitset>
#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/base/strings.h"

namespace Mewlark {

float RunPhysics::ForwardSpeed(double distance) {
    return static_cast<float>(std::clamp(12.0 + distance * 0.01 * 0.2, 0.0, 16.0));
}

int MapPassability::EffectiveLength(const MapData& map) {
    if (map.mapLength > 0) return map.mapLength;
    const auto& tiles = map.tileMapData.tileDataList;
    if (tiles.empty()) return 0;
    int lo = INT_MAX, hi = INT_MIN;
    for (const TileData& t : tiles) {
        lo = std::min(lo, t.posVec3.z);
        hi = std::max(hi, t.posVec3.z);
    }
    // Subtracted in 64 bits, since rows at both ends of the int range would overflow. Tiles in
    // rows 0 to 10 give 10, not 11, and a single row gives 0.
    return static_cast<int>(std::min<long long>(INT_MAX, static_cast<long long>(hi) - lo));
}

namespace {

// Lateral positions: x = (bit - kCentre) * (side speed * step), wide enough for
// lanes -5..5 (lane 5 spans x 9..11) and a little beyond.
constexpr int kBits = 165;
// With the default 7.5 units/s and 0.02 s a bit is 0.15 units wide, so the mask covers x from
// -12.3 to 12.3.
constexpr int kCentre = 82;
using Mask = std::bitset<kBits>;

constexpr int kLaneMin = -5;
constexpr int kLaneMax = 5;
constexpr int kLanes = kLaneMax - kLaneMin + 1;

// Levels are clamped to +-kLevelLimit on reading (a column that high is a wall
// either way), ticks stay below 4096.
constexpr int kLevelLimit = 10000;

constexpr TrapFlag kBlocking = TrapFlag::Blocker | TrapFlag::Ground_Dragon | TrapFlag::DestroyTile_Dragon;

struct Cell {
    bool hasTile = false;
    int level = 0;
    float top = 0;
    bool column = false;   // stands there: walls and support
    bool blocked = false;  // blocker zone from the top up
    bool noFly = false;    // flying dragon's zone
};

class Grid {
public:
    // A tile's x is its lane, y its height level and z its row. Tiles outside the lanes or the
    // kept rows get null from Mutable and are skipped.
    Grid(const MapData& map, int trapLayerId) {
        const auto& tiles = map.tileMapData.tileDataList;
        rowMin_ = 0;
        rowMax_ = 1;
        for (const TileData& t : tiles) {
            rowMin_ = std::min(rowMin_, t.posVec3.z);
            rowMax_ = std::max(rowMax_, t.posVec3.z);
        }
        // Keep the grid to what the run can reach (a few rows past the map).
        rowMax_ = std::min(rowMax_, MapPassability::EffectiveLength(map) + 4);
        rowMin_ = std::max(rowMin_, -4);
        if (rowMax_ < rowMin_) rowMax_ = rowMin_;
        cells_.assign(static_cast<size_t>(rowMax_ - rowMin_ + 1) * kLanes, Cell{});
        std::vector<TrapFlag> flags(cells_.size(), TrapFlag::None);
        for (const TileData& t : tiles) {
            Cell* c = Mutable(t.posVec3.x, t.posVec3.z);
            if (!c) continue;
            size_t index = static_cast<size_t>(c - cells_.data());
            TrapFlag f = TrapFlag::None;
            int level = std::clamp(t.posVec3.y, -kLevelLimit, kLevelLimit);
            if (t.tileType == TileType::Trap) {
                auto it = t.trapFlag.find(trapLayerId);
                if (it != t.trapFlag.end()) f = it->second;
            }
            // The highest tile of a cell is its surface; equal heights add up.
            if (!c->hasTile || level > c->level) {
                // A higher tile replaces the flags as well as the level: a trap on a level 1 tile
                // stops counting once a level 2 tile turns up in the same cell.
                c->hasTile = true;
                c->level = level;
                flags[index] = f;
            } else if (level == c->level) {
                flags[index] = flags[index] | f;
            }
        }
        for (size_t i = 0; i < cells_.size(); ++i) {
            Cell& c = cells_[i];
            if (!c.hasTile) continue;
            c.top = RunPhysics::TileTop(c.level);
            // A dropping tile is treated as already gone, giving neither support nor a wall. Its
            // blocked and noFly zones still count, measured from its top.
            bool drops = HasFlag(flags[i], TrapFlag::DestroyTile_Drop);
            // A tile at level 0 or below stands at the fall line: nothing to run on.
            c.column = c.level >= 1 && !drops;
            c.blocked = HasFlag(flags[i], kBlocking);
            c.noFly = HasFlag(flags[i], TrapFlag::Air_Dragon);
            levels_.insert(c.level);
        }
    }

    const Cell* At(int lane, int row) const {
        if (lane < kLaneMin || lane > kLaneMax || row < rowMin_ || row > rowMax_) return nullptr;
        return &cells_[static_cast<size_t>(row - rowMin_) * kLanes + static_cast<size_t>(lane - kLaneMin)];
    }
    const std::set<int>& Levels() const { return levels_; }

private:
    Cell* Mutable(int lane, int row) { return const_cast<Cell*>(At(lane, row)); }

    int rowMin_ = 0, rowMax_ = 0;
    std::vector<Cell> cells_;
    std::set<int> levels_;
};

enum Kind : std::uint32_t { kGround = 0, kJump = 1, kFall = 2 };

// Level takes 16 bits from bit 12, ticks the low 12. The offset keeps negative levels positive
// (level 1 is stored as 32769), and kLevelLimit and kMaxAirTicks keep both values inside their
// fields.
std::uint32_t Key(Kind kind, int level, int ticks) {
    return (static_cast<std::uint32_t>(kind) << 28) | (static_cast<std::uint32_t>(level + 32768) << 12) |
           static_cast<std::uint32_t>(ticks);
}
Kind KindOf(std::uint32_t key) { return static_cast<Kind>(key >> 28); }
int LevelOf(std::uint32_t key) { return static_cast<int>((key >> 12) & 0xFFFF) - 32768; }
int TicksOf(std::uint32_t key) { return static_cast<int>(key & 0xFFF); }

// Row r covers z from 2r - 1 up to, but not including, 2r + 1: z 0.9 is row 0 and z 1 is row 1.
// The floor keeps this true for negative z.
int RowOf(float z) { return static_cast<int>(std::floor((z + 1.f) / 2.f)); }

// Heights relative to the take-off top, integrated as the physics step does
// (velocity first, then position).
struct Trajectory {
    std::vector<float> y, vy;
    // Entry k is the height after k ticks. The default jump rises 11.45 * 0.02 = 0.229 in its
    // first tick and peaks near 2.5 at tick 21, enough for a step of one level (2 units).
    Trajectory(float v0, float gravity, float dt, int ticks) {
        y.resize(static_cast<size_t>(ticks) + 1);
        vy.resize(static_cast<size_t>(ticks) + 1);
        y[0] = 0;
        vy[0] = v0;
        for (int k = 1; k <= ticks; ++k) {
            vy[k] = vy[k - 1] - gravity * dt;
            y[k] = y[k - 1] + vy[k] * dt;
        }
    }
};

class Search {
public:
    // The grid and the physics are held by reference and must outlive the search. The lane masks
    // depend on the physics alone, so they are built once here.
    Search(const Grid& grid, const RunPhysics& p, float forwardSpeed)
        : grid_(grid), p_(p), dz_(forwardSpeed * p.physicsStep), dx_(p.sideSpeed * p.physicsStep),
          jump_(p.jumpSpeed, p.jumpGravity, p.physicsStep, kMaxAirTicks),
          fall_(0.f, p.fallGravity, p.physicsStep, kMaxAirTicks) {
        for (int lane = kLaneMin; lane <= kLaneMax; ++lane) {
            Mask body, centre;
            const float reach = p.bodyHalfWidth + p.contactDistance;
            for (int b = 0; b < kBits; ++b) {
                float x = static_cast<float>(b - kCentre) * dx_;
                float lo = 2.f * static_cast<float>(lane) - 1.f, hi = lo + 2.f;
                if (x - reach <= hi && x + reach >= lo) body.set(static_cast<size_t>(b));
                if (x >= lo && x < hi) centre.set(static_cast<size_t>(b));
            }
            laneBody_[lane - kLaneMin] = body;
            laneCentre_[lane - kLaneMin] = centre;
            // The ground check reaches into the lane.
            Mask box;
            for (int b = 0; b < kBits; ++b) {
                float x = static_cast<float>(b - kCentre) * dx_;
                float lo = 2.f * static_cast<float>(lane) - 1.f, hi = lo + 2.f;
                if (x - p.groundBoxHalf < hi && x + p.groundBoxHalf > lo) box.set(static_cast<size_t>(b));
            }
            laneBox_[lane - kLaneMin] = box;
        }
        // Firm footing: the square of +-margin around the centre inside
        // standable lanes; near a lane boundary both lanes must be standable.
        const float m = p.footingMargin;
        for (int lane = kLaneMin; lane <= kLaneMax; ++lane) {
            Mask inner, edge;
            for (int b = 0; b < kBits; ++b) {
                float x = static_cast<float>(b - kCentre) * dx_;
                float lo = 2.f * static_cast<float>(lane) - 1.f, hi = lo + 2.f;
                if (x - m >= lo && x + m < hi) inner.set(static_cast<size_t>(b));
                // For lane 0 the inner part runs from about -0.75 to 0.75 and this edge part on to
                // 1.25, where the inner part of lane 1 begins, so two standable lanes leave no
                // hole between them.
                if (x < hi + m && x + m >= hi && x - m < hi) edge.set(static_cast<size_t>(b));
            }
            laneInner_[lane - kLaneMin] = inner;
            laneEdgeRight_[lane - kLaneMin] = edge;  // straddles lane and lane + 1
        }
    }

    enum class Outcome { Passed, NoEntry, NoWay, WrongExit };

    // Runs from zEntry to zExit; on failure *furthestZ is where the last
    // surviving state stood.
    Outcome Run(float zEntry, float zExit, float* furthestZ) {
        std::unordered_map<std::uint32_t, Mask> states;
        Mask start;
        start.set(kCentre);
        start &= Support(zEntry, 1) & Safe(zEntry, RunPhysics::TileTop(1));
        *furthestZ = zEntry;
        if (start.none()) return Outcome::NoEntry;
        states[Key(kGround, 1, 0)] = start;

        // z comes from the tick number rather than a running sum, so rounding errors do not pile
        // up. The speed must be positive, or zExit is never reached.
        for (long tick = 0;; ++tick) {
            float z = zEntry + static_cast<float>(tick) * dz_;
            *furthestZ = z;
            // The exit is judged at the last tick before zExit, at most one step short of it. A
            // cat still in the air there does not count, even if it would land just beyond.
            if (z + dz_ >= zExit) {
                auto it = states.find(Key(kGround, 1, 0));
                return it != states.end() && it->second.test(kCentre) ? Outcome::Passed : Outcome::WrongExit;
            }
            float nz = z + dz_;
            PrepareTick(nz);
            std::unordered_map<std::uint32_t, Mask> next;

            // Take-offs: every grounded position on firm footing may jump at this step.
            std::vector<std::pair<std::uint32_t, Mask>> air;
            for (const auto& [key, mask] : states) {
                if (KindOf(key) == kGround) {
                    Mask firm = mask & FirmAt(z, LevelOf(key));
                    // The jump is added beside the grounded state, which runs on in the next loop,
                    // so both choices are followed. Its tick 0 becomes tick 1 within this same
                    // step.
                    if (firm.any()) air.emplace_back(Key(kJump, LevelOf(key), 0), firm);
                } else {
                    air.emplace_back(key, mask);
                }
            }
            for (const auto& [key, mask] : states) {
                if (KindOf(key) != kGround) continue;
                int level = LevelOf(key);
                Mask moved = Steer(mask);
                Mask support = SupportAt(level);
                Mask stay = moved & support;
                // Running off an edge starts a fall at tick 0 with the height unchanged; the first
                // drop, 0.03 by default, comes one tick later.
                Mask off = moved & ~support;
                float y = RunPhysics::TileTop(level);
                Add(next, Key(kGround, level, 0), stay & SafeAt(y));
                Add(next, Key(kFall, level, 0), off & SafeAt(y));
            }
            for (const auto& [key, mask] : air) {
                Kind kind = KindOf(key);
                int level = LevelOf(key);
                int k = TicksOf(key);
                if (k + 1 > kMaxAirTicks) continue;
                const Trajectory& tr = kind == kJump ? jump_ : fall_;
                float base = RunPhysics::TileTop(level);
                float y = base + tr.y[static_cast<size_t>(k) + 1];
                // A fall from level 1 (top 1) crosses the default limit of -1 on its 12th tick,
                // when it is 0.015 * 12 * 13 = 2.34 below the top.
                if (y < p_.fallLimitY) continue;
                Mask moved = Steer(mask);
                // The ground check puts the cat on a top whose window the feet
                // are in, rising or falling, wherever the box touches it. A
                // landing counts only on firm footing: one with the box on a
                // top but the cat not firmly on it is taken as lost.
                const float feet = y + p_.feetLift;
                // Inside this loop level is the top being tested and hides the take-off level,
                // which the last Add after the loop uses again.
                for (int level : grid_.Levels()) {
                    float top = RunPhysics::TileTop(level);
                    // One tick after take-off the feet are 0.229 + 0.035 = 0.264 over the old top,
                    // outside the 0.15 window, so the tile left behind does not catch the jump. A
                    // top one level up can catch it while rising, at tick 8: the feet are at
                    // 1.559, just above 2 - 0.45.
                    if (!(feet < top + p_.landAbove && feet > top - p_.landBelow)) continue;
                    Mask touch = moved & BoxTouch(nz, level);
                    if (touch.none()) continue;
                    moved &= ~touch;
                    // Safety is asked at the top, not at y, because the cat is put there; y may
                    // still lie below the wall limit of the very tile it lands on.
                    Add(next, Key(kGround, level, 0), touch & FirmAt(nz, level) & SafeAt(top));
                }
                Add(next, Key(kind, level, k + 1), moved & SafeAt(y));
            }
            states.swap(next);
            if (states.empty()) return Outcome::NoWay;
        }
    }

private:
    static constexpr int kMaxAirTicks = 600;

    // Empty masks are not stored, and Run relies on this: states.empty() then means that no
    // position is alive. Different ways into the same state are merged.
    static void Add(std::unordered_map<std::uint32_t, Mask>& to, std::uint32_t key, const Mask& m) {
        if (m.none()) return;
        to[key] |= m;
    }

    // A tick moves at most one bit sideways, so no state can skip the walls on lanes -5 and 5,
    // each about 20 bits wide for the body. Bits shifted off the ends of the mask are therefore
    // never live.
    static Mask Steer(const Mask& m) { return m | (m << 1) | (m >> 1); }

    // Heights here are those of the cat's feet. Entries of airLo and airHi from airCount on are
    // not set and must not be read.
    struct LaneDanger {
        float wallBelow = -std::numeric_limits<float>::infinity();  // dead while the feet are below this
        float airLo[2], airHi[2];                                   // dead while the feet are inside one of these
        int airCount = 0;
    };

    // Deadly heights of each lane for the body at z, and the support masks of
    // the row under the cat's centre.
    void PrepareTick(float z) {
        // Rows the body touches or comes within the contact distance of.
        const float reach = p_.bodyHalfLength + p_.contactDistance;
        int rowLo = static_cast<int>(std::ceil((z - reach - 1.f) / 2.f));
        int rowHi = static_cast<int>(std::floor((z + reach + 1.f) / 2.f));
        for (int lane = kLaneMin; lane <= kLaneMax; ++lane) {
            LaneDanger d;
            // Beyond the nine lanes the world builder raises decoration hills:
            // count them as walls of any height.
            if (lane == kLaneMin || lane == kLaneMax) d.wallBelow = std::numeric_limits<float>::infinity();
            for (int row = rowLo; row <= rowHi; ++row) {
                const Cell* c = grid_.At(lane, row);
                if (!c || !c->hasTile) continue;
                // A level 2 column has its top at 3, so feet below 2.95 hit its side, while a cat
                // standing on it at 3 does not.
                if (c->column) d.wallBelow = std::max(d.wallBelow, c->top - p_.stepTolerance);
                // A blocker on level 1 is deadly below 1 + 3 + 0.01 = 4.01. A jump from level 1
                // peaks near 3.5 and hits it; one from level 2 peaks near 5.5 and can clear it.
                if (c->blocked) d.wallBelow = std::max(d.wallBelow, c->top + p_.blockerHeight + p_.contactDistance);
                // With the default body length the reach covers at most two rows, so two zones per
                // lane are enough.
                if (c->noFly && d.airCount < 2) {
                    // The body height is taken off the lower bound because the head hits first.
                    // Over a level 1 tile, feet between 2.29 and 5.51 are dead, and a cat running
                    // at height 1 passes beneath.
                    d.airLo[d.airCount] = c->top + p_.airDragonBottom - p_.bodyHeight - p_.contactDistance;
                    d.airHi[d.airCount] = c->top + p_.airDragonTop + p_.contactDistance;
                    ++d.airCount;
                }
            }
            danger_[lane - kLaneMin] = d;
        }
        supportZ_ = z;
        // The cached masks hold for one z only; kept longer, they would answer from the previous
        // tick's dangers.
        safeCache_.clear();
    }

    Mask SafeAt(float y) {
        for (const auto& [cy, m] : safeCache_)
            if (cy == y) return m;
        Mask dead;
        for (int i = 0; i < kLanes; ++i) {
            const LaneDanger& d = danger_[i];
            bool deadly = y < d.wallBelow;
            for (int a = 0; a < d.airCount && !deadly; ++a) deadly = y > d.airLo[a] && y < d.airHi[a];
            if (deadly) dead |= laneBody_[i];
        }
        Mask safe = ~dead;
        if (safeCache_.size() < 8) safeCache_.emplace_back(y, safe);
        return safe;
    }

    // Positions where the ground check touches a top of `level` at the tick
    // prepared: standing there, the cat stays on it.
    Mask SupportAt(int level) const { return BoxTouch(supportZ_, level); }

    // Positions where the ground check touches a top of `level` at z.
    Mask BoxTouch(float z, int level) const {
        Mask m;
        // Slightly less than the half size, so a box ending exactly on a row boundary does not
        // touch the next row. At z 1.3 it spans about 0.9 to 1.7, so a cat whose centre has left
        // row 0 still stands on it.
        const float h = p_.groundBoxHalf - 1e-4f;
        for (int row = RowOf(z - h); row <= RowOf(z + h); ++row)
            for (int lane = kLaneMin; lane <= kLaneMax; ++lane) {
                const Cell* c = grid_.At(lane, row);
                if (c && c->column && c->level == level) m |= laneBox_[lane - kLaneMin];
            }
        return m;
    }

    // Positions standing firmly on level `level` at z (see RunPhysics::footingMargin).
    Mask FirmAt(float z, int level) const {
        const float m = p_.footingMargin;
        // Both ends of the margin must lie on standable tiles. If row 2, which starts at z 3, is
        // empty, the last take-off is just before z 2.75.
        int rowA = RowOf(z - m), rowB = RowOf(z + m);
        auto standable = [&](int lane) {
            if (lane < kLaneMin || lane > kLaneMax) return false;
            for (int row : {rowA, rowB}) {
                const Cell* c = grid_.At(lane, row);
                if (!c || !c->column || c->level != level) return false;
            }
            return true;
        };
        Mask firm;
        for (int lane = kLaneMin; lane <= kLaneMax; ++lane) {
            if (!standable(lane)) continue;
            firm |= laneInner_[lane - kLaneMin];
            if (standable(lane + 1)) firm |= laneEdgeRight_[lane - kLaneMin];
        }
        return firm;
    }

    // Prepares z itself, as Safe does, so Run can combine the two in either order at the entry.
    Mask Support(float z, int level) {
        PrepareTick(z);
        return SupportAt(level);
    }
    Mask Safe(float z, float y) {
        PrepareTick(z);
        return SafeAt(y);
    }

    const Grid& grid_;
    const RunPhysics& p_;
    float dz_, dx_;
    Trajectory jump_, fall_;
    Mask laneBody_[kLanes], laneCentre_[kLanes], laneInner_[kLanes], laneEdgeRight_[kLanes];
    Mask laneBox_[kLanes];
    LaneDanger danger_[kLanes];
    float supportZ_ = 0;
    std::vector<std::pair<float, Mask>> safeCache_;
};

}  // namespace

PassabilityResult MapPassability::CheckLayer(const MapData& map, int trapLayerId, float forwardSpeed,
                                             bool isBaseMap) const {
    return CheckLayer(map, trapLayerId, forwardSpeed, isBaseMap, 0.f);
}

PassabilityResult MapPassability::CheckLayer(const MapData& map, int trapLayerId, float forwardSpeed, bool isBaseMap,
                                             float phase) const {
    PassabilityResult result;
    int length = EffectiveLength(map);
    if (length <= 0) {
        result.passable = false;
        result.problem = "its length is not positive";
        return result;
    }
    // Refused before the grid is built, which bounds the grid's size as well as the length of the
    // search.
    if (length > kMaxCheckedRows) {
        result.passable = false;
        result.problem = platform::Format("it is {0} rows long, more than the {1} the check follows", length,
                                          kMaxCheckedRows);
        return result;
    }
    Grid grid(map, trapLayerId);
    Search search(grid, physics_, forwardSpeed);
    // At speed 12 a step is 0.24 units, so a phase of 1/3 enters a map other than map 1 at z 1.08.
    float zEntry = (isBaseMap ? 0.f : 1.f) + std::clamp(phase, 0.f, 1.f) * forwardSpeed * physics_.physicsStep;
    float zExit = 2.f * static_cast<float>(length) + 1.f;
    float furthest = zEntry;
    switch (search.Run(zEntry, zExit, &furthest)) {
        case Search::Outcome::Passed:
            return result;
        case Search::Outcome::NoEntry:
            result.problem = platform::Format("trap layer {0}: no safe level-1 tile to enter on in lane 0 of row {1}",
                                              trapLayerId, isBaseMap ? 0 : 1);
            break;
        case Search::Outcome::WrongExit:
            result.problem = platform::Format(
                "trap layer {0} at speed {1}: the cat cannot leave running on level 1 in lane 0 of row {2}",
                trapLayerId, forwardSpeed, length);
            break;
        // furthest is the z of the last tick that still had a living state, turned back into a row
        // for the message.
        case Search::Outcome::NoWay:
            result.problem = platform::Format("trap layer {0} at speed {1}: no way past row {2}", trapLayerId,
                                              forwardSpeed, RowOf(furthest));
            break;
    }
    if (phase > 0 && !result.problem.empty())
        result.problem += platform::Format(" (entered {0} of a step past row {1})", phase, isBaseMap ? 0 : 1);
    result.passable = false;
    return result;
}

PassabilityResult MapPassability::Check(const MapData& map) const {
    std::vector<int> layers;
    for (const TrapMapData& layer : map.trapMapDataList) {
        if (std::find(layers.begin(), layers.end(), layer.id) == layers.end()) layers.push_back(layer.id);
    }
    if (layers.empty()) layers.push_back(0);
    bool isBase = map.id == 1;
    for (int layer : layers) {
        for (float speed : CheckedSpeeds()) {
            // The phases are 0, 1/3 and 2/3; a phase of 1 would be phase 0 one tick later. With 11
            // speeds, a map of three trap layers takes up to 99 searches.
            for (int k = 0; k < kEntryPhases; ++k) {
                PassabilityResult r =
                    CheckLayer(map, layer, speed, isBase, static_cast<float>(k) / static_cast<float>(kEntryPhases));
                if (!r.passable) return r;
            }
        }
    }
    return {};
}

const std::vector<float>& MapPassability::CheckedSpeeds() {
    static const std::vector<float> speeds = {12.f, 12.5f, 13.f, 13.5f, 14.f, 14.5f, 15.f, 15.5f, 15.625f, 16.f, 16.016f};
    return speeds;
}

}  // namespace Mewlark
