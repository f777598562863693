/*
 * Turns the owned list and the selected cat's worn set into row visuals, and row clicks into
 * changes of those two lists. A click goes from the row's callback to CustomizeUI::OnClicked,
 * which either toggles the worn flag or opens a question whose action runs Buy; Buy records
 * ownership and then calls OnClicked again to wear the item. Rows keep no copy of either list, so
 * they must be initialised again after a change.
 */
#include "progression/customize_ui.h"

#include <string>

#include "lobby/ask_popup.h"
#include "playerdata/char_custom_data.h"
#include "playerdata/player_data.h"
#include "progression/char_equipment.h"
#include "run/sound_manager.h"

namespace Mewlark {

namespace {
// An index outside the stored sets falls back to cat 0, for the rows and the clicks alike.
PlayerData::TemplateList<int>& WornBySelected() {
    int c = PlayerData::NowSelectedCharIdx();
    if (c < 0 || c >= static_cast<int>(PlayerData::CharDecoEquipList.size())) c = 0;
    return PlayerData::CharDecoEquipList[static_cast<size_t>(c)];
}
}  // namespace

void CustomizeListItem::Init(int idx, std::function<void(int)> onClicked) {
    index = idx;
    onClickCallback = std::move(onClicked);
    bool owned = PlayerData::DecoHaveList.IsHave(idx);
    if (fishIcon) fishIcon->gameObject()->SetActive(!owned);
    if (owned) {
        bool worn = WornBySelected().IsHave(idx);
        if (text) {
            // Undoes the left margin of the price layout, since a row turns from priced to owned
            // when it is bought.
            text->margin = {};
            text->text = worn ? kWornLabel : "";
        }
        if (SelectUI) SelectUI->SetActive(worn);
    } else {
        const CharCustomData& prices = CharCustomData::GetInstance();
        if (fishIcon) fishIcon->SetSprite(prices.GetMoneyType(idx) == 1 ? normalFishIconSprite : goldFishIconSprite);
        if (text) {
            text->margin.left = kPriceMargin;
            text->text = std::to_string(prices.GetPrice(idx));
        }
        if (SelectUI) SelectUI->SetActive(false);
    }
}

void CustomizeListItem::OnClicked() {
    if (onClickCallback) onClickCallback(index);
}

void CustomizeListItem::RemapReferences(const platform::Remapper& m) {
    m.Remap(text);
    m.Remap(fishIcon);
    m.Remap(SelectUI);
}

void CustomizeUI::Init() {
    platform::Weak<CustomizeUI> self(this);
    for (size_t i = 0; i < itemList.size(); ++i)
        if (itemList[i])
            itemList[i]->Init(static_cast<int>(i), [self](int idx) {
                if (CustomizeUI* ui = self.get()) ui->OnClicked(idx);
            });
}

void CustomizeUI::RefreshRow(int idx) {
    if (idx < 0 || idx >= static_cast<int>(itemList.size()) || !itemList[static_cast<size_t>(idx)]) return;
    CustomizeListItem* row = itemList[static_cast<size_t>(idx)];
    // The callback is passed by value, so it is copied before Init overwrites the field it came
    // from.
    row->Init(idx, row->onClickCallback);
}

void CustomizeUI::OnClicked(int idx) {
    if (idx < 0 || idx >= CharEquipment::Max) return;
    if (!PlayerData::DecoHaveList.IsHave(idx)) {
        platform::Weak<CustomizeUI> self(this);
        AskPopup::ShowQuestion(kBuyQuestion, [self, idx] {
            if (CustomizeUI* ui = self.get()) ui->Buy(idx);
        });
        return;
    }
    auto& w = WornBySelected();
    w.SetTo(idx, !w.IsHave(idx));
    if (CharEquipment::IsHandEquip(idx)) {
        for (int v = CharEquipment::HandEquipStart; v <= CharEquipment::HandEquipEnd; ++v)
            if (v != idx) w.SetTo(v, false);
        // Several rows may have changed: with Stick (3) worn, a click on Pan (4) sets 4 and clears
        // 3, 5 and 6.
        Init();
    } else {
        RefreshRow(idx);
    }
}

// Price and balance are read when this runs, not when the question was asked. A balance equal to
// the price is enough and leaves 0.
void CustomizeUI::Buy(int idx) {
    const CharCustomData& prices = CharCustomData::GetInstance();
    int p = prices.GetPrice(idx);
    if (prices.GetMoneyType(idx) == 1) {
        if (PlayerData::FishCount() < p) {
            AskPopup::ShowMessage(kNotEnoughFish);
            return;
        }
        PlayerData::SetFishCount(PlayerData::FishCount() - p);
    } else {
        if (PlayerData::GoldFishCount() < p) {
            AskPopup::ShowMessage(kNotEnoughFish);
            return;
        }
        PlayerData::SetGoldFishCount(PlayerData::GoldFishCount() - p);
    }
    // Ownership has to be recorded before OnClicked, which would otherwise ask the buy question
    // again.
    PlayerData::DecoHaveList.SetTo(idx, true);
    RefreshRow(idx);
    OnClicked(idx);
    if (SoundManager* sm = SoundManager::GetInstance()) sm->PlaySound(SoundList::SoundType::Upgrade);
}

void CustomizeUI::OnDrag(platform::ui::PointerEventData& e) {
    if (!gameObject()->activeInHierarchy()) return;
    if (charDrag) charDrag(e);
}

}  // namespace Mewlark
