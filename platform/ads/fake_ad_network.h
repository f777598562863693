#pragma once
// A scriptable ad network for tests. Every unit it creates is kept (in
// creation order) so a test can reach it; every event goes through the
// main-thread dispatcher, as the real network's do (a test runs a frame, or
// MainThreadDispatcher::Drain(), to deliver them).
//
// Initialisation completes at the next drain, or only on CompleteInit() with
// holdInit. Loads answer by loadMode: succeed or fail at the next drain, or
// wait (Hold) for the test's FinishLoad. Shows answer by the next scripted
// ShowOutcome (default Watched):
//   Watched       reward earned, then closed
//   ClosedEarly   closed, no reward
//   FailedToShow  OnAdFailedToShow
//   RewardTwice   reward earned twice for the one showing, then closed
//   Hold          opened only; the test calls EarnReward / CloseAd
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ads.h"

namespace platform::ads {

class FakeAdNetwork;

enum class FakeLoadMode { Succeed, Fail, Hold };
enum class FakeShowOutcome { Watched, ClosedEarly, FailedToShow, RewardTwice, Hold };

// What every fake unit has: its load and show bookkeeping.
struct FakeUnitState {
    std::string unitId;
    bool loaded = false;
    bool loading = false;
    bool destroyed = false;
    int loadRequests = 0;
    int shows = 0;
};

class FakeInterstitialAd : public InterstitialAd, public std::enable_shared_from_this<FakeInterstitialAd> {
public:
    FakeInterstitialAd(std::weak_ptr<FakeAdNetwork> n, std::string id) : network_(std::move(n)) { state.unitId = std::move(id); }
    const std::string& adUnitId() const override { return state.unitId; }
    void LoadAd(const AdRequest& request) override;
    bool IsLoaded() const override { return state.loaded && !state.destroyed; }
    void Show() override;
    void Destroy() override { state.destroyed = true; }

    // Answers a load under way (held, or any) at the next drain.
    void FinishLoad(bool ok);
    void CloseAd();
    FakeUnitState state;

private:
    std::weak_ptr<FakeAdNetwork> network_;
};

class FakeRewardedAd : public RewardedAd, public std::enable_shared_from_this<FakeRewardedAd> {
public:
    FakeRewardedAd(std::weak_ptr<FakeAdNetwork> n, std::string id) : network_(std::move(n)) { state.unitId = std::move(id); }
    const std::string& adUnitId() const override { return state.unitId; }
    void LoadAd(const AdRequest& request) override;
    bool IsLoaded() const override { return state.loaded && !state.destroyed; }
    void Show() override;
    void Destroy() override { state.destroyed = true; }

    void FinishLoad(bool ok);
    // Reports the reward of the current showing (a test may call it twice).
    void EarnReward(double amount = 1);
    void CloseAd();
    void FailToShow();
    FakeUnitState state;

private:
    std::weak_ptr<FakeAdNetwork> network_;
};

class FakeBannerView : public BannerView, public std::enable_shared_from_this<FakeBannerView> {
public:
    FakeBannerView(std::weak_ptr<FakeAdNetwork> n, std::string id, AdSize s, AdPosition p)
        : network_(std::move(n)), size_(s), position_(p) {
        state.unitId = std::move(id);
    }
    const std::string& adUnitId() const override { return state.unitId; }
    AdSize size() const override { return size_; }
    AdPosition position() const override { return position_; }
    void LoadAd(const AdRequest& request) override;
    bool IsLoaded() const override { return state.loaded && !state.destroyed; }
    void Show() override {
        hidden = false;
        ++showCalls;
    }
    void Hide() override {
        hidden = true;
        ++hideCalls;
    }
    bool IsVisible() const override { return state.loaded && !hidden && !state.destroyed; }
    void Destroy() override { state.destroyed = true; }

    void FinishLoad(bool ok);
    FakeUnitState state;
    bool hidden = false;
    int showCalls = 0, hideCalls = 0;

private:
    std::weak_ptr<FakeAdNetwork> network_;
    AdSize size_;
    AdPosition position_;
};

// Create with std::make_shared: completions hold it weakly.
class FakeAdNetwork : public AdNetwork, public std::enable_shared_from_this<FakeAdNetwork> {
public:
    // --- script ---
    bool holdInit = false;
    FakeLoadMode loadMode = FakeLoadMode::Succeed;
    std::deque<FakeShowOutcome> showScript;
    void ScriptShow(FakeShowOutcome o) { showScript.push_back(o); }
    // Completes a held (or pending) initialisation at the next drain.
    void CompleteInit();

    // --- AdNetwork ---
    void Initialize(std::function<void(const InitializationStatus&)> onComplete) override;
    bool IsInitialized() const override { return initialized; }
    std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) override;
    std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;
    std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                 AdPosition position) override;

    // --- what happened ---
    int initCalls = 0;
    bool initialized = false;
    std::vector<std::shared_ptr<FakeInterstitialAd>> interstitials;
    std::vector<std::shared_ptr<FakeRewardedAd>> rewardeds;
    std::vector<std::shared_ptr<FakeBannerView>> banners;
    std::shared_ptr<FakeRewardedAd> lastRewarded() const { return rewardeds.empty() ? nullptr : rewardeds.back(); }
    std::shared_ptr<FakeInterstitialAd> lastInterstitial() const {
        return interstitials.empty() ? nullptr : interstitials.back();
    }
    FakeShowOutcome NextShow();

private:
    std::vector<std::function<void(const InitializationStatus&)>> waiters_;
};

}  // namespace platform::ads
