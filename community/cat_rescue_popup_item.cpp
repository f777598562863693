/*
 * Draws one slot as a cat or a gift by switching objects, sprites and tint from two flags,
 * skipping references that are not set.
 */
#include "community/cat_rescue_popup_item.h"

namespace Mewlark {

void CatRescuePopupItem::Init(bool isCat, bool rescued) {
    isRescue = rescued;
    if (rescueIconImg) rescueIconImg->gameObject()->SetActive(isCat);
    if (giftIconObj) giftIconObj->SetActive(!isCat);
    // A gift can be collected only in the gift form and once reached: (true, true) shows a rescued
    // cat without the gift button, (false, true) shows the button.
    bool giftReady = !isCat && rescued;
    if (getGiftObj) getGiftObj->SetActive(giftReady);
    if (getGiftBtn) getGiftBtn->gameObject()->SetActive(giftReady);
    if (giftIconImg) giftIconImg->color = rescued ? platform::Color::white() : platform::Color(0.5f, 0.5f, 0.5f, 0.5f);
    if (rescueBgImg) rescueBgImg->SetSprite(rescued ? rescueBg : notRescueBg);
    if (rescueIconImg) rescueIconImg->SetSprite(rescued ? rescueIcon : notRescueIcon);
}

void CatRescuePopupItem::RemapReferences(const platform::Remapper& m) {
    m.Remap(rescueBgImg);
    m.Remap(rescueIconImg);
    m.Remap(giftIconImg);
    m.Remap(giftIconObj);
    m.Remap(getGiftObj);
    m.Remap(getGiftBtn);
}

}  // namespace Mewlark
