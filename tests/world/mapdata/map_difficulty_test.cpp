/*
 * Checks which map id list TierForDistance picks for a run distance, at and around the limits
 * between lists.
 */
#include "world/mapdata/map_difficulty.h"

#include <gtest/gtest.h>

namespace Mewlark {
namespace {

TEST(MapDifficulty, DistanceChoosesTheFirstListWhoseLimitItIsBelow) {
    struct Case {
        double distance;
        const std::vector<int>* list;
    };
    // A limit belongs to the harder list: 99.9 is still very easy, 100 is easy. From 3000 on the
    // last list applies without an upper end.
    const Case cases[] = {
        {0, &MapDifficulty::veryEasyMapIdList},    {99.9, &MapDifficulty::veryEasyMapIdList},
        {100, &MapDifficulty::easyMapIdList},      {299.99, &MapDifficulty::easyMapIdList},
        {300, &MapDifficulty::normalMapIdList},    {500, &MapDifficulty::hardMapIdList},
        {999, &MapDifficulty::hardMapIdList},      {1000, &MapDifficulty::veryHardMapIdList},
        {2999.9, &MapDifficulty::veryHardMapIdList}, {3000, &MapDifficulty::superMapIdList},
        {1e7, &MapDifficulty::superMapIdList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // This compares addresses, so a different list with equal contents would fail.
        EXPECT_EQ(MapDifficulty::Tiers()[MapDifficulty::TierForDistance(c.distance)].mapIds, c.list);
    }
}

}  // namespace
}  // namespace Mewlark
