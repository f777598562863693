#pragma once
// AdsManager: the game's one front over the ads SDK (platform/ads). It
// initialises the SDK once per process, keeps one interstitial, one rewarded
// advertisement and one banner loaded, and reports through callbacks whether
// the player got through a shown advertisement.
//
// - Every entry point first runs Init() if it has not run yet, so a first
//   ShowRewardedAd before anything else answers false at once (nothing is
//   loaded while the SDK is still starting).
// - A rewarded advertisement pays its callback true exactly once per
//   showing, when the player has earned the reward; closed early it calls
//   nothing, and the callback stays pending until a later show replaces it.
//   A rewarded advertisement is reloaded every time one closes.
// - A rewarded advertisement that fails to show answers false (the player
//   sees "광고가 준비되지 않았습니다.") and a fresh one is loaded; one that fails
//   to load is tried again after "ads.retry_seconds" (default 30) of real
//   time, so one bad moment of the network does not leave the game without
//   rewarded advertisements for the rest of the process.
// - The interstitial is reloaded only when a show finds none loaded.
// - The banner (standard size, top of the screen) is created once and is
//   visible only while SetBannerShow(true) holds (false at start).
//
// Ad-unit identifiers are the settings "ads.unit.interstitial",
// "ads.unit.rewarded" and "ads.unit.banner". SDK events arrive on the main
// thread (the SDK's contract); callbacks therefore run on the main thread.
//
// Tests install a fake SDK with SetNetwork; an engine reset (between test
// cases) forgets all state and the SDK, as a new process would.
#include <functional>
#include <memory>

#include "platform/ads/ads.h"

namespace Mewlark {

class AdsManager {
public:
    AdsManager() = delete;

    static void Init();

    static void LoadInterstitialAd();
    static void LoadRewardedAd();
    static void LoadBanner();

    // onClosed(true) when a shown interstitial closes; onClosed(false) at
    // once when none is loaded (a new one starts loading).
    static void ShowInterstitialAd(std::function<void(bool)> onClosed);
    static bool IsRewardAdLoaded();
    // onRewardCallback(true) once when the player earns the reward;
    // onRewardCallback(false) at once when none is loaded, or when the
    // advertisement fails to show.
    static void ShowRewardedAd(std::function<void(bool)> onRewardCallback);
    static void SetBannerShow(bool to);

    // SDK event handlers.
    static void HandleOnInterstitialAdClosed();
    static void HandleOnInterstitialAdFailedToShow(const platform::ads::AdError& error);
    static void HandleOnRewardedAdUserEarnedReward(const platform::ads::Reward& reward);
    static void HandleOnRewardedAdClosed();
    static void HandleOnRewardedAdFailedToShow(const platform::ads::AdError& error);
    static void HandleOnRewardedAdFailedToLoad(const platform::ads::AdError& error);
    static void HandleOnBannerAdLoaded();

    // The SDK behind the manager; by default the network of this build,
    // created on first use. Installing one starts the manager afresh.
    static void SetNetwork(std::shared_ptr<platform::ads::AdNetwork> network);
    static platform::ads::AdNetwork& Network();

    // State, for diagnostics and tests.
    static bool IsInit();
    static bool IsBannerShow();
    static bool HasPendingRewardCallback();
};

}  // namespace Mewlark
