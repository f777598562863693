#pragma once
// What the cat-rescue screens need from parts built above or beside them,
// wired by the scene set-up: the donation badge (recompute, mark read) and
// the clock (local wall-clock time; tests set their own).
#include <functional>

#include "playerdata/date_time.h"

namespace Mewlark {

struct DonationHooks {
    // The badge store's ReCalcDonateBadge() and ReadBadge(DONATE, "").
    static inline std::function<void()> reCalcDonateBadge;
    static inline std::function<void()> readDonateBadge;
    // Local now; DateTime::Now() when unset.
    static inline std::function<DateTime()> now;

    static DateTime Now() { return now ? now() : DateTime::Now(); }
};

}  // namespace Mewlark
