#pragma once
// The six difficulty lists of map ids from which the world builder picks a map
// when a map's next-map candidate is 0, by the distance run. The map list
// document must hold every id named here (and map 1, the base of every run).
#include <limits>
#include <vector>

namespace Mewlark {

class MapDifficulty {
public:
    static constexpr int kBaseMapId = 1;

    static const std::vector<int> veryEasyMapIdList;   // distance below 100
    static const std::vector<int> easyMapIdList;       // below 300
    static const std::vector<int> normalMapIdList;     // below 500
    static const std::vector<int> hardMapIdList;       // below 1000
    static const std::vector<int> veryHardMapIdList;   // below 3000
    static const std::vector<int> superMapIdList;      // from 3000 on

    struct Tier {
        const char* name;
        double maxDistance;  // the list serves while the distance is below this
        const std::vector<int>* mapIds;
    };
    // The six lists, easiest first; the last one has no limit.
    static const std::vector<Tier>& Tiers();

    // Index into Tiers() of the list used at `distance`: the first whose limit
    // the distance is below (99.9 -> very easy, 100 -> easy, 3000 -> super).
    static int TierForDistance(double distance);
};

}  // namespace Mewlark
