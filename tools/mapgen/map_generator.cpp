/*
 * Builds game maps from a seed and gathers them into one document. For each id, Builder lays out
 * rows of tiles, PlaceTraps draws trap layers over them, ToMap turns the result into map data and
 * AddFish adds the fish. The passability checker judges the bare layout, each trap layer by itself
 * and the finished map, and a failure leads to a redraw. All steps of one attempt draw from a
 * single Rng in a fixed order, so one added, removed or moved draw changes everything after it for
 * the same seed.
 */
#include "tools/mapgen/map_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "platform/base/strings.h"
#include "world/mapdata/map_difficulty.h"

namespace Mewlark {

namespace {

// Lanes run from -4 to 4, so a row holds 4 - (-4) + 1 = 9 cells. Arrays are indexed 0 to 8, and
// lane 0 is index 4.
constexpr int kLaneMin = -4;
constexpr int kLaneMax = 4;
constexpr int kLanes = kLaneMax - kLaneMin + 1;

// splitmix64: the same numbers on every platform, so a seed always gives the
// same document.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // An empty or one-value range returns lo without drawing, so whether the stream advances
    // depends on the arguments.
    int Range(int lo, int hi) {  // both ends included
        if (hi <= lo) return lo;
        return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    // Keeps the top 53 bits and scales them by 2^-53, which a double holds exactly. The result is
    // at least 0 and below 1, so Chance(0) is never true and Chance(1) is true each time.
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    bool Chance(double p) { return Unit() < p; }
    // The vector must not be empty: Range(0, -1) gives 0 and the index would be out of bounds.
    template <typename T>
    const T& Pick(const std::vector<T>& v) {
        return v[static_cast<size_t>(Range(0, static_cast<int>(v.size()) - 1))];
    }

private:
    std::uint64_t state_;
};

// Folds two numbers into one seed. The arguments are treated differently, so their order matters;
// Generate nests two calls to combine seed, map id and attempt.
std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
    Rng r(a * 0x100000001B3ull ^ (b + 0x9E3779B97F4A7C15ull));
    r.Next();
    return r.Next();
}

struct Row {
    std::array<int, kLanes> level{};  // 0: no tile
    bool trapOk = false;              // traps may stand on this row
};

// Both members are indices into Plan::rows, not z positions; add firstRow to get z.
struct Gap {
    int before;  // index of the last row before the gap
    int after;   // index of the first row after it
};

// A layout being built: rows from the map's first row on, and the running band.
struct Plan {
    // Row r of the plan stands at z = firstRow + r. The band lo..hi includes both ends and must
    // stay inside kLaneMin..kLaneMax, because Emit writes to the row without a bounds check.
    int firstRow = 1;
    std::vector<Row> rows;
    std::vector<Gap> gaps;
    int lo = -1, hi = 1, level = 1;

    int Lane(int lane) const { return lane - kLaneMin; }

    void Emit(bool trapOk) {
        Row r;
        for (int lane = lo; lane <= hi; ++lane) r.level[static_cast<size_t>(Lane(lane))] = level;
        r.trapOk = trapOk;
        rows.push_back(r);
    }
    void EmitEmpty() { rows.push_back(Row{}); }
};

// The outer index of traps is the layer. Each layer needs one entry per plan row, since ToMap and
// AddFish index it by plan row. An empty list means a bare layout.
struct Layout {
    Plan plan;
    // Per trap layer: per row, per lane, the kinds set (None: no trap).
    std::vector<std::vector<std::array<TrapFlag, kLanes>>> traps;
};

// Grows one plan segment by segment. It keeps references to the tier and the generator, so both
// must outlive it, and the caller goes on drawing from the same generator afterwards.
class Builder {
public:
    Builder(const MapGenTier& tier, Rng& rng, int length) : tier_(tier), rng_(rng), length_(length) {}

    // Meant for one call per Builder: the rows are not cleared, so a second call would append to
    // the first plan. The returned plan is a copy.
    Plan Build() {
        Plan& p = plan_;
        p.firstRow = 1;
        p.level = 1;
        // Entry: three calm rows around the centre lane.
        int width = rng_.Range(tier_.minWidth, tier_.maxWidth);
        // Integer division puts the spare lane of an even width on the left: width 5 gives -2..2,
        // width 4 gives -2..1.
        p.lo = -(width / 2);
        p.hi = p.lo + width - 1;
        for (int i = 0; i < 3; ++i) p.Emit(false);

        const int total = tier_.wRun + tier_.wGap + tier_.wStep + tier_.wBridge + tier_.wSplit;
        // The length is a target, not an exact size. With length 30 the loop stops once a segment
        // brings the plan to 22 rows or more, and the exit rows come on top. Every segment emits
        // rows, so the loop ends.
        while (static_cast<int>(p.rows.size()) < length_ - 8) {
            // Weighted choice by subtraction. With weights run 10 and gap 3, a pick of 11 leaves 1
            // after the run and -2 after the gap, so a gap is built.
            int pick = rng_.Range(0, total - 1);
            if ((pick -= tier_.wRun) < 0) {
                Run(rng_.Range(3, 7));
            } else if ((pick -= tier_.wGap) < 0) {
                GapSegment();
            } else if ((pick -= tier_.wStep) < 0) {
                StepSegment();
            } else if ((pick -= tier_.wBridge) < 0) {
                Bridge();
            } else {
                Split();
            }
        }
        // Exit: back to level 1 and the centre lane, then three calm rows.
        if (p.level != 1) {
            Run(2);
            // The drop to level 1 is made in one go from whatever height, and the rows that follow
            // it carry no traps.
            p.level = 1;
            Run(2, false);
        }
        // Widens the band towards lane 0 instead of shifting it, so consecutive rows always share
        // lanes. With lo at 2 it takes two rounds, four rows in all.
        while (p.lo > 0 || p.hi < 0) {
            if (p.lo > 0) --p.lo;
            if (p.hi < 0) ++p.hi;
            Run(2, false);
        }
        for (int i = 0; i < 3; ++i) p.Emit(false);
        return p;
    }

private:
    // Moves one edge of the band by one lane, within the tier's widths.
    void Drift() {
        Plan& p = plan_;
        int width = p.hi - p.lo + 1;
        bool left = rng_.Chance(0.5);
        // A band at or below the minimum width can only grow. That includes the narrow band inside
        // a bridge, which may therefore widen as it goes on.
        bool grow = width <= tier_.minWidth ? true : width >= tier_.maxWidth ? false : rng_.Chance(0.5);
        if (left) {
            int nlo = p.lo + (grow ? -1 : 1);
            // A move past the outer lanes, or one that would empty the band, is dropped, so a call
            // can leave the band as it was.
            if (nlo >= kLaneMin && nlo <= p.hi) p.lo = nlo;
        } else {
            int nhi = p.hi + (grow ? 1 : -1);
            if (nhi <= kLaneMax && nhi >= p.lo) p.hi = nhi;
        }
    }

    // Drift can first happen before the third row, so Run(2) keeps one unchanged band. The
    // approaches and landings of the other segments rely on that.
    void Run(int n, bool traps = true) {
        for (int i = 0; i < n; ++i) {
            if (i > 0 && i % 2 == 0 && rng_.Chance(0.35)) Drift();
            plan_.Emit(traps);
        }
    }

    // Surrounds the empty rows with two trap-free rows on each side. The level may rise only after
    // the empty rows are emitted and before the landing, so the landing is flat.
    void GapSegment() {
        Plan& p = plan_;
        int g = rng_.Range(1, tier_.maxGap);
        Run(2, false);
        int before = static_cast<int>(p.rows.size()) - 1;
        for (int i = 0; i < g; ++i) p.EmitEmpty();
        // Rarely, in the harder tiers, the far side is one level up.
        if (g <= 2 && p.level < tier_.maxLevel && tier_.maxGap >= 3 && rng_.Chance(0.25)) ++p.level;
        // With before = 10 and g = 2, rows 11 and 12 are empty and row 13 is the first of the
        // landing. AddFish uses these indices to place its arcs.
        p.gaps.push_back({before, before + g + 1});
        Run(2, false);  // landing
        Run(rng_.Range(3, 5));
    }

    void StepSegment() {
        Plan& p = plan_;
        if (tier_.maxLevel <= 1) {
            Run(4);
            return;
        }
        if (rng_.Chance(0.5) && p.hi - p.lo >= 2) {
            // A raised platform on part of the band: climb it or steer round it.
            Run(2, false);
            int width = p.hi - p.lo + 1;
            // The platform takes at most width - 1 lanes, so at least one lane stays at the band's
            // own level as a way round.
            int w = rng_.Range(1, width - 1);
            int start = rng_.Range(p.lo, p.hi - w + 1);
            int n = rng_.Range(3, 6);
            for (int i = 0; i < n; ++i) {
                // Emit lays the whole band first, then the chosen lanes are overwritten. The first
                // row stays free of traps because the climb happens there. Calling Emit directly
                // instead of Run keeps the band from drifting under the platform.
                p.Emit(i > 0);
                // Fetched again in each round, because the next push_back may move the rows and
                // leave an older reference dangling.
                Row& r = p.rows.back();
                for (int lane = start; lane < start + w; ++lane)
                    r.level[static_cast<size_t>(p.Lane(lane))] = p.level + 1 <= tier_.maxLevel ? p.level + 1 : p.level;
            }
            Run(2, false);
            return;
        }
        Run(2, false);
        // The level changes by exactly one. At level 1 it goes up each time, at the top level it
        // goes down each time, and in between it is an even chance.
        if (p.level < tier_.maxLevel && (p.level == 1 || rng_.Chance(0.5))) {
            ++p.level;
        } else if (p.level > 1) {
            --p.level;
        }
        Run(3, false);
        Run(rng_.Range(2, 4));
    }

    // Narrows the band to one or two lanes for a stretch and then restores the old edges, so drift
    // on the bridge has no effect on later rows. A band already that narrow gets a plain run
    // instead.
    void Bridge() {
        Plan& p = plan_;
        int oldLo = p.lo, oldHi = p.hi;
        int width = p.hi - p.lo + 1;
        int w = std::min(width, rng_.Range(1, 2));
        if (w == width) {
            Run(3);
            return;
        }
        Run(2, false);
        int start = rng_.Range(p.lo, p.hi - w + 1);
        p.lo = start;
        p.hi = start + w - 1;
        Run(1, false);
        Run(rng_.Range(3, 6));
        p.lo = oldLo;
        p.hi = oldHi;
        Run(2, false);
    }

    void Split() {
        Plan& p = plan_;
        int width = p.hi - p.lo + 1;
        if (width < 4) {
            Run(3);
            return;
        }
        Run(2, false);
        // A hole of one or two lanes inside the band.
        int hole = rng_.Range(1, std::min(2, width - 2));
        // Keeps the hole off both edges. For a band of -2..2 and a hole of 2, start is -1 or 0,
        // which leaves at least one lane on either side.
        int start = rng_.Range(p.lo + 1, p.hi - hole);
        int n = rng_.Range(4, 8);
        for (int i = 0; i < n; ++i) {
            p.Emit(i > 0);
            Row& r = p.rows.back();
            for (int lane = start; lane < start + hole; ++lane) r.level[static_cast<size_t>(p.Lane(lane))] = 0;
        }
        Run(2, false);
    }

    const MapGenTier& tier_;
    Rng& rng_;
    int length_;
    Plan plan_;
};

// Traps of one layer: on eligible rows, one pattern per trap row, harder
// tiers getting more rows, closer together and with fewer open lanes.
std::vector<std::array<TrapFlag, kLanes>> PlaceTraps(const Plan& plan, const MapGenTier& tier, int tierIndex,
                                                     Rng& rng, double density) {
    std::vector<std::array<TrapFlag, kLanes>> traps(plan.rows.size());
    for (auto& row : traps) row.fill(TrapFlag::None);
    // Rows left calm after a trap row; the super tier sometimes none.
    const int spacing = std::max(1, 5 - tierIndex);
    int cooldown = 0;
    for (size_t r = 0; r < plan.rows.size(); ++r) {
        // Calm rows are counted whether or not traps could stand on them. With a spacing of 5, a
        // trap row at r makes r + 6 the next candidate.
        if (cooldown > 0) {
            --cooldown;
            continue;
        }
        const Row& row = plan.rows[r];
        if (!row.trapOk || !rng.Chance(density)) continue;
        // Holds the indices of the lanes that have a tile. The patterns below choose positions in
        // this list, so neighbours in it may lie on opposite sides of a split.
        std::vector<int> lanes;
        for (int i = 0; i < kLanes; ++i)
            if (row.level[static_cast<size_t>(i)] > 0) lanes.push_back(i);
        const int n = static_cast<int>(lanes.size());
        if (n == 0) continue;
        auto set = [&](int index, TrapFlag kind) { traps[r][static_cast<size_t>(lanes[static_cast<size_t>(index)])] = kind; };

        // Picks 7 to 9 are holes, 5 and 6 air traps, the rest blockers. A tier without hole or air
        // kinds falls through to the next branch, so with both lists empty only blockers remain.
        int pattern = rng.Range(0, 9);
        if (pattern >= 7 && !tier.holeKinds.empty()) {
            // Dropping tiles over a stretch of the row (the whole row: jump it).
            int k = rng.Range(1, n);
            int start = rng.Range(0, n - k);
            TrapFlag kind = rng.Pick(tier.holeKinds);
            for (int i = start; i < start + k; ++i) set(i, kind);
        } else if (pattern >= 5 && !tier.airKinds.empty()) {
            // Flying dragons: harmless below, deadly to a jump.
            int k = rng.Range(1, n);
            TrapFlag kind = rng.Pick(tier.airKinds);
            for (int i = 0; i < k; ++i) set(rng.Range(0, n - 1), kind);
        } else if (n >= 2) {
            // Blockers with one door (harder tiers) or scattered (easier ones).
            TrapFlag kind = rng.Pick(tier.blockKinds);
            // For five tiles this allows 1 blocked lane in the first tier, 2 in the second and 4
            // from the third on. It stays below n, so a blocker row keeps at least one lane open.
            int maxBlocked = tierIndex == 0 ? std::max(1, n / 3) : tierIndex == 1 ? n / 2 : n - 1;
            if (tierIndex >= 2 && rng.Chance(0.5)) {
                int door = rng.Range(1, tierIndex >= 4 ? 1 : 2);
                // On a two-lane row a door of 2 would leave nothing to block, so it is cut to 1.
                door = std::min(door, n - 1);
                int start = rng.Range(0, n - door);
                for (int i = 0; i < n; ++i)
                    if (i < start || i >= start + door) set(i, kind);
            } else {
                int k = rng.Range(1, std::max(1, maxBlocked));
                // Lanes are drawn with repeats, so k is an upper limit: three draws may block only
                // two lanes.
                for (int i = 0; i < k; ++i) set(rng.Range(0, n - 1), kind);
            }
        } else {
            // A single lane gets no blocker, which would close the row. The cooldown is not
            // started, so the next row is a candidate again.
            continue;
        }
        cooldown = tierIndex >= 5 && rng.Chance(0.5) ? 0 : spacing;
    }
    return traps;
}

// Turns plan cells into tiles with x = lane, y = level and z = firstRow + row. It writes one
// weight entry per element of layerWeights, which may outnumber the trap layers: a bare layout is
// passed with one weight and no traps.
MapData ToMap(int id, const Layout& layout, const std::vector<int>& layerWeights) {
    MapData map;
    map.id = id;
    const Plan& p = layout.plan;
    for (size_t r = 0; r < p.rows.size(); ++r) {
        for (int i = 0; i < kLanes; ++i) {
            int level = p.rows[r].level[static_cast<size_t>(i)];
            if (level <= 0) continue;
            TileData t;
            t.posVec3 = platform::Vector3Int{i + kLaneMin, level, p.firstRow + static_cast<int>(r)};
            for (size_t layer = 0; layer < layout.traps.size(); ++layer) {
                TrapFlag f = layout.traps[layer][r][static_cast<size_t>(i)];
                // Only real traps are stored, because an empty trapFlag is what marks the tile as
                // Normal below.
                if (f != TrapFlag::None) t.trapFlag[static_cast<int>(layer)] = f;
            }
            t.tileType = t.trapFlag.empty() ? TileType::Normal : TileType::Trap;
            map.tileMapData.tileDataList.push_back(std::move(t));
        }
    }
    for (size_t layer = 0; layer < layerWeights.size(); ++layer)
        map.trapMapDataList.push_back(TrapMapData{static_cast<int>(layer), layerWeights[layer]});
    // This is the z of the last row, not a row count: 31 rows from z = 0 give 30. Empty gap rows
    // count although they produce no tiles.
    map.mapLength = p.firstRow + static_cast<int>(p.rows.size()) - 1;
    return map;
}

// Fish: lines along runs of plain tiles, arcs over gaps. Each layer picks its
// own lanes, so a replay of the map shows other fish.
void AddFish(MapData& map, const Layout& layout, int layers, Rng& rng) {
    const Plan& p = layout.plan;
    // Looks through all trap layers, so a fish on a plain tile is clear of traps whichever layer
    // is in use. Rows out of range count as no tile.
    auto plain = [&](int r, int i) -> int {  // level of a trap-free tile, 0 if none
        if (r < 0 || r >= static_cast<int>(p.rows.size())) return 0;
        int level = p.rows[static_cast<size_t>(r)].level[static_cast<size_t>(i)];
        if (level <= 0) return 0;
        for (const auto& layer : layout.traps)
            if (layer[static_cast<size_t>(r)][static_cast<size_t>(i)] != TrapFlag::None) return 0;
        return level;
    };
    const int rows = static_cast<int>(p.rows.size());
    for (int f = 0; f < layers; ++f) {
        FishMapData layer;
        layer.index = f;
        layer.genProbability = rng.Range(1, 3);
        // Positions are doubled so that half steps become whole keys. Height is not part of the
        // key, so where a line and an arc meet, the line's fish, placed first, stays.
        std::set<std::pair<int, int>> used;  // (2x, 2z)
        auto put = [&](float x, float y, float z) {
            auto key = std::make_pair(static_cast<int>(std::lround(x * 2)), static_cast<int>(std::lround(z * 2)));
            if (!used.insert(key).second) return;
            FishData fish;
            fish.posVec3 = platform::Vector3{x, y, z};
            layer.fishDataList.push_back(fish);
        };
        int lines = rng.Range(2, 4);
        // Only accepted lines advance l. After 60 tries the layer is left with fewer lines, so a
        // map with little plain floor cannot hang the loop.
        for (int l = 0, tries = 0; l < lines && tries < 60; ++tries) {
            int lane = rng.Range(0, kLanes - 1);
            int start = rng.Range(0, std::max(0, rows - 5));
            int n = rng.Range(4, 9);
            int level = plain(start, lane);
            if (level == 0) continue;
            int end = start;
            while (end + 1 < rows && end - start + 1 < n && plain(end + 1, lane) == level) ++end;
            // Fewer than four plain rows at one level is too short for a line.
            if (end - start < 3) continue;
            for (int r = start; r <= end; ++r) {
                float z = static_cast<float>(p.firstRow + r);
                put(static_cast<float>(lane + kLaneMin), static_cast<float>(level), z);
                // Adds a fish halfway to the next row, except after the last one: rows 10 to 15
                // give 11 fish.
                if (r < end) put(static_cast<float>(lane + kLaneMin), static_cast<float>(level), z + 0.5f);
            }
            ++l;
        }
        for (const Gap& g : p.gaps) {
            if (!rng.Chance(0.6)) continue;
            std::vector<int> lanes;
            for (int i = 0; i < kLanes; ++i)
                if (plain(g.before, i) > 0 && plain(g.after, i) > 0) lanes.push_back(i);
            // No lane has a plain tile on both sides of the gap, so it gets no arc.
            if (lanes.empty()) continue;
            int lane = rng.Pick(lanes);
            float from = static_cast<float>(p.firstRow + g.before), to = static_cast<float>(p.firstRow + g.after);
            // The arc starts from the higher side, so fish over a gap that leads up are not below
            // the landing.
            float base = static_cast<float>(std::max(plain(g.before, lane), plain(g.after, lane)));
            float mid = (from + to) * 0.5f, half = (to - from) * 0.5f;
            // The small margin keeps the end point in the loop despite rounding. A gap has at
            // least one empty row, so half is at least 1 and the division is sound.
            for (float z = from; z <= to + 0.01f; z += 0.5f) {
                float t = (z - mid) / half;
                // A parabola, 0 at both ends and 1 in the middle, rounded to quarters. For a gap
                // from z = 11 to 14 the heights above base are 0, 0.5, 1, 1, 1, 0.5 and 0.
                float y = base + std::round((1.f - t * t) * 1.0f * 4.f) / 4.f;
                put(static_cast<float>(lane + kLaneMin), y, z);
            }
        }
        map.fishMapDataList.push_back(std::move(layer));
    }
}

TrapFlag F(TrapFlag a) { return a; }

// A next-map list as the game reads it: the reader puts a 0 before what is stored.
std::vector<int> AsRead(const std::vector<int>& stored) {
    std::vector<int> list{0};
    list.insert(list.end(), stored.begin(), stored.end());
    return list;
}

}  // namespace

MapGenerator::MapGenerator(std::uint64_t seed, MapPassability passability)
    : seed_(seed), passability_(passability) {}

const std::vector<MapGenTier>& MapGenerator::Tiers() {
    using T = TrapFlag;
    // The order must match MapDifficulty::Tiers(), because GenerateDocument uses one index for
    // both. Entries are filled by position, and blockKinds must not be empty since PlaceTraps
    // picks from it unchecked.
    static const std::vector<MapGenTier> tiers = {
        // name            len     width  gap lvl  traps layers fish  run gap step bridge split
        {"very easy", 30, 36, 5, 5, 1, 1, 0.15, 2, 2, 10, 3, 0, 0, 0,
         {F(T::Blocker), T::Blocker | T::Move_Dragon_Point}, {}, {}},
        {"easy", 34, 42, 5, 7, 2, 1, 0.25, 2, 2, 8, 4, 0, 1, 1,
         {F(T::Blocker), F(T::Ground_Dragon), T::Blocker | T::Ground_Dragon}, {}, {}},
        {"normal", 38, 48, 4, 9, 2, 2, 0.35, 3, 2, 7, 4, 3, 2, 2,
         {F(T::Blocker), F(T::Ground_Dragon), T::Blocker | T::Ground_Dragon},
         {F(T::DestroyTile_Drop)},
         {F(T::Air_Dragon)}},
        {"hard", 42, 56, 3, 9, 3, 2, 0.45, 3, 3, 6, 5, 3, 3, 2,
         {F(T::Blocker), F(T::Ground_Dragon), F(T::DestroyTile_Dragon), T::Blocker | T::Ground_Dragon,
          T::Blocker | T::Move_Dragon_Point},
         {F(T::DestroyTile_Drop)},
         {F(T::Air_Dragon), T::Air_Dragon | T::Move_Dragon_Point}},
        {"very hard", 46, 62, 3, 8, 3, 2, 0.55, 3, 3, 5, 5, 4, 3, 3,
         {F(T::Blocker), F(T::Ground_Dragon), F(T::DestroyTile_Dragon),
          T::Blocker | T::Ground_Dragon | T::DestroyTile_Dragon, F(T::All)},
         {F(T::DestroyTile_Drop), T::DestroyTile_Drop | T::Move_Dragon_Point},
         {F(T::Air_Dragon)}},
        {"super", 50, 70, 2, 7, 4, 2, 0.65, 3, 3, 4, 6, 4, 4, 3,
         {F(T::Blocker), F(T::Ground_Dragon), F(T::DestroyTile_Dragon),
          T::Blocker | T::Ground_Dragon | T::DestroyTile_Dragon, F(T::All)},
         {F(T::DestroyTile_Drop)},
         {F(T::Air_Dragon), T::Air_Dragon | T::DestroyTile_Drop}},
    };
    return tiers;
}

// Returns -1 for an id that is in no difficulty list.
int MapGenerator::TierOf(int id) {
    const auto& tiers = MapDifficulty::Tiers();
    for (size_t t = 0; t < tiers.size(); ++t) {
        const auto& ids = *tiers[t].mapIds;
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) return static_cast<int>(t);
    }
    return -1;
}

std::vector<int> MapGenerator::StoredNextMaps(int id) {
    int tier = TierOf(id);
    // The -1 of an unlisted id also ends here, so the search below is certain to find its id.
    if (tier < 2) return {};  // map 1, very easy and easy maps: by distance
    const std::vector<int>& ids = *MapDifficulty::Tiers()[static_cast<size_t>(tier)].mapIds;
    size_t i = static_cast<size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
    // Every fourth map opens a two-part theme: its second half follows it half
    // of the time (the stored [b] reads as [0, b]).
    if (i % 4 == 0 && i + 1 < ids.size()) return {ids[i + 1]};
    // The last map of a list leads into the first of the next, harder list.
    const auto& tiers = MapDifficulty::Tiers();
    // The theme rule above goes first, so it applies only when a successor exists. The next list
    // must not be empty, as its front is read directly.
    if (i + 1 == ids.size() && static_cast<size_t>(tier) + 1 < tiers.size())
        return {tiers[static_cast<size_t>(tier) + 1].mapIds->front()};
    return {};
}

// A fixed trap-free floor, five lanes wide with z from 0 to 30, which is not put through the
// passability check.
MapData MapGenerator::GenerateBase() const {
    Rng rng(Mix(seed_, 1));
    Layout layout;
    Plan& p = layout.plan;
    p.firstRow = 0;
    p.lo = -2;
    p.hi = 2;
    for (int i = 0; i <= 30; ++i) p.Emit(false);
    MapData map = ToMap(MapDifficulty::kBaseMapId, layout, {1});
    // Two fish layers: a line down the centre, or two lines on the sides.
    FishMapData centre{0, 1, {}}, sides{1, 1, {}};
    for (float z = 8; z <= 26; z += 0.5f) centre.fishDataList.push_back(FishData{{0, 1, z}, {}, 0});
    for (float z = 10; z <= 24; z += 0.5f) {
        sides.fishDataList.push_back(FishData{{-2, 1, z}, {}, 0});
        sides.fishDataList.push_back(FishData{{2, 1, z}, {}, 0});
    }
    map.fishMapDataList = {centre, sides};
    map.nextMapList = AsRead(StoredNextMaps(MapDifficulty::kBaseMapId));
    return map;
}

// Makes up to 40 attempts and returns the first map that passes, or nullopt. The message may hold
// the problem of a failed attempt even when a later one succeeds, so callers must go by the
// result. A tierIndex out of range makes at() throw.
std::optional<MapData> MapGenerator::Generate(int id, int tierIndex, const std::vector<int>& storedNext,
                                              std::string* message) const {
    const MapGenTier& tier = Tiers().at(static_cast<size_t>(tierIndex));
    // The two halves of a theme share the layout seed's style (widths, length).
    for (int attempt = 0; attempt < 40; ++attempt) {
        // Each attempt has its own stream built from seed, id and attempt number, so a map comes
        // out the same whichever other maps are generated with it.
        Rng rng(Mix(Mix(seed_, static_cast<std::uint64_t>(id)), static_cast<std::uint64_t>(attempt)));
        int length = rng.Range(tier.minLength, tier.maxLength);
        Builder builder(tier, rng, length);
        Layout layout;
        layout.plan = builder.Build();

        // The bare layout must pass before any trap goes on it.
        MapData bare = ToMap(id, layout, {1});
        if (!passability_.Check(bare).passable) continue;

        int layers = rng.Range(std::min(2, tier.maxTrapLayers), tier.maxTrapLayers);
        std::vector<int> weights;
        bool ok = true;
        for (int layer = 0; layer < layers && ok; ++layer) {
            ok = false;
            double density = tier.trapRowChance;
            for (int tries = 0; tries < 30 && !ok; ++tries) {
                // Thins the traps at tries 10 and 20: a chance of 0.65 falls to 0.455 and then to
                // about 0.32.
                if (tries > 0 && tries % 10 == 0) density *= 0.7;
                Layout one = layout;
                one.traps = {PlaceTraps(layout.plan, tier, tierIndex, rng, density)};
                MapData single = ToMap(id, one, {1});
                // Each layer is tested by itself on the bare plan, so a bad one is redrawn without
                // losing the layers already accepted.
                if (!passability_.Check(single).passable) continue;
                layout.traps.push_back(one.traps[0]);
                ok = true;
            }
            weights.push_back(rng.Range(1, 3));
        }
        // One layer that failed all 30 tries discards the whole layout, and the next attempt
        // starts afresh.
        if (!ok) continue;

        MapData map = ToMap(id, layout, weights);
        AddFish(map, layout, tier.fishLayers, rng);
        map.nextMapList = AsRead(storedNext);
        PassabilityResult check = passability_.Check(map);
        if (!check.passable) {
            if (message) *message = check.problem;
            continue;
        }
        return map;
    }
    if (message && message->empty()) *message = "no passable layout in 40 attempts";
    return std::nullopt;
}

// Starts from a copy of base, if given, and replaces the wanted maps; other entries stay as they
// are. If one map cannot be made, the result is nullopt, not a partial document.
std::optional<MapListData> MapGenerator::GenerateDocument(const std::vector<int>& only, const MapListData* base,
                                                          std::string* message) const {
    MapListData list;
    if (base) list = *base;
    list.version = MapListData::Version;
    // An id missing from the list is generated even if the caller did not ask for it, so the
    // result covers every listed id. Without a base, a non-empty selection therefore still yields
    // all maps.
    auto wanted = [&](int id) {
        return only.empty() || std::find(only.begin(), only.end(), id) != only.end() ||
               !list.mapDataList.count(id);
    };
    if (wanted(MapDifficulty::kBaseMapId)) list.mapDataList[MapDifficulty::kBaseMapId] = GenerateBase();
    const auto& tiers = MapDifficulty::Tiers();
    for (size_t t = 0; t < tiers.size(); ++t) {
        for (int id : *tiers[t].mapIds) {
            if (!wanted(id)) continue;
            std::string why;
            std::optional<MapData> map = Generate(id, static_cast<int>(t), StoredNextMaps(id), &why);
            if (!map) {
                if (message) *message = platform::Format("map {0}: {1}", id, why);
                return std::nullopt;
            }
            list.mapDataList[id] = std::move(*map);
        }
    }
    return list;
}

}  // namespace Mewlark
