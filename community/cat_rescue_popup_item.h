#pragma once
// CatRescuePopupItem: one slot of the rescue popup (a cat, rescued or not;
// the gift form is kept for slots that hold a gift).
#include "platform/core/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/selectable.h"
#include "platform/ui/sprite.h"

namespace Mewlark {

class CatRescuePopupItem : public platform::Component {
public:
    CatRescuePopupItem() = default;
    CatRescuePopupItem(const CatRescuePopupItem&) = default;

    platform::ui::SpritePtr rescueBg, notRescueBg, rescueIcon, notRescueIcon;
    platform::ui::Image* rescueBgImg = nullptr;
    platform::ui::Image* rescueIconImg = nullptr;
    platform::ui::Image* giftIconImg = nullptr;
    platform::GameObject* giftIconObj = nullptr;
    platform::GameObject* getGiftObj = nullptr;
    platform::ui::Button* getGiftBtn = nullptr;

    bool isRescue = false;  // as last drawn

    void Init(bool isCat, bool isRescue);
    void RemapReferences(const platform::Remapper& m) override;
};

}  // namespace Mewlark
