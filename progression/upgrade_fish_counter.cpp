/*
 * Writes the two fish totals into their texts, on request through UpdatePlayerData or from the
 * change events it follows between Start and OnDestroy.
 */
#include "progression/upgrade_fish_counter.h"

#include "playerdata/player_data.h"

namespace Mewlark {

void UpgradeFishCounter::UpdatePlayerData() {
    SetFishText(true, PlayerData::GoldFishCount());
    SetFishText(false, PlayerData::FishCount());
}

void UpgradeFishCounter::SetFishText(bool isGold, int count) {
    if (platform::ui::Text* t = isGold ? goldFishCountText : fishCountText) t->SetInt(count);
}

// With fishAutoRefresh off the subscription stays, but the event leaves the text alone until
// UpdatePlayerData or SetFishText is called.
void UpgradeFishCounter::OnChangeFishCount(int count) {
    if (fishAutoRefresh) SetFishText(false, count);
}

void UpgradeFishCounter::OnChangeGoldFishCount(int count) {
    if (fishAutoRefresh) SetFishText(true, count);
}

void UpgradeFishCounter::Start() {
    goldSub_ = platform::EventSubscription(PlayerData::onChangeGoldFishCount,
                                           [this](int c) { OnChangeGoldFishCount(c); });
    fishSub_ = platform::EventSubscription(PlayerData::onChangeFishCount, [this](int c) { OnChangeFishCount(c); });
}

// The subscribed lambdas hold a plain this pointer, so both must be dropped before the component
// goes away.
void UpgradeFishCounter::OnDestroy() {
    fishSub_.Reset();
    goldSub_.Reset();
}

void UpgradeFishCounter::RemapReferences(const platform::Remapper& m) {
    m.Remap(fishCountText);
    m.Remap(goldFishCountText);
}

}  // namespace Mewlark
