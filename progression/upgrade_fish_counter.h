#pragma once
// UpgradeFishCounter: the fish and gold fish totals shown at the top of the
// upgrade popup. UpdatePlayerData() shows the current totals; with
// fishAutoRefresh the texts follow the player data's change events.
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/ui/text.h"

namespace Mewlark {

class UpgradeFishCounter : public platform::Component {
public:
    UpgradeFishCounter() = default;
    UpgradeFishCounter(const UpgradeFishCounter& o)
        : platform::Component(o),
          fishCountText(o.fishCountText),
          goldFishCountText(o.goldFishCountText),
          fishAutoRefresh(o.fishAutoRefresh) {}

    platform::ui::Text* fishCountText = nullptr;
    platform::ui::Text* goldFishCountText = nullptr;
    bool fishAutoRefresh = true;

    void UpdatePlayerData();
    void SetFishText(bool isGold, int count);
    void OnChangeFishCount(int count);
    void OnChangeGoldFishCount(int count);

    void Start() override;
    void OnDestroy() override;
    void RemapReferences(const platform::Remapper& m) override;

private:
    platform::EventSubscription fishSub_;
    platform::EventSubscription goldSub_;
};

}  // namespace Mewlark
