/*
 * Draws the rescue popup from the player's counters and carries a donation through. Init lays out
 * slots, buttons and countdown; OnGetReward opens a card page, whose "success" message sends the
 * add to the service. The answer updates the counters first and then reaches OnAddDone, which
 * plays the effects and ends in Init again, so the screen follows the stored state. Callbacks hold
 * the popup weakly because it may be gone when they run.
 */
#include "community/cat_rescue_popup.h"

#include <cmath>

#include "community/cat_rescue_popup_item.h"
#include "community/donation_hooks.h"
#include "lobby/ask_popup.h"
#include "online/web_connect_manager.h"
#include "platform/base/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "playerdata/player_data.h"

namespace Mewlark {

using platform::Log;

// Five draws starting from an empty list give each id once, in random order. Drawing index 2 from
// the full list returns 2 and leaves 0, 1, 3, 4. The same id can come twice in a row only across a
// refill.
int CatRescuePopup::DrawCard(std::vector<int>& list) {
    if (list.empty())
        for (int i = 0; i < kCardCount; ++i) list.push_back(i);
    int at = platform::Random::Range(0, static_cast<int>(list.size()) - 1);
    int id = list[static_cast<size_t>(at)];
    list.erase(list.begin() + at);
    return id;
}

// The time is cut down to its day and one day is added. 23:59:59 gives a moment one second later,
// while exactly 00:00:00 gives the midnight 24 hours on.
DateTime CatRescuePopup::NextMidnight(DateTime now) {
    auto day = std::chrono::floor<std::chrono::days>(now.value);
    return DateTime{day + std::chrono::days(1)};
}

void CatRescuePopup::Open() {
    Log::Info("CatRescuePopup open start");
    PopupBase::Open();
    // An earlier showing may have ended before its animation did, so the completion object is
    // switched off before the layout.
    if (completeDonateObj) completeDonateObj->SetActive(false);
    Init();
    Log::Info("CatRescuePopup open end");
}

void CatRescuePopup::Init() {
    if (gauge) gauge->RefreshGauge();
    // Cats not yet used for a donation. It may exceed 25: 60 rescued and 25 used leaves 35, which
    // fills the slots and carries 10 past the next donation.
    nowRescueCount = PlayerData::CatRescueCount() - PlayerData::CatRescueGetRewardCount();
    DateTime next = PlayerData::NextDonateTime();
    bool cooling = DonationHooks::Now() < next;

    // The first child is the template for missing slots, so an empty list cannot be filled. Clones
    // are made only up to 25, and a later Init reuses them.
    if (catList && catList->childCount() > 0) {
        for (int index = 0; index < MaxRescueCount; ++index) {
            if (catList->childCount() < index + 1)
                platform::Instantiate(catList->GetChild(0)->gameObject(), catList);
            // During the cooldown the slots are drawn empty, even when enough cats for the next
            // donation are there.
            if (auto* item = catList->GetChild(index)->gameObject()->GetComponent<CatRescuePopupItem>())
                item->Init(true, !cooling && index < nowRescueCount);
        }
        if (auto* rt = platform::ui::RectTransform::Of(catList->gameObject()))
            platform::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
    }

    // Having enough cats decides which button shows; the cooldown only decides whether the donate
    // button can be pressed. With 30 cats during a cooldown it is visible, grey and off.
    bool enough = nowRescueCount >= MaxRescueCount;
    if (donateBtn) {
        donateBtn->gameObject()->SetActive(enough);
        if (enough) {
            donateBtn->interactable = !cooling;
            if (auto* img = donateBtn->gameObject()->GetComponent<platform::ui::Image>())
                img->material = cooling ? grayScale : nullptr;
        }
    }
    if (notyetBtn) notyetBtn->gameObject()->SetActive(!enough);

    if (donateLimitTimerObj) {
        if (!cooling) {
            donateLimitTimerObj->gameObject()->SetActive(false);
        } else {
            platform::Weak<CatRescuePopup> self(this);
            // The timer may call back before its Init returns, if the target passes in between.
            // That runs this Init a second time from inside, so the call stays the last step.
            donateLimitTimerObj->Init(next, [self] {
                if (CatRescuePopup* p = self.get()) p->OnDonateAvailable();
            });
        }
    }
}

void CatRescuePopup::OnGetReward() {
    // Switched off before the page opens, so a second press cannot open another one. A page error
    // or a later layout switches it on again.
    if (donateBtn) donateBtn->interactable = false;
    OpenCardNews();
}

void CatRescuePopup::OpenCardNews() {
    int id = DrawCard(randCardNewsList);
    if (!webView) return;
    platform::Weak<CatRescuePopup> self(this);
    webView->ShowCardNews(
        kCardKindDonation, id,
        [self](const std::string& m) {
            if (CatRescuePopup* p = self.get()) p->WebView_OnMessageReceived(m);
        },
        [self](int code, const std::string& msg) {
            if (CatRescuePopup* p = self.get()) p->WebView_OnPageErrorReceived(code, msg);
        });
}

void CatRescuePopup::WebView_OnPageErrorReceived(int errorCode, const std::string& errorMessage) {
    Log::Warning("CatRescuePopup: the card page failed (" + std::to_string(errorCode) + "): " + errorMessage);
    if (webView) webView->Close();
    // No add has been sent for this page, so the player may simply try again.
    if (donateBtn) donateBtn->interactable = true;
    AskPopup::ShowMessage("서버와의 통신이 원활하지 않습니다. (" + std::to_string(errorCode) +
                          ")\n잠시 후 재시도해 주세요.");
}

void CatRescuePopup::WebView_OnMessageReceived(const std::string& message) {
    if (message.find("success") == std::string::npos) return;
    // Closing ends this showing: a second "success" from the page is not heard.
    if (webView) webView->Close();
    // The popup can be shown again while an earlier add is unanswered; this keeps a second
    // "success" from sending another.
    if (addInFlight) return;
    addInFlight = true;
    platform::Weak<CatRescuePopup> self(this);
    WebConnectManager::GetInstance()->Cmd_Donate_Value_Add([self](bool success, std::string) {
        // The counters follow the service even when the popup has gone.
        if (success) {
            // The used count grows by 25 instead of jumping to the rescued count, so surplus cats
            // are kept: 60 rescued and 25 used becomes 50 used, 10 left. The next donation time is
            // taken from the moment of the answer.
            PlayerData::SetCatRescueGetRewardCount(PlayerData::CatRescueGetRewardCount() + MaxRescueCount);
            PlayerData::SetNextDonateTime(NextMidnight(DonationHooks::Now()));
            if (DonationHooks::readDonateBadge) DonationHooks::readDonateBadge();
        }
        if (CatRescuePopup* p = self.get()) p->OnAddDone(success);
        if (success) onDonation.Invoke();
    });
}

void CatRescuePopup::OnAddDone(bool success) {
    addInFlight = false;
    if (!success) return;  // the donate button stays off until the popup is laid out again
    if (completeDonateObj) {
        // The completion animation and the slot refresh start together and run side by side.
        completeDonateObj->SetActive(true);
        StartRoutine(CheckDonateAnimation());
    }
    StartRoutine(RefreshItems(kRefreshSeconds));
}

platform::Routine CatRescuePopup::CheckDonateAnimation() {
    // One frame passes first so that the animator of the object just switched on can start before
    // its progress is read. A progress of 1 means one full play; without an animator the wait ends
    // at once.
    co_await platform::NextFrame();
    co_await platform::WaitUntil([this] {
        return !completeDonateObjAni || completeDonateObjAni->GetCurrentAnimatorStateInfo(0).normalizedTime >= 1.f;
    });
    if (completeDonateObj) completeDonateObj->SetActive(false);
}

platform::Routine CatRescuePopup::RefreshItems(float time) {
    float t = 0;
    // The list shrinks to nothing and grows back. For 0.67 seconds half is 0.335: at t = 0 the
    // scale is 1, at 0.335 it is 0, and at 0.5025 it is 0.5. A time of zero skips the loop, so
    // nothing is divided by a zero half.
    const float half = time / 2.f;
    while (t < time) {
        // pingpong(t, half): up to half, then back down.
        float pp = std::fmod(t, 2 * half);
        if (pp > half) pp = 2 * half - pp;
        float s = 1.f - pp / half;
        if (catList) catList->SetLocalScale({s, s, s});
        co_await platform::NextFrame();
        t += platform::Time::deltaTime;
    }
    // The last frame rarely lands exactly on the end, so full size is set explicitly before the
    // slots are redrawn from the new counters.
    if (catList) catList->SetLocalScale({1, 1, 1});
    Init();
}

void CatRescuePopup::OnDonateAvailable() { Init(); }

void CatRescuePopup::RemapReferences(const platform::Remapper& m) {
    PopupBase::RemapReferences(m);
    m.Remap(gauge);
    m.Remap(catList);
    m.Remap(notyetBtn);
    m.Remap(donateBtn);
    m.Remap(completeDonateObj);
    m.Remap(completeDonateObjAni);
    m.Remap(donateLimitTimerObj);
    m.Remap(webView);
}

}  // namespace Mewlark
