#pragma once
// UpgradeSkillItem: one skill's row in the upgrade popup: its icon, what it
// does at the current level, a row of ten stars and the price of the next
// level. Levels 0-9 are normal upgrades (fish or gold fish), 10-19 super
// upgrades (gold fish only), 20 the maximum.
//
// Stars at level L: the first L - 10 super (none up to 10), then normal up to
// min(L, 10), the rest empty; level 7 shows 7 normal, 13 shows 3 super and 7
// normal, 20 shows 10 super.
#include <functional>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "run/skill_type.h"

namespace Mewlark {

class UpgradeSkillItem : public platform::Component {
public:
    UpgradeSkillItem() = default;
    UpgradeSkillItem(const UpgradeSkillItem&) = default;

    static constexpr int kSuperLevel = 10;
    static constexpr int kMaxLevel = 20;
    static constexpr int kStarCount = 10;

    using UpgradeCallback = std::function<void(GlobalData::SkillType)>;

    // Template references
    platform::ui::Image* skillIcon = nullptr;
    std::vector<platform::ui::SpritePtr> skillIconList;  // by skill number - 1
    platform::ui::Text* skillDesc = nullptr;
    platform::ui::Image* bgImg = nullptr;
    platform::ui::SpritePtr notFullUpBgSprite, fullUpBgSprite;
    platform::Transform* starList = nullptr;  // ten star images
    platform::ui::SpritePtr noStar, normalStar, superStar;
    platform::GameObject* normalUpBtn = nullptr;  // fish and gold price buttons
    platform::GameObject* superUpBtn = nullptr;
    platform::GameObject* fullUpObj = nullptr;
    platform::ui::Text* normalUpPriceFish = nullptr;
    platform::ui::Text* normalUpPriceGold = nullptr;
    platform::ui::Text* superUpPriceGold = nullptr;

    // Set by Init
    GlobalData::SkillType skillType = GlobalData::SkillType::INVINCIBLE;
    UpgradeCallback upFishCallback;
    UpgradeCallback upGoldCallback;

    void Init(GlobalData::SkillType type, UpgradeCallback upToFish, UpgradeCallback upToGold);
    void RefreshSkillText();
    // Bound to the buttons: the fish button passes false, the gold ones true.
    void OnUpgrade(bool isGoldUp);

    // The effect text of a skill at a level's value.
    static std::string SkillText(GlobalData::SkillType type, float value);

    void RemapReferences(const platform::Remapper& m) override;
};

}  // namespace Mewlark
