/*
 * Loads and shows interstitial, rewarded and banner advertisements through a replaceable network,
 * and passes each result to the caller's callback. Most entry points first make sure that
 * initialisation has begun; when the SDK reports back, all three formats are loaded. Everything
 * lives in one process-wide State, and an epoch number ties SDK events to the start that
 * subscribed them. A show call parks its callback in State, and the SDK event handlers take it out
 * and run it. A failed rewarded load sets a time that the frame hook watches for the next try.
 */
#include "online/ads/ads_manager.h"

#include <utility>

#include "platform/base/config.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"

namespace Mewlark {

using platform::Log;
namespace ads = platform::ads;

namespace {

struct State {
    std::shared_ptr<ads::AdNetwork> network;
    std::shared_ptr<ads::InterstitialAd> interstitialAd;
    std::shared_ptr<ads::RewardedAd> rewardedAd;
    std::shared_ptr<ads::BannerView> banner;
    std::function<void(bool)> onInterstitialAdCallback;
    std::function<void(bool)> onRewardedAdCallback;
    bool isBannerShow = false;
    bool isInit = false;
    bool sdkReady = false;         // the SDK reported its initialisation complete
    // Negative means that no retry is pending.
    double rewardedRetryAt = -1;   // real time of the next try after a failed load
};

// Lives for the whole process and is never destroyed: its SDK units hold
// engine hooks, and the engine may be gone by the time statics are torn down.
State& S() {
    static State* s = new State;
    return *s;
}

// Bumped whenever the manager starts afresh; SDK events of an earlier start
// (still queued on the dispatcher) are dropped.
unsigned long long g_epoch = 1;
bool g_hooked = false;

// Resets the State object in place, so references obtained from S() stay valid but see empty
// fields. The network, the units and any waiting callbacks are dropped, and the callbacks are not
// called.
void Forget() {
    State& s = S();
    s = State{};
    ++g_epoch;
}

// Wraps a handler so it runs only for events of the current start.
template <typename... Args>
std::function<void(Args...)> Current(void (*handler)(Args...)) {
    // The epoch is copied at subscription time. If Forget raises it from 1 to 2, a handler wrapped
    // under 1 does nothing from then on.
    unsigned long long epoch = g_epoch;
    return [epoch, handler](Args... args) {
        if (epoch == g_epoch) handler(args...);
    };
}

void OnFrame() {
    State& s = S();
    if (s.rewardedRetryAt >= 0 && platform::Time::realtimeSinceStartup >= s.rewardedRetryAt) {
        // Cleared before loading so that one failure leads to one retry, not one on every later
        // frame.
        s.rewardedRetryAt = -1;
        AdsManager::LoadRewardedAd();
    }
}

void Hook() {
    // The flag lies outside State, so Forget does not clear it and the engine events are not
    // subscribed a second time after a reset.
    if (g_hooked) return;
    g_hooked = true;
    platform::Engine::Get().onAfterRoutines.Subscribe(OnFrame);
    platform::Engine::Get().onReset.Subscribe(Forget);
}

// The type's defaults: the first use of the manager initialises it.
void EnsureStarted() {
    Hook();
    if (!S().isInit) AdsManager::Init();
}

double RetrySeconds() {
    long long v = platform::Config::GetInt("ads.retry_seconds", 30);
    // Values below 1 become one second, so 0 or -5 cannot cause a retry on every frame.
    return v < 1 ? 1.0 : static_cast<double>(v);
}

}  // namespace

ads::AdNetwork& AdsManager::Network() {
    Hook();
    State& s = S();
    // The default network is created only on first need, which lets SetNetwork install another one
    // beforehand.
    if (!s.network) s.network = ads::CreateDefaultNetwork();
    return *s.network;
}

void AdsManager::SetNetwork(std::shared_ptr<ads::AdNetwork> network) {
    Hook();
    // Forget must come before the assignment, because it also clears the network field. The new
    // network is initialised on the next use of the manager.
    Forget();
    S().network = std::move(network);
}

void AdsManager::Init() {
    Hook();
    State& s = S();
    if (s.isInit) return;
    // Set before Initialize is called: the loads in the callback go through EnsureStarted, which
    // would enter Init again if the callback ran at once with the flag still false.
    s.isInit = true;
    unsigned long long epoch = g_epoch;
    Network().Initialize([epoch](const ads::InitializationStatus& status) {
        if (epoch != g_epoch) return;
        // A failed status is only logged; the loads below are started either way.
        if (!status.ok) Log::Warning("ads: the SDK reported a failed initialisation: " + status.description);
        S().sdkReady = true;
        LoadInterstitialAd();
        LoadRewardedAd();
        LoadBanner();
    });
}

void AdsManager::LoadInterstitialAd() {
    EnsureStarted();
    State& s = S();
    if (!s.sdkReady) return;  // loads begin once the SDK is up
    s.interstitialAd = Network().CreateInterstitialAd(ads::AdUnitIds::FromConfig().interstitial);
    s.interstitialAd->OnAdClosed.Subscribe(Current(&HandleOnInterstitialAdClosed));
    s.interstitialAd->OnAdFailedToShow.Subscribe(Current(&HandleOnInterstitialAdFailedToShow));
    s.interstitialAd->LoadAd(ads::AdRequest::Empty());
}

void AdsManager::LoadRewardedAd() {
    EnsureStarted();
    State& s = S();
    if (!s.sdkReady) return;
    // This load replaces any scheduled retry, which would otherwise swap out the new unit later.
    s.rewardedRetryAt = -1;
    s.rewardedAd = Network().CreateRewardedAd(ads::AdUnitIds::FromConfig().rewarded);
    s.rewardedAd->OnAdClosed.Subscribe(Current(&HandleOnRewardedAdClosed));
    s.rewardedAd->OnUserEarnedReward.Subscribe(Current(&HandleOnRewardedAdUserEarnedReward));
    s.rewardedAd->OnAdFailedToShow.Subscribe(Current(&HandleOnRewardedAdFailedToShow));
    // A failed load matters only for the current unit (not one it replaced).
    unsigned long long epoch = g_epoch;
    // The raw pointer serves only for the identity check and is not dereferenced. Capturing the
    // shared pointer instead would make the unit's own event keep it alive.
    const ads::RewardedAd* unit = s.rewardedAd.get();
    s.rewardedAd->OnAdFailedToLoad.Subscribe([epoch, unit](const ads::AdError& e) {
        if (epoch == g_epoch && S().rewardedAd.get() == unit) HandleOnRewardedAdFailedToLoad(e);
    });
    s.rewardedAd->LoadAd(ads::AdRequest::Empty());
}

void AdsManager::LoadBanner() {
    EnsureStarted();
    State& s = S();
    // Unlike the other two formats, the banner is created once per start, and later calls return
    // here.
    if (!s.sdkReady || s.banner) return;
    s.banner = Network().CreateBannerView(ads::AdUnitIds::FromConfig().banner, ads::AdSize::Banner(),
                                          ads::AdPosition::Top);
    s.banner->OnAdLoaded.Subscribe(Current(&HandleOnBannerAdLoaded));
    s.banner->LoadAd(ads::AdRequest::Empty());
}

void AdsManager::ShowInterstitialAd(std::function<void(bool)> onClosed) {
    EnsureStarted();
    State& s = S();
    if (s.interstitialAd && s.interstitialAd->IsLoaded()) {
        // Stored before Show, so a close or failure event raised during Show already finds it.
        s.onInterstitialAdCallback = std::move(onClosed);
        s.interstitialAd->Show();
        return;
    }
    // With nothing loaded, a fresh load is started for a later call and this caller is told false
    // at once.
    LoadInterstitialAd();
    if (onClosed) onClosed(false);
}

bool AdsManager::IsRewardAdLoaded() {
    EnsureStarted();
    State& s = S();
    return s.rewardedAd && s.rewardedAd->IsLoaded();
}

void AdsManager::ShowRewardedAd(std::function<void(bool)> onRewardCallback) {
    EnsureStarted();
    State& s = S();
    if (s.rewardedAd && s.rewardedAd->IsLoaded()) {
        s.onRewardedAdCallback = std::move(onRewardCallback);
        s.rewardedAd->Show();
        return;
    }
    Log::Info("ads: a rewarded advertisement was asked for before one was loaded");
    if (onRewardCallback) onRewardCallback(false);
}

void AdsManager::SetBannerShow(bool to) {
    EnsureStarted();
    State& s = S();
    // The wish is remembered even when no banner exists yet; HandleOnBannerAdLoaded applies it
    // once the banner has loaded.
    s.isBannerShow = to;
    if (!s.banner) return;
    if (to) {
        s.banner->Show();
    } else {
        s.banner->Hide();
    }
}

void AdsManager::HandleOnInterstitialAdClosed() {
    // The exchange empties the slot before the call, so a callback that shows another interstitial
    // can store its own without having it wiped.
    auto cb = std::exchange(S().onInterstitialAdCallback, nullptr);
    if (cb) cb(true);
}

void AdsManager::HandleOnInterstitialAdFailedToShow(const ads::AdError& error) {
    Log::Warning("ads: the interstitial failed to show: " + error.message);
    auto cb = std::exchange(S().onInterstitialAdCallback, nullptr);
    if (cb) cb(false);
}

void AdsManager::HandleOnRewardedAdUserEarnedReward(const ads::Reward& reward) {
    // Cleared before the call: a second report of the same showing finds
    // nothing to pay, and the callback may start the next showing itself.
    auto cb = std::exchange(S().onRewardedAdCallback, nullptr);
    if (cb) cb(true);
}

// A shown unit is replaced as soon as it closes, so the next one can load ahead of demand. The
// reward callback is handled by the earned-reward event, not here.
void AdsManager::HandleOnRewardedAdClosed() { LoadRewardedAd(); }

void AdsManager::HandleOnRewardedAdFailedToShow(const ads::AdError& error) {
    Log::Warning("ads: the rewarded advertisement failed to show: " + error.message);
    State& s = S();
    auto cb = std::exchange(s.onRewardedAdCallback, nullptr);
    // A unit that still reports itself loaded is kept. The reload comes before the callback, which
    // therefore sees the replacement already requested.
    if (!s.rewardedAd || !s.rewardedAd->IsLoaded()) LoadRewardedAd();
    if (cb) cb(false);
}

void AdsManager::HandleOnRewardedAdFailedToLoad(const ads::AdError& error) {
    double wait = RetrySeconds();
    Log::Warning(platform::Format("ads: the rewarded advertisement failed to load ({0}); trying again in {1} s",
                                  error.message, wait));
    // With a wait of 30, a failure at 100 s sets 130, and OnFrame loads again on the first frame
    // at or after that time.
    S().rewardedRetryAt = platform::Time::realtimeSinceStartup + wait;
}

void AdsManager::HandleOnBannerAdLoaded() {
    State& s = S();
    if (!s.banner) return;
    // Applies the latest SetBannerShow choice, which may have been made before the banner existed;
    // the default is hidden.
    if (s.isBannerShow) {
        s.banner->Show();
    } else {
        s.banner->Hide();
    }
}

bool AdsManager::IsInit() { return S().isInit; }
bool AdsManager::IsBannerShow() { return S().isBannerShow; }
bool AdsManager::HasPendingRewardCallback() { return static_cast<bool>(S().onRewardedAdCallback); }

}  // namespace Mewlark
