#include "progression/upgrade_skill_item.h"

#include <algorithm>

#include "platform/base/strings.h"
#include "playerdata/player_data.h"
#include "playerdata/skill_data.h"

namespace Mewlark {
using GlobalData::SkillType;

std::string UpgradeSkillItem::SkillText(SkillType type, float value) {
    switch (type) {
        case SkillType::INVINCIBLE: return platform::Format("무적 모드 지속시간 {0}초", platform::FormatN2(value));
        case SkillType::FISH_MAGNET: return platform::Format("자석 모드 지속시간 {0}초", platform::FormatN2(value));
        case SkillType::FISH_BONUS:
            return platform::Format("물고기 보너스 모드 지속시간 {0}초", platform::FormatN2(value));
        case SkillType::FISH_BOX:
            return platform::Format("물고기 상자로 획득하는 물고기 {0}개", static_cast<long long>(value));
    }
    return {};
}

void UpgradeSkillItem::Init(SkillType type, UpgradeCallback upToFish, UpgradeCallback upToGold) {
    skillType = type;
    upFishCallback = std::move(upToFish);
    upGoldCallback = std::move(upToGold);
    size_t i = static_cast<size_t>(static_cast<int>(type) - 1);
    if (skillIcon && i < skillIconList.size()) skillIcon->SetSprite(skillIconList[i]);
    RefreshSkillText();
}

void UpgradeSkillItem::RefreshSkillText() {
    int lev = PlayerData::GetPlayerUpgradeLev(skillType);
    const SkillData& table = SkillData::GetInstance();
    if (skillDesc) skillDesc->SetText(SkillText(skillType, table.GetSkillValue(skillType, lev)));

    if (starList) {
        int superStars = std::max(0, lev - kSuperLevel);
        int lit = std::min(lev, kSuperLevel);
        for (int i = 0; i < starList->childCount(); ++i) {
            auto* img = starList->GetChild(i)->gameObject()->GetComponent<platform::ui::Image>();
            if (!img) continue;
            img->SetSprite(i < superStars ? superStar : i < lit ? normalStar : noStar);
        }
    }

    bool full = lev >= kMaxLevel;
    if (fullUpObj) fullUpObj->SetActive(full);
    if (bgImg) bgImg->SetSprite(full ? fullUpBgSprite : notFullUpBgSprite);
    if (full) {
        if (normalUpBtn) normalUpBtn->SetActive(false);
        if (superUpBtn) superUpBtn->SetActive(false);
        return;
    }
    bool normal = lev < kSuperLevel;
    if (normalUpBtn) normalUpBtn->SetActive(normal);
    if (superUpBtn) superUpBtn->SetActive(!normal);
    if (normal) {
        if (normalUpPriceFish) normalUpPriceFish->SetInt(table.GetUpPrice_Fish(skillType, lev));
        if (normalUpPriceGold) normalUpPriceGold->SetInt(table.GetUpPrice_Gold(skillType, lev));
    } else if (superUpPriceGold) {
        superUpPriceGold->SetInt(table.GetSuperUpPrice_Gold(skillType, lev));
    }
}

void UpgradeSkillItem::OnUpgrade(bool isGoldUp) {
    const UpgradeCallback& cb = isGoldUp ? upGoldCallback : upFishCallback;
    if (cb) cb(skillType);
}

void UpgradeSkillItem::RemapReferences(const platform::Remapper& m) {
    m.Remap(skillIcon);
    m.Remap(skillDesc);
    m.Remap(bgImg);
    m.Remap(starList);
    m.Remap(normalUpBtn);
    m.Remap(superUpBtn);
    m.Remap(fullUpObj);
    m.Remap(normalUpPriceFish);
    m.Remap(normalUpPriceGold);
    m.Remap(superUpPriceGold);
}

}  // namespace Mewlark
