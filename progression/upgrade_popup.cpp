/*
 * Fills the upgrade popup with one slot per skill and sells skill levels for fish or gold fish.
 * Open hands each slot two callbacks that lead to Buy, which asks the player first, then checks
 * level and balance, takes the price, raises the level and refreshes the slot through itemList.
 */
#include "progression/upgrade_popup.h"

#include "lobby/ask_popup.h"
#include "platform/base/log.h"
#include "playerdata/player_data.h"
#include "playerdata/skill_data.h"
#include "run/sound_manager.h"

namespace Mewlark {
using GlobalData::SkillType;

namespace {
// The order here is the order of the slots in the popup.
constexpr SkillType kSkills[] = {SkillType::INVINCIBLE, SkillType::FISH_MAGNET, SkillType::FISH_BOX,
                                 SkillType::FISH_BONUS};
}

void UpgradePopup::Open() {
    PopupBase::Open();
    if (fishCounter) fishCounter->UpdatePlayerData();
    itemList.clear();
    if (!skillBoxParent || skillBoxParent->childCount() == 0) {
        platform::Log::Error("UpgradePopup: no skill item template under the skill box");
        return;
    }
    platform::Weak<UpgradePopup> self(this);
    int i = 0;
    for (SkillType type : kSkills) {
        // Missing slots are copied from the first child, which is why an empty box was turned away
        // above. A box with one child gets three copies on the first opening, and later openings
        // reuse them.
        while (skillBoxParent->childCount() <= i)
            platform::Instantiate(skillBoxParent->GetChild(0)->gameObject(), skillBoxParent);
        platform::GameObject* slot = skillBoxParent->GetChild(i)->gameObject();
        slot->SetActive(true);
        if (auto* item = slot->GetComponent<UpgradeSkillItem>()) {
            item->Init(
                type,
                [self](SkillType t) {
                    if (UpgradePopup* p = self.get()) p->UpgradeToFish(t);
                },
                [self](SkillType t) {
                    if (UpgradePopup* p = self.get()) p->UpgradeToGold(t);
                });
            itemList[type] = item;
        }
        ++i;
    }
    // Hides children beyond the last skill; i already points at the first of them.
    for (; i < skillBoxParent->childCount(); ++i) skillBoxParent->GetChild(i)->gameObject()->SetActive(false);
}

// The level is the one owned now, before the purchase. From kSuperLevel on, the price comes from
// the super table, still looked up by the full level.
int UpgradePopup::GoldPrice(SkillType type, int level) {
    const SkillData& t = SkillData::GetInstance();
    return level < UpgradeSkillItem::kSuperLevel ? t.GetUpPrice_Gold(type, level) : t.GetSuperUpPrice_Gold(type, level);
}

void UpgradePopup::UpgradeToFish(SkillType type) { Buy(type, false); }
void UpgradePopup::UpgradeToGold(SkillType type) { Buy(type, true); }

void UpgradePopup::Buy(SkillType type, bool gold) {
    platform::Weak<UpgradePopup> self(this);
    // Level, price and balance are read when the question is answered, since they may have changed
    // since the click. The purchase does not need the popup to be still there; just the refresh
    // does.
    AskPopup::ShowQuestion(kAskUpgrade, [self, type, gold] {
        int lev = PlayerData::GetPlayerUpgradeLev(type);
        // A level at the maximum has nothing left to buy (its buttons are
        // hidden; a second question answered late must not go past it), and
        // fish only buy normal levels.
        if (lev >= UpgradeSkillItem::kMaxLevel || (!gold && lev >= UpgradeSkillItem::kSuperLevel)) return;
        if (gold) {
            int price = GoldPrice(type, lev);
            // A balance equal to the price is enough: 50 gold fish at a price of 50 leave 0.
            if (PlayerData::GoldFishCount() < price) {
                AskPopup::ShowMessage(kNotEnoughGoldFish);
                return;
            }
            PlayerData::SetGoldFishCount(PlayerData::GoldFishCount() - price);
        } else {
            int price = SkillData::GetInstance().GetUpPrice_Fish(type, lev);
            if (PlayerData::FishCount() < price) {
                AskPopup::ShowMessage(kNotEnoughFish);
                return;
            }
            PlayerData::SetFishCount(PlayerData::FishCount() - price);
        }
        PlayerData::SetPlayerUpgradeLev(type, lev + 1);
        if (UpgradePopup* p = self.get()) p->Refresh(type);
        if (SoundManager* s = SoundManager::GetInstance()) s->PlaySound(SoundList::SoundType::Upgrade);
    });
}

void UpgradePopup::Refresh(SkillType type) {
    // A slot without an UpgradeSkillItem has no entry here, so the refresh is skipped.
    auto it = itemList.find(type);
    if (it != itemList.end() && it->second) it->second->RefreshSkillText();
}

void UpgradePopup::RemapReferences(const platform::Remapper& m) {
    PopupBase::RemapReferences(m);
    m.Remap(skillBoxParent);
    m.Remap(fishCounter);
}

}  // namespace Mewlark
