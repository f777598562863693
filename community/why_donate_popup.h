#pragma once
// WhyDonatePopup: why the game donates, with a story card from the donation
// service (cards do not repeat until all five were shown).
#include <vector>

#include "community/web_view_wrapper.h"
#include "lobby/popup_base.h"

namespace Mewlark {

class WhyDonatePopup : public PopupBase {
public:
    MEWLARK_POPUP_CLASS(WhyDonatePopup)

    WhyDonatePopup() = default;
    WhyDonatePopup(const WhyDonatePopup&) = default;

    static constexpr int kCardKindStory = 0;

    WebViewWrapper* webView = nullptr;
    static inline std::vector<int> randCardNewsList;

    void OnOpenStory();
    void RemapReferences(const platform::Remapper& m) override;
};

}  // namespace Mewlark
