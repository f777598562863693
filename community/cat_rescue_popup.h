#pragma once
// CatRescuePopup: 25 cat slots filled by the cats rescued since the last
// donation, the shared gauge, and the donation: every 25 rescued cats, at
// most once a calendar day, the player reads a card-news page whose
// "success" makes one add on the donation service. Only a successful add
// changes the player's counters.
#include <string>
#include <vector>

#include "community/badge_manager.h"
#include "community/cat_rescue_popup_timer.h"
#include "community/donation_gauge.h"
#include "community/web_view_wrapper.h"
#include "lobby/popup_base.h"
#include "platform/core/event.h"
#include "platform/render/animator.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"

namespace Mewlark {

class CatRescuePopup : public PopupBase {
public:
    MEWLARK_POPUP_CLASS(CatRescuePopup)

    CatRescuePopup() = default;
    CatRescuePopup(const CatRescuePopup&) = default;

    // The badge store's rule: the button and the donation badge agree.
    static constexpr int MaxRescueCount = BadgeManager::MaxRescueCount;
    static constexpr int kCardCount = 5;  // card ids 0..4
    static constexpr int kCardKindDonation = 1;
    static constexpr float kRefreshSeconds = 0.67f;

    DonationGauge* gauge = nullptr;
    platform::Transform* catList = nullptr;
    platform::ui::Button* notyetBtn = nullptr;
    platform::ui::Button* donateBtn = nullptr;
    const platform::ui::UIMaterial* grayScale = nullptr;
    platform::GameObject* completeDonateObj = nullptr;
    platform::Animator* completeDonateObjAni = nullptr;
    CatRescuePopupTimer* donateLimitTimerObj = nullptr;
    WebViewWrapper* webView = nullptr;
    int nowRescueCount = 0;

    static inline platform::Event<> onDonation;
    static inline std::vector<int> randCardNewsList;
    // Adds sent and not yet answered (one at most: the page's "success" is
    // taken once per showing).
    bool addInFlight = false;

    void Open() override;
    void Init();
    void OnGetReward();
    void OpenCardNews();
    void WebView_OnMessageReceived(const std::string& message);
    void WebView_OnPageErrorReceived(int errorCode, const std::string& errorMessage);
    platform::Routine RefreshItems(float time);
    platform::Routine CheckDonateAnimation();
    void OnDonateAvailable();

    // Draws a card id from a list that is refilled with 0..4 when empty.
    static int DrawCard(std::vector<int>& list);
    // Local midnight starting the day after `now`.
    static DateTime NextMidnight(DateTime now);

    void RemapReferences(const platform::Remapper& m) override;

private:
    void OnAddDone(bool success);
};

}  // namespace Mewlark
