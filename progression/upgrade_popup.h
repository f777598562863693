#pragma once
// UpgradePopup: the lobby's skill upgrade dialog. One UpgradeSkillItem per
// skill (cloned from the first slot under skillBoxParent), the player's fish
// and gold fish at the top. A purchase asks first, checks the currency,
// takes the price, raises the level (which the runs started afterwards use)
// and plays the upgrade sound.
//
// Prices: a normal upgrade (level < 10) costs up_price_fish[L] fish or
// up_price_gold[L] gold fish; a super upgrade (10 <= L < 20) costs
// superUp_price_gold[L - 10] gold fish. At 20 nothing more can be bought.
#include <map>

#include "lobby/popup_base.h"
#include "progression/upgrade_fish_counter.h"
#include "progression/upgrade_skill_item.h"

namespace Mewlark {

class UpgradePopup : public PopupBase {
public:
    MEWLARK_POPUP_CLASS(UpgradePopup)

    UpgradePopup() = default;
    UpgradePopup(const UpgradePopup&) = default;

    static constexpr const char* kAskUpgrade = "업그레이드 하시겠습니까?";
    static constexpr const char* kNotEnoughFish = "물고기가 부족합니다.";
    static constexpr const char* kNotEnoughGoldFish = "황금 물고기가 부족합니다.";

    platform::Transform* skillBoxParent = nullptr;  // child 0 is the item template
    UpgradeFishCounter* fishCounter = nullptr;
    std::map<GlobalData::SkillType, UpgradeSkillItem*> itemList;

    void Open() override;
    void UpgradeToFish(GlobalData::SkillType type);
    void UpgradeToGold(GlobalData::SkillType type);

    // The gold fish price the item shows at a level (normal or super).
    static int GoldPrice(GlobalData::SkillType type, int level);

    void RemapReferences(const platform::Remapper& m) override;

private:
    void Buy(GlobalData::SkillType type, bool gold);
    void Refresh(GlobalData::SkillType type);
};

}  // namespace Mewlark
