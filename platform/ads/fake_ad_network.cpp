/*
 * Plays scripted outcomes in place of a real ad network, with no clock involved. loadMode settles
 * loads, showScript supplies one outcome per accepted Show, and the Hold values leave a load or
 * showing open until FinishLoad or CloseAd is called. Events go through the dispatcher, so a test
 * has to drain it before handlers run. The network owns its units while they point back to it
 * weakly, which avoids an ownership cycle.
 */
#include "platform/ads/fake_ad_network.h"

#include "platform/base/dispatcher.h"

namespace platform::ads {
namespace {

// Posts fn(unit) to the next drain, skipped once the unit is destroyed.
template <typename U, typename F>
void Post(const std::shared_ptr<U>& unit, F fn) {
    // The captured shared_ptr keeps the unit alive until the drain, even if the game has dropped
    // it by then.
    MainThreadDispatcher::Post([unit, fn = std::move(fn)]() mutable {
        if (!unit->state.destroyed) fn(*unit);
    });
}

// Starts a load on a fake unit per the network's mode.
template <typename U>
void StartLoad(const std::shared_ptr<U>& unit, const std::weak_ptr<FakeAdNetwork>& weak) {
    // Counted before the checks, so refused requests show up in the count too.
    ++unit->state.loadRequests;
    auto n = weak.lock();
    // A network that no longer exists is treated like one that is not initialised.
    if (!n || !n->initialized) {
        Post(unit, [](U& u) { u.OnAdFailedToLoad.Invoke(AdError{AdError::NotReady, "not initialised"}); });
        return;
    }
    // Cleared at once and not in the drain, so a unit that is reloading cannot be shown with its
    // previous advertisement.
    unit->state.loaded = false;
    unit->state.loading = true;
    if (n->loadMode != FakeLoadMode::Hold) unit->FinishLoad(n->loadMode == FakeLoadMode::Succeed);
}

template <typename U>
void FinishLoadOf(const std::shared_ptr<U>& unit, bool ok) {
    // State changes in the drain together with the event, and before it, so a handler that calls
    // Show or LoadAd sees the load as finished.
    Post(unit, [ok](U& u) {
        u.state.loading = false;
        if (ok) {
            u.state.loaded = true;
            u.OnAdLoaded.Invoke();
        } else {
            u.OnAdFailedToLoad.Invoke(AdError{AdError::NoFill, "scripted load failure"});
        }
    });
}

}  // namespace

// ---- interstitial ----

void FakeInterstitialAd::LoadAd(const AdRequest&) { StartLoad(shared_from_this(), network_); }
void FakeInterstitialAd::FinishLoad(bool ok) { FinishLoadOf(shared_from_this(), ok); }

void FakeInterstitialAd::Show() {
    ++state.shows;
    auto self = shared_from_this();
    if (!state.loaded) {
        Post(self, [](FakeInterstitialAd& u) { u.OnAdFailedToShow.Invoke(AdError{AdError::NotReady, "not loaded"}); });
        return;
    }
    // Only a loaded unit gets this far, so a Show refused above uses up no entry of the script.
    state.loaded = false;
    auto n = network_.lock();
    FakeShowOutcome o = n ? n->NextShow() : FakeShowOutcome::FailedToShow;
    if (o == FakeShowOutcome::FailedToShow) {
        Post(self, [](FakeInterstitialAd& u) {
            u.OnAdFailedToShow.Invoke(AdError{AdError::Internal, "scripted show failure"});
        });
        return;
    }
    Post(self, [](FakeInterstitialAd& u) { u.OnAdOpening.Invoke(); });
    // An interstitial has no reward, so Watched, ClosedEarly and RewardTwice all come to the same
    // thing here: opening, then closed.
    if (o != FakeShowOutcome::Hold) CloseAd();
}

void FakeInterstitialAd::CloseAd() {
    Post(shared_from_this(), [](FakeInterstitialAd& u) { u.OnAdClosed.Invoke(); });
}

// ---- rewarded ----

void FakeRewardedAd::LoadAd(const AdRequest&) { StartLoad(shared_from_this(), network_); }
void FakeRewardedAd::FinishLoad(bool ok) { FinishLoadOf(shared_from_this(), ok); }

void FakeRewardedAd::Show() {
    ++state.shows;
    if (!state.loaded) {
        Post(shared_from_this(),
             [](FakeRewardedAd& u) { u.OnAdFailedToShow.Invoke(AdError{AdError::NotReady, "not loaded"}); });
        return;
    }
    state.loaded = false;
    auto n = network_.lock();
    FakeShowOutcome o = n ? n->NextShow() : FakeShowOutcome::FailedToShow;
    if (o == FakeShowOutcome::FailedToShow) {
        FailToShow();
        return;
    }
    // Posted ahead of the reward and close events below, which keeps them in the order of a real
    // showing.
    Post(shared_from_this(), [](FakeRewardedAd& u) { u.OnAdOpening.Invoke(); });
    switch (o) {
        case FakeShowOutcome::Watched:
            EarnReward();
            CloseAd();
            break;
        // Raises two reward events within one showing, which exercises a game's handling of a
        // repeated reward.
        case FakeShowOutcome::RewardTwice:
            EarnReward();
            EarnReward();
            CloseAd();
            break;
        case FakeShowOutcome::ClosedEarly: CloseAd(); break;
        // Hold ends up here: the showing stays open with only OnAdOpening raised.
        default: break;
    }
}

void FakeRewardedAd::EarnReward(double amount) {
    Post(shared_from_this(), [amount](FakeRewardedAd& u) { u.OnUserEarnedReward.Invoke(Reward{"reward", amount}); });
}

void FakeRewardedAd::CloseAd() {
    Post(shared_from_this(), [](FakeRewardedAd& u) { u.OnAdClosed.Invoke(); });
}

void FakeRewardedAd::FailToShow() {
    Post(shared_from_this(),
         [](FakeRewardedAd& u) { u.OnAdFailedToShow.Invoke(AdError{AdError::Internal, "scripted show failure"}); });
}

// ---- banner ----

void FakeBannerView::LoadAd(const AdRequest&) { StartLoad(shared_from_this(), network_); }
void FakeBannerView::FinishLoad(bool ok) { FinishLoadOf(shared_from_this(), ok); }

// ---- network ----

void FakeAdNetwork::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
    ++initCalls;
    if (onComplete) waiters_.push_back(std::move(onComplete));
    // holdInit delays only the first initialisation; once initialized is true, later calls
    // complete regardless of it.
    if (initialized || !holdInit) CompleteInit();
}

void FakeAdNetwork::CompleteInit() {
    std::weak_ptr<FakeAdNetwork> weak = weak_from_this();
    // Weak, so a network dropped before the drain is simply gone and its waiters are not called.
    MainThreadDispatcher::Post([weak] {
        auto self = weak.lock();
        if (!self) return;
        // Set before the waiters run, so a callback can start loading at once.
        self->initialized = true;
        // Taken out of the member first, because a callback may call Initialize again and add to
        // waiters_ during the loop.
        auto waiters = std::move(self->waiters_);
        self->waiters_.clear();
        for (auto& w : waiters) w(InitializationStatus{true, "fake"});
    });
}

// Consumes the script from the front. With Hold and ClosedEarly queued, the first showing is held,
// the second closes early, and the third and later ones count as watched.
FakeShowOutcome FakeAdNetwork::NextShow() {
    if (showScript.empty()) return FakeShowOutcome::Watched;
    FakeShowOutcome o = showScript.front();
    showScript.pop_front();
    return o;
}

std::shared_ptr<InterstitialAd> FakeAdNetwork::CreateInterstitialAd(const std::string& adUnitId) {
    // The network keeps a strong reference, so a test can still inspect and drive the unit after
    // the game has let it go.
    interstitials.push_back(std::make_shared<FakeInterstitialAd>(weak_from_this(), adUnitId));
    return interstitials.back();
}

std::shared_ptr<RewardedAd> FakeAdNetwork::CreateRewardedAd(const std::string& adUnitId) {
    rewardeds.push_back(std::make_shared<FakeRewardedAd>(weak_from_this(), adUnitId));
    return rewardeds.back();
}

std::shared_ptr<BannerView> FakeAdNetwork::CreateBannerView(const std::string& adUnitId, AdSize size,
                                                            AdPosition position) {
    banners.push_back(std::make_shared<FakeBannerView>(weak_from_this(), adUnitId, size, position));
    return banners.back();
}

}  // namespace platform::ads
