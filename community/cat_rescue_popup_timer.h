#pragma once
// CatRescuePopupTimer: the countdown to the next donation ("hh:mm:ss");
// when the target is reached it hides itself and calls back once.
#include <functional>

#include "platform/core/game_object.h"
#include "platform/ui/text.h"
#include "playerdata/date_time.h"

namespace Mewlark {

class CatRescuePopupTimer : public platform::Component {
public:
    CatRescuePopupTimer() = default;
    CatRescuePopupTimer(const CatRescuePopupTimer&) = default;

    platform::ui::Text* donateTimerText = nullptr;
    DateTime targetTime;
    std::function<void()> onAvailable;

    void Init(DateTime nextDonateTime, std::function<void()> onAvailableCallback);
    // "hh:mm:ss" of a span in seconds (hours not wrapped at a day).
    static std::string Format(long long seconds);

    void Update() override;
    void RemapReferences(const platform::Remapper& m) override;
};

}  // namespace Mewlark
