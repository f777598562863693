/*
 * Holds the map id lists by difficulty and maps a distance to one of them. Tiers ties each list to
 * its upper limit, and TierForDistance searches that table.
 */
#include "world/mapdata/map_difficulty.h"

#include <cstddef>

namespace Mewlark {

const std::vector<int> MapDifficulty::veryEasyMapIdList = {135, 136, 137, 138, 139};
const std::vector<int> MapDifficulty::easyMapIdList = {140, 141, 142, 143, 144};
const std::vector<int> MapDifficulty::normalMapIdList = {68, 69, 70, 71, 72, 73, 74, 75, 76, 77};
const std::vector<int> MapDifficulty::hardMapIdList = {2,  3,  4,  7,  8,  9,  10, 11, 12, 13, 17, 18, 19,
                                                       20, 21, 32, 33, 34, 35, 36, 37, 40, 41, 42, 85, 86};
const std::vector<int> MapDifficulty::veryHardMapIdList = {5,  6,  14, 15, 16, 22, 23, 24, 25, 26, 27, 28, 29,
                                                           30, 31, 38, 39, 45, 46, 47, 48, 49, 50, 53, 54, 55,
                                                           80, 81, 82, 83, 84, 88, 89, 90, 91, 96, 97, 98, 107};
const std::vector<int> MapDifficulty::superMapIdList = {43,  44,  51,  52,  56,  57,  58,  59,  60,  61,  62,  63,
                                                        64,  65,  66,  67,  78,  79,  87,  92,  93,  94,  95,  99,
                                                        100, 101, 102, 103, 104, 105, 106, 108, 109, 110};

// Built on the first call and then shared. It holds pointers to the lists, not copies. The limits
// must rise from entry to entry, because the search takes the first match.
const std::vector<MapDifficulty::Tier>& MapDifficulty::Tiers() {
    static const std::vector<Tier> tiers = {
        {"veryEasyMapIdList", 100, &veryEasyMapIdList},
        {"easyMapIdList", 300, &easyMapIdList},
        {"normalMapIdList", 500, &normalMapIdList},
        {"hardMapIdList", 1000, &hardMapIdList},
        {"veryHardMapIdList", 3000, &veryHardMapIdList},
        {"superMapIdList", std::numeric_limits<double>::infinity(), &superMapIdList},
    };
    return tiers;
}

int MapDifficulty::TierForDistance(double distance) {
    const std::vector<Tier>& tiers = Tiers();
    // Leaves out the last tier, which is the fallback for whatever no limit catches, NaN included.
    // A limit belongs to the next tier: 300 fails the tests against 100 and 300, passes 300 < 500
    // and gives index 2. A negative distance gives 0.
    for (std::size_t i = 0; i + 1 < tiers.size(); ++i) {
        if (distance < tiers[i].maxDistance) return static_cast<int>(i);
    }
    return static_cast<int>(tiers.size()) - 1;
}

}  // namespace Mewlark
