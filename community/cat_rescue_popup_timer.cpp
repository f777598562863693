/*
 * Counts down while its object is active, then hides and calls back.
 */
#include "community/cat_rescue_popup_timer.h"

#include <cstdio>

#include "community/donation_hooks.h"

namespace Mewlark {

void CatRescuePopupTimer::Init(DateTime nextDonateTime, std::function<void()> onAvailableCallback) {
    gameObject()->SetActive(true);
    targetTime = nextDonateTime;
    onAvailable = std::move(onAvailableCallback);
    // Draws at once, so no old text shows until the next frame.
    Update();
}

std::string CatRescuePopupTimer::Format(long long s) {
    if (s < 0) s = 0;
    char buf[32];
    // 90061 seconds give "25:01:01"; a negative span gives "00:00:00".
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

void CatRescuePopupTimer::Update() {
    if (!gameObject()->activeSelf()) return;
    DateTime now = DonationHooks::Now();
    if (targetTime > now) {
        if (donateTimerText) donateTimerText->text = Format((targetTime.value - now.value).count());
        return;
    }
    gameObject()->SetActive(false);
    // The callback is taken out before it runs, because it may call Init and store a new one that
    // must survive.
    auto cb = std::move(onAvailable);
    onAvailable = nullptr;
    if (cb) cb();
}

void CatRescuePopupTimer::RemapReferences(const platform::Remapper& m) { m.Remap(donateTimerText); }

}  // namespace Mewlark
