#pragma once
// Lays out the shipped maps from a few rules: a band of lanes that widens,
// narrows and drifts; gaps a jump clears; one-level steps a jump climbs; trap
// rows whose density and kinds grow with the difficulty tier; fish lines along
// the safe lanes and arcs over the gaps. Every map it returns has passed
// MapPassability for each of its trap layers (it retries until one does).
// The numbers behind the rules are in tools/mapgen/README.md.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/maplist/map_passability.h"
#include "world/mapdata/map_list_data.h"

namespace Mewlark {

// What a difficulty tier allows. Tiers follow MapDifficulty::Tiers(): 0 very
// easy ... 5 super.
struct MapGenTier {
    const char* name;
    int minLength, maxLength;     // rows
    int minWidth, maxWidth;       // lanes of the running band
    int maxGap;                   // empty rows a gap may have
    int maxLevel;                 // highest height level of the band (1 or 2)
    double trapRowChance;         // chance that an eligible row gets traps
    int maxTrapLayers;            // 1..3
    int fishLayers;               // fish layers per map
    // Segment weights: run, gap, step, narrow bridge, split.
    int wRun, wGap, wStep, wBridge, wSplit;
    // Trap kinds a tier may use, as flag sets (each entry one choice).
    std::vector<TrapFlag> blockKinds;   // stop the cat: trees/stones, standing dragons, rocks
    std::vector<TrapFlag> holeKinds;    // dropping tiles
    std::vector<TrapFlag> airKinds;     // flying dragons: no jumping over them
};

class MapGenerator {
public:
    explicit MapGenerator(std::uint64_t seed, MapPassability passability = MapPassability{});

    static const std::vector<MapGenTier>& Tiers();

    // Map 1: the flat, trap-free start of every run.
    MapData GenerateBase() const;

    // One map of `tier`; `storedNext` is what its nextMapList holds in the
    // document. The map comes as the game reads it (nextMapList with the 0 the
    // reader puts in front); write it with WriteForSameRead. nullopt if no
    // passable layout was found in the allowed attempts (the message says why).
    std::optional<MapData> Generate(int id, int tier, const std::vector<int>& storedNext,
                                    std::string* message = nullptr) const;

    // Map 1 and every map of the six difficulty lists, with their links.
    // `only` (if not empty) regenerates just those ids and takes every other
    // map from `base` (a designer's hand-edited document).
    std::optional<MapListData> GenerateDocument(const std::vector<int>& only = {}, const MapListData* base = nullptr,
                                                std::string* message = nullptr) const;

    // The stored nextMapList of each map: pairs of a list are two halves of one
    // theme (the first names the second, which then follows half of the time).
    static std::vector<int> StoredNextMaps(int id);
    // Tier of a map id (-1 for map 1 or an id of no list).
    static int TierOf(int id);

private:
    std::uint64_t seed_;
    MapPassability passability_;
};

}  // namespace Mewlark
