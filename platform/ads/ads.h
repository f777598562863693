#pragma once
// The mobile-ads SDK as the game uses it: an ad network that is initialised
// once and creates interstitial, rewarded and banner units for ad-unit
// identifiers; each unit loads with a request, reports whether it is loaded,
// shows, and raises events (loaded, failed to load, opening, closed, failed to
// show, reward earned).
//
// Threads: every event is raised on the main thread, from the
// platform::MainThreadDispatcher drain of a frame, never from inside the call
// that caused it (LoadAd, Show). The unit raising an event is kept alive
// until its handlers have run, so a handler may drop its last reference to it.
//
// Implementations: the desktop network (desktop_ad_network.h), which shows
// full-screen advertisements of our own, and the scriptable fake for tests
// (fake_ad_network.h). A phone build swaps in the phone SDK behind the same
// interface.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/event.h"

namespace platform::ads {

// An ad request. The game only sends empty ones; keywords are kept for
// networks that target by them.
struct AdRequest {
    std::string keywords;
    static AdRequest Empty() { return {}; }
};

struct AdError {
    enum Code { Internal = 0, InvalidRequest = 1, NetworkError = 2, NoFill = 3, NotReady = 4, AlreadyUsed = 5 };
    int code = Internal;
    std::string message;
};

struct Reward {
    std::string type;
    double amount = 0;
};

struct InitializationStatus {
    bool ok = true;
    std::string description;
};

// A banner's size in density-independent points (320x50 is the standard size).
struct AdSize {
    int width = 320;
    int height = 50;
    static AdSize Banner() { return {320, 50}; }
    bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, Bottom };

// The ad-unit identifiers issued by the ad network: deployment settings
// "ads.unit.interstitial", "ads.unit.rewarded" and "ads.unit.banner"
// (platform::Config), with desktop defaults.
struct AdUnitIds {
    std::string interstitial;
    std::string rewarded;
    std::string banner;
    static AdUnitIds FromConfig();
};

// Interstitial and rewarded advertisements: full-screen, shown once each. A
// unit is loaded by LoadAd, shown once by Show (which uses it up: IsLoaded()
// reads false from then on), and reports through its events.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    virtual const std::string& adUnitId() const = 0;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    // Shows the loaded advertisement; without one, OnAdFailedToShow follows.
    virtual void Show() = 0;
    // Releases the unit: no event is raised after this.
    virtual void Destroy() = 0;

    Event<> OnAdLoaded;
    Event<const AdError&> OnAdFailedToLoad;
    Event<> OnAdOpening;
    Event<> OnAdClosed;
    Event<const AdError&> OnAdFailedToShow;
};

class InterstitialAd : public FullScreenAd {};

class RewardedAd : public FullScreenAd {
public:
    // Raised when the player has earned the reward of the current showing.
    Event<const Reward&> OnUserEarnedReward;
};

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual const std::string& adUnitId() const = 0;
    virtual AdSize size() const = 0;
    virtual AdPosition position() const = 0;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    // A banner is visible once loaded unless hidden; Show and Hide may be
    // called at any time.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
    virtual void Destroy() = 0;

    Event<> OnAdLoaded;
    Event<const AdError&> OnAdFailedToLoad;
};

class AdNetwork {
public:
    virtual ~AdNetwork() = default;
    // Starts the SDK; onComplete runs on the main thread when it is ready.
    // Loads made before then fail with NotReady.
    virtual void Initialize(std::function<void(const InitializationStatus&)> onComplete) = 0;
    virtual bool IsInitialized() const = 0;
    virtual std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) = 0;
    virtual std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) = 0;
    virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                         AdPosition position) = 0;
};

// The network of this build: the desktop network, with its settings.
std::shared_ptr<AdNetwork> CreateDefaultNetwork();

}  // namespace platform::ads
