/*
 * Draws a card id through CatRescuePopup, using a list shared by all instances, and shows that
 * story card.
 */
#include "community/why_donate_popup.h"

#include "community/cat_rescue_popup.h"

namespace Mewlark {

void WhyDonatePopup::OnOpenStory() {
    int id = CatRescuePopup::DrawCard(randCardNewsList);
    if (webView) webView->ShowCardNews(kCardKindStory, id);
}

void WhyDonatePopup::RemapReferences(const platform::Remapper& m) {
    PopupBase::RemapReferences(m);
    m.Remap(webView);
}

}  // namespace Mewlark
