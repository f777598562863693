#pragma once
// The equip screen's decoration list. CustomizeUI holds one row
// (CustomizeListItem) per decoration, entry i for decoration i
// (CharEquipment::EquipType). A row shows the price of a decoration not yet
// owned, or, once owned, whether the selected cat wears it ("Set" and the
// worn marker). Clicking an owned row puts the decoration on or takes it off
// the selected cat (a hand-held item takes any other one off); clicking a row
// not owned asks "구매 하시겠습니까?" and buys it with fish or gold fish as its
// price says, then puts it on. Dragging over the screen turns the cat.
#include <functional>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"

namespace Mewlark {

class CustomizeListItem : public platform::Component {
public:
    CustomizeListItem() = default;
    CustomizeListItem(const CustomizeListItem&) = default;

    static constexpr const char* kWornLabel = "Set";
    static constexpr float kPriceMargin = 50;

    platform::ui::Text* text = nullptr;
    platform::ui::Image* fishIcon = nullptr;
    platform::ui::SpritePtr normalFishIconSprite;
    platform::ui::SpritePtr goldFishIconSprite;
    platform::GameObject* SelectUI = nullptr;
    int index = -1;
    std::function<void(int)> onClickCallback;

    void Init(int idx, std::function<void(int)> onClicked);
    void OnClicked();

    void RemapReferences(const platform::Remapper& m) override;
};

class CustomizeUI : public platform::Component {
public:
    CustomizeUI() = default;
    CustomizeUI(const CustomizeUI&) = default;

    static constexpr const char* kBuyQuestion = "구매 하시겠습니까?";
    static constexpr const char* kNotEnoughFish = "물고기가 부족합니다.";

    std::vector<CustomizeListItem*> itemList;

    // Where drags on the screen go (the lobby's cat turning; wired by the lobby).
    static inline std::function<void(platform::ui::PointerEventData&)> charDrag;

    void Init();
    void OnClicked(int idx);
    void OnDrag(platform::ui::PointerEventData& e);

    void RemapReferences(const platform::Remapper& m) override { m.Remap(itemList); }

private:
    void Buy(int idx);
    void RefreshRow(int idx);
};

}  // namespace Mewlark
