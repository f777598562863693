#pragma once
// The desktop ad network: a stand-in for the phone's ads SDK that serves
// advertisements of our own.
//
// - Initialising and loading take a moment of real time (settings below), so
//   "not loaded" is a real state; loads before the network is initialised,
//   and loads for an empty ad-unit identifier, fail.
// - A full-screen showing (interstitial or rewarded) runs a countdown of real
//   seconds; its close button is offered only when the countdown has run out.
//   The back key (Escape) closes it at any time. A rewarded showing pays its
//   reward once, when it is closed after being watched to the end, and
//   nothing when closed early. The reward is reported as the showing closes,
//   just before OnAdClosed, so the game resumes only once the overlay is gone.
// - A banner, once loaded, is visible unless hidden.
//
// The network runs on the engine's frame (a hook after routines) and raises
// its units' events through the main-thread dispatcher. What the player sees
// is drawn by a presenter (the UI overlay, platform/ads/ad_overlay.h); with
// none installed (headless) the logic runs the same and the showing can be
// closed from code, by the back key, or by itself with "ads.desktop.auto_close".
//
// Settings (platform::Config):
//   ads.desktop.init_ms              250   time to initialise
//   ads.desktop.load_ms              400   time to load one unit
//   ads.desktop.interstitial_seconds 3     length of an interstitial showing
//   ads.desktop.rewarded_seconds     5     length of a rewarded showing
//   ads.desktop.fill                 true  false: every load fails with NoFill
//   ads.desktop.auto_close           false close every showing at once, as
//                                          watched to the end (headless runs)
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/ad_showing.h"
#include "platform/ads/ads.h"
#include "platform/core/event.h"

namespace platform::ads {

struct DesktopAdOptions {
    double initSeconds = 0.25;
    double loadSeconds = 0.4;
    double interstitialSeconds = 3;
    double rewardedSeconds = 5;
    bool fill = true;
    bool autoClose = false;
    static DesktopAdOptions FromConfig();
};

class DesktopAdNetwork;

// Draws the desktop network's advertisements. Calls come on the main thread.
class AdPresenter {
public:
    virtual ~AdPresenter() = default;
    // A full-screen showing begins; `showing` stays valid until ShowingEnded.
    // The presenter reads it every frame and calls network.Close() from its
    // close button.
    virtual void ShowingStarted(DesktopAdNetwork& network, const AdShowing& showing) = 0;
    virtual void ShowingEnded() = 0;
    // The banner to draw changed: the visible one, or null for none.
    virtual void BannerChanged(const BannerView* banner) = 0;
};

class DesktopAdNetwork : public AdNetwork, public std::enable_shared_from_this<DesktopAdNetwork> {
public:
    static std::shared_ptr<DesktopAdNetwork> Create(const DesktopAdOptions& options = DesktopAdOptions::FromConfig());
    ~DesktopAdNetwork() override;
    DesktopAdNetwork(const DesktopAdNetwork&) = delete;
    DesktopAdNetwork& operator=(const DesktopAdNetwork&) = delete;

    void Initialize(std::function<void(const InitializationStatus&)> onComplete) override;
    bool IsInitialized() const override { return initialized_; }
    std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) override;
    std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;
    std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                 AdPosition position) override;

    const DesktopAdOptions& options() const { return options_; }
    // The full-screen showing on screen, or null.
    const AdShowing* showing() const { return showing_ ? &*showing_ : nullptr; }
    // The player closes the showing: the close button once offered (watched),
    // or the back key before (closed early). No-op with nothing on screen.
    void Close();
    // The visible banner, or null.
    const BannerView* visibleBanner() const;

    // The presenter of every desktop network (the UI overlay installs itself
    // at start; null: nothing is drawn).
    static void SetPresenter(std::shared_ptr<AdPresenter> presenter);
    static AdPresenter* presenter();

    // One step of the network's clock (the engine hook calls it every frame).
    void Step();

    // internal: used by the units
    struct Unit;
    void QueueLoad(const std::shared_ptr<Unit>& unit);
    void StartShowing(const std::shared_ptr<Unit>& unit);
    void BannerVisibilityChanged();

private:
    explicit DesktopAdNetwork(const DesktopAdOptions& options);
    void Clear();
    void EndShowing(AdShowing::Outcome outcome);

    struct PendingLoad {
        std::weak_ptr<Unit> unit;
        unsigned long long serial;
        double due;
    };

    DesktopAdOptions options_;
    bool initialized_ = false;
    bool initStarted_ = false;
    double initDue_ = 0;
    std::vector<std::function<void(const InitializationStatus&)>> initWaiters_;
    std::vector<PendingLoad> loads_;
    std::vector<std::weak_ptr<Unit>> banners_;
    const BannerView* shownBanner_ = nullptr;
    std::optional<AdShowing> showing_;
    std::shared_ptr<Unit> showingUnit_;
    long long showingFrame_ = -1;
    EventHandle stepHook_ = 0;
    EventHandle resetHook_ = 0;
};

// Whether a full-screen advertisement covers the game right now (any desktop
// network). Game code that reads the back key checks it: the key then
// belongs to the advertisement.
bool IsFullScreenAdShowing();

}  // namespace platform::ads
