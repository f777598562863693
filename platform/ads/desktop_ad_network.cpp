/*
 * Simulates an ad network on the engine's frame: initialisation and loads are deadlines in real
 * seconds, and Step, hooked after routines, settles whatever has fallen due. Units pass LoadAd and
 * Show to the network through a weak pointer; it queues the load or starts the one showing it can
 * hold, and answers through Unit::Raise, which posts events to the main-thread dispatcher. The
 * presenter and the count of showings are shared between desktop networks, so each path that ends
 * a showing must both tell the presenter and lower the count.
 */
#include "platform/ads/desktop_ad_network.h"

#include <algorithm>

#include "platform/base/config.h"
#include "platform/base/dispatcher.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/app.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/input/input.h"

namespace platform::ads {

AdUnitIds AdUnitIds::FromConfig() {
    AdUnitIds ids;
    ids.interstitial = Config::Get("ads.unit.interstitial", "mewlark-desktop/interstitial");
    ids.rewarded = Config::Get("ads.unit.rewarded", "mewlark-desktop/rewarded");
    ids.banner = Config::Get("ads.unit.banner", "mewlark-desktop/banner");
    return ids;
}

std::shared_ptr<AdNetwork> CreateDefaultNetwork() { return DesktopAdNetwork::Create(); }

namespace {

// Counts showings over all desktop networks. StartShowing raises it; EndShowing, Clear and the
// destructor lower it, each only while showing_ is set, so one showing is never counted down
// twice.
int g_fullScreenShowing = 0;

// A function-local static is built on first use, so a presenter can be installed before any
// network exists and regardless of static initialisation order.
std::shared_ptr<AdPresenter>& PresenterRef() {
    static std::shared_ptr<AdPresenter> p;
    return p;
}

// The scale turns the setting's unit into seconds: 400 with scale 0.001 gives 0.4. The fallback is
// returned unscaled, so it must already be in seconds. Zero is accepted; negative or unparsable
// text is not.
double SecondsSetting(const std::string& key, double fallback, double scale) {
    auto v = Config::Find(key);
    if (!v) return fallback;
    auto d = ParseDouble(*v);
    if (!d || *d < 0) {
        Log::Warning("ads: setting " + key + " must be a number of at least 0; using the default");
        return fallback;
    }
    return *d * scale;
}

}  // namespace

bool IsFullScreenAdShowing() { return g_fullScreenShowing > 0; }

DesktopAdOptions DesktopAdOptions::FromConfig() {
    // The member initialisers of a fresh options object serve as the fallbacks below, so the
    // defaults are kept in one place.
    DesktopAdOptions o;
    o.initSeconds = SecondsSetting("ads.desktop.init_ms", o.initSeconds, 0.001);
    o.loadSeconds = SecondsSetting("ads.desktop.load_ms", o.loadSeconds, 0.001);
    o.interstitialSeconds = SecondsSetting("ads.desktop.interstitial_seconds", o.interstitialSeconds, 1);
    o.rewardedSeconds = SecondsSetting("ads.desktop.rewarded_seconds", o.rewardedSeconds, 1);
    o.fill = Config::GetBool("ads.desktop.fill", o.fill);
    o.autoClose = Config::GetBool("ads.desktop.auto_close", o.autoClose);
    return o;
}

// ---- units ----

struct DesktopAdNetwork::Unit : std::enable_shared_from_this<DesktopAdNetwork::Unit> {
    enum class Kind { Interstitial, Rewarded, Banner };
    Unit(Kind k, std::string id, std::weak_ptr<DesktopAdNetwork> n)
        : kind(k), unitId(std::move(id)), network(std::move(n)) {}
    virtual ~Unit() = default;

    virtual FullScreenAd* fullScreen() { return nullptr; }
    virtual RewardedAd* rewarded() { return nullptr; }
    virtual BannerView* bannerView() { return nullptr; }

    // Runs fn on the main thread at the next drain, keeping this unit alive
    // until then; nothing runs once the unit is destroyed.
    template <typename F>
    void Raise(F fn) {
        auto self = shared_from_this();
        // The destroyed flag is tested when the drain runs, not when the event is posted, so
        // Destroy also silences events already waiting.
        MainThreadDispatcher::Post([self, fn = std::move(fn)]() mutable {
            if (!self->destroyed) fn(*self);
        });
    }
    void RaiseLoadFailed(int code, std::string message) {
        Log::Warning("ads: " + unitId + " failed to load: " + message);
        AdError e{code, std::move(message)};
        // The error is captured by value because this call has returned by the time the handlers
        // run.
        Raise([e](Unit& u) {
            if (FullScreenAd* f = u.fullScreen()) f->OnAdFailedToLoad.Invoke(e);
            if (BannerView* b = u.bannerView()) b->OnAdFailedToLoad.Invoke(e);
        });
    }
    void RaiseShowFailed(int code, std::string message) {
        Log::Warning("ads: " + unitId + " failed to show: " + message);
        AdError e{code, std::move(message)};
        Raise([e](Unit& u) {
            if (FullScreenAd* f = u.fullScreen()) f->OnAdFailedToShow.Invoke(e);
        });
    }
    void Load() {
        if (destroyed) return;
        if (auto n = network.lock()) {
            n->QueueLoad(shared_from_this());
        } else {
            RaiseLoadFailed(AdError::Internal, "the ad network is gone");
        }
    }

    Kind kind;
    std::string unitId;
    // Weak, so that a unit held by the game does not keep the network alive. Load and Show report
    // an Internal error once it has gone.
    std::weak_ptr<DesktopAdNetwork> network;
    bool loaded = false;
    bool destroyed = false;
    bool hidden = false;  // banners
    // Number of the latest load request. A pending load carries the number it was given, and a
    // mismatch marks it as replaced.
    unsigned long long loadSerial = 0;
};

namespace {

// Joins a public ad interface to the Unit state, so interstitial and rewarded units share one
// implementation and differ only in the events their Base offers.
template <typename Base>
class DesktopFullScreenAd : public Base, public DesktopAdNetwork::Unit {
public:
    DesktopFullScreenAd(Kind k, std::string id, std::weak_ptr<DesktopAdNetwork> n)
        : Unit(k, std::move(id), std::move(n)) {}
    const std::string& adUnitId() const override { return unitId; }
    void LoadAd(const AdRequest&) override { Load(); }
    bool IsLoaded() const override { return loaded && !destroyed; }
    void Show() override {
        if (destroyed) return;
        if (auto n = network.lock()) {
            n->StartShowing(shared_from_this());
        } else {
            RaiseShowFailed(AdError::Internal, "the ad network is gone");
        }
    }
    void Destroy() override {
        // Does not end a showing already on screen: the network holds its own reference to the
        // unit, and the showing runs on with its events dropped by Raise.
        destroyed = true;
        loaded = false;
    }
    FullScreenAd* fullScreen() override { return this; }
};

class DesktopInterstitialAd : public DesktopFullScreenAd<InterstitialAd> {
public:
    using DesktopFullScreenAd::DesktopFullScreenAd;
};

class DesktopRewardedAd : public DesktopFullScreenAd<RewardedAd> {
public:
    using DesktopFullScreenAd::DesktopFullScreenAd;
    RewardedAd* rewarded() override { return this; }
};

class DesktopBannerView : public BannerView, public DesktopAdNetwork::Unit {
public:
    DesktopBannerView(std::string id, AdSize s, AdPosition p, std::weak_ptr<DesktopAdNetwork> n)
        : Unit(Kind::Banner, std::move(id), std::move(n)), size_(s), position_(p) {}
    const std::string& adUnitId() const override { return unitId; }
    AdSize size() const override { return size_; }
    AdPosition position() const override { return position_; }
    void LoadAd(const AdRequest&) override { Load(); }
    bool IsLoaded() const override { return loaded && !destroyed; }
    void Show() override { SetHidden(false); }
    void Hide() override { SetHidden(true); }
    bool IsVisible() const override { return loaded && !hidden && !destroyed; }
    void Destroy() override {
        destroyed = true;
        loaded = false;
        // Must follow the flag changes: the network asks IsVisible again and would otherwise pick
        // this banner once more.
        Changed();
    }
    BannerView* bannerView() override { return this; }

private:
    void SetHidden(bool h) {
        hidden = h;
        Changed();
    }
    void Changed() {
        if (auto n = network.lock()) n->BannerVisibilityChanged();
    }
    AdSize size_;
    AdPosition position_;
};

}  // namespace

// ---- the network ----

std::shared_ptr<DesktopAdNetwork> DesktopAdNetwork::Create(const DesktopAdOptions& options) {
    // The constructor is private, which rules out make_shared. The hooks are subscribed here and
    // not in the constructor because a weak pointer can be taken only once a shared_ptr owns the
    // object.
    std::shared_ptr<DesktopAdNetwork> n(new DesktopAdNetwork(options));
    std::weak_ptr<DesktopAdNetwork> weak = n;
    // Capturing a strong pointer would let the engine's event keep the network alive for good, and
    // the destructor that unsubscribes would never run.
    n->stepHook_ = Engine::Get().onAfterRoutines.Subscribe([weak] {
        if (auto self = weak.lock()) self->Step();
    });
    n->resetHook_ = Engine::Get().onReset.Subscribe([weak] {
        if (auto self = weak.lock()) self->Clear();
    });
    return n;
}

DesktopAdNetwork::DesktopAdNetwork(const DesktopAdOptions& options) : options_(options) {}

DesktopAdNetwork::~DesktopAdNetwork() {
    Engine::Get().onAfterRoutines.Unsubscribe(stepHook_);
    Engine::Get().onReset.Unsubscribe(resetHook_);
    // A network can be dropped in the middle of a showing. The presenter must let go of the
    // AdShowing before this member is destroyed, and the shared count must not stay raised.
    if (showing_) {
        if (AdPresenter* p = presenter()) p->ShowingEnded();
        --g_fullScreenShowing;
    }
    if (shownBanner_)
        if (AdPresenter* p = presenter()) p->BannerChanged(nullptr);
}

void DesktopAdNetwork::SetPresenter(std::shared_ptr<AdPresenter> p) { PresenterRef() = std::move(p); }
AdPresenter* DesktopAdNetwork::presenter() { return PresenterRef().get(); }

void DesktopAdNetwork::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
    // Once ready, the callback is still posted and not called here, so callers see the same order
    // of events whether or not they came first.
    if (initialized_) {
        if (onComplete) {
            auto self = shared_from_this();
            MainThreadDispatcher::Post([self, onComplete] { onComplete(InitializationStatus{true, "ready"}); });
        }
        return;
    }
    if (onComplete) initWaiters_.push_back(std::move(onComplete));
    // Calls made while starting up only add a waiter; the deadline stays that of the first call.
    // Started at 10.0 s with 0.25 s to wait, all waiters are answered from 10.25 s on.
    if (!initStarted_) {
        initStarted_ = true;
        initDue_ = Time::realtimeSinceStartup + options_.initSeconds;
        Log::Info("ads: desktop ad network initialising");
    }
}

std::shared_ptr<InterstitialAd> DesktopAdNetwork::CreateInterstitialAd(const std::string& adUnitId) {
    return std::make_shared<DesktopInterstitialAd>(Unit::Kind::Interstitial, adUnitId, weak_from_this());
}

std::shared_ptr<RewardedAd> DesktopAdNetwork::CreateRewardedAd(const std::string& adUnitId) {
    return std::make_shared<DesktopRewardedAd>(Unit::Kind::Rewarded, adUnitId, weak_from_this());
}

std::shared_ptr<BannerView> DesktopAdNetwork::CreateBannerView(const std::string& adUnitId, AdSize size,
                                                               AdPosition position) {
    auto b = std::make_shared<DesktopBannerView>(adUnitId, size, position, weak_from_this());
    // Only banners are listed, because only they compete for the screen without a Show request.
    // The list is weak, so the game's references decide how long a banner lives.
    banners_.push_back(std::static_pointer_cast<Unit>(b));
    return b;
}

void DesktopAdNetwork::QueueLoad(const std::shared_ptr<Unit>& unit) {
    // A refused request leaves loaded and loadSerial untouched, so an advertisement loaded earlier
    // stays usable and a load under way still completes.
    if (!initialized_) {
        unit->RaiseLoadFailed(AdError::NotReady, "the ad network is not initialised");
        return;
    }
    if (Trim(unit->unitId).empty()) {
        unit->RaiseLoadFailed(AdError::InvalidRequest, "no ad unit identifier");
        return;
    }
    // A new request replaces one still under way; a full-screen unit shows
    // what the new request brings, a banner keeps its current advertisement.
    if (unit->kind != Unit::Kind::Banner) unit->loaded = false;
    // Older entries stay in the queue but go stale through the serial: after two quick requests
    // the queue holds serials 1 and 2, and Step skips 1 because the unit is at 2.
    loads_.push_back(PendingLoad{unit, ++unit->loadSerial, Time::realtimeSinceStartup + options_.loadSeconds});
}

void DesktopAdNetwork::StartShowing(const std::shared_ptr<Unit>& unit) {
    if (!unit->loaded) {
        unit->RaiseShowFailed(AdError::NotReady, "the advertisement is not loaded");
        return;
    }
    // Checked before loaded is cleared, so a unit refused here keeps its advertisement and can be
    // shown later.
    if (showing_) {
        unit->RaiseShowFailed(AdError::Internal, "another advertisement is on screen");
        return;
    }
    unit->loaded = false;  // a loaded advertisement shows once
    auto format = unit->kind == Unit::Kind::Rewarded ? AdShowing::Format::Rewarded : AdShowing::Format::Interstitial;
    double length = format == AdShowing::Format::Rewarded ? options_.rewardedSeconds : options_.interstitialSeconds;
    // Auto-close (headless runs, tests of the flow): no countdown, the showing
    // counts as watched and closes on the network's next frame.
    if (options_.autoClose) length = 0;
    showing_.emplace(format, length, Time::realtimeSinceStartup);
    showingUnit_ = unit;
    // Remembered so that Step can ignore an Escape press from this same frame.
    showingFrame_ = Time::frameCount;
    ++g_fullScreenShowing;
    Log::Info(Format("ads: showing {0} advertisement {1} ({2} s)", AdShowingFormatName(format), unit->unitId, length));
    unit->Raise([](Unit& u) { u.fullScreen()->OnAdOpening.Invoke(); });
    // Comes after showing_ and the count are set, so a presenter that queries the network or
    // IsFullScreenAdShowing at once sees the showing.
    if (AdPresenter* p = presenter()) p->ShowingStarted(*this, *showing_);
}

void DesktopAdNetwork::Close() {
    if (!showing_) return;
    // AdShowing decides between watched and closed early from its countdown; the caller does not
    // say which it wants.
    EndShowing(showing_->Close());
}

void DesktopAdNetwork::EndShowing(AdShowing::Outcome outcome) {
    // Moved to a local so the unit outlives the reset of the members and can still raise its
    // events below.
    std::shared_ptr<Unit> unit = std::move(showingUnit_);
    // Must be read before showing_ is reset, and after AdShowing::Close has set the outcome.
    bool reward = showing_->TakeReward();
    // Called while showing_ still exists, because the presenter holds a reference to it that is
    // valid only up to this call.
    if (AdPresenter* p = presenter()) p->ShowingEnded();
    showing_.reset();
    showingUnit_.reset();
    --g_fullScreenShowing;
    Log::Info(Format("ads: {0} closed ({1})", unit->unitId,
                     outcome == AdShowing::Outcome::Watched ? "watched to the end" : "closed early"));
    // Posted ahead of OnAdClosed. By the time either handler runs the showing is gone, so a
    // handler may start another one.
    if (reward)
        unit->Raise([](Unit& u) { u.rewarded()->OnUserEarnedReward.Invoke(Reward{"reward", 1}); });
    unit->Raise([](Unit& u) { u.fullScreen()->OnAdClosed.Invoke(); });
}

// The earliest created banner that is visible wins; expired entries are skipped here and removed
// in BannerVisibilityChanged.
const BannerView* DesktopAdNetwork::visibleBanner() const {
    for (const auto& w : banners_) {
        auto u = w.lock();
        if (!u) continue;
        const BannerView* b = u->bannerView();
        if (b && b->IsVisible()) return b;
    }
    return nullptr;
}

void DesktopAdNetwork::BannerVisibilityChanged() {
    std::erase_if(banners_, [](const std::weak_ptr<Unit>& w) { return w.expired(); });
    const BannerView* now = visibleBanner();
    // Tells the presenter only of a real change. With banners A and B both visible, A is drawn;
    // hiding B changes nothing, while hiding A brings up B.
    if (now == shownBanner_) return;
    shownBanner_ = now;
    if (AdPresenter* p = presenter()) p->BannerChanged(now);
}

void DesktopAdNetwork::Step() {
    const double now = Time::realtimeSinceStartup;
    // The small tolerance absorbs floating-point rounding: a clock at 0.9999999999 counts as
    // having reached a deadline of 1.0, and the work is not put off by a frame.
    if (initStarted_ && !initialized_ && now + 1e-9 >= initDue_) {
        initialized_ = true;
        Log::Info("ads: desktop ad network ready");
        auto waiters = std::move(initWaiters_);
        initWaiters_.clear();
        // Captured by each callback so the network still exists when the waiter runs.
        auto self = shared_from_this();
        for (auto& w : waiters)
            MainThreadDispatcher::Post([self, w] { w(InitializationStatus{true, "ready"}); });
    }

    if (!loads_.empty()) {
        std::vector<PendingLoad> due;
        std::erase_if(loads_, [&](const PendingLoad& l) {
            if (now + 1e-9 < l.due) return false;
            due.push_back(l);
            return true;
        });
        for (const PendingLoad& l : due) {
            auto unit = l.unit.lock();
            // Drops loads whose unit was released or destroyed, or has since asked again.
            if (!unit || unit->destroyed || unit->loadSerial != l.serial) continue;
            if (!options_.fill) {
                unit->RaiseLoadFailed(AdError::NoFill, "no advertisement to serve");
                continue;
            }
            unsigned long long serial = l.serial;
            // The serial is tested a second time because LoadAd may be called between this step
            // and the drain.
            unit->Raise([serial](Unit& u) {
                if (u.loadSerial != serial) return;  // a newer request took over
                // Set before the handlers run, so an OnAdLoaded handler can call Show straight
                // away. For a banner the presenter is updated before the handler as well.
                u.loaded = true;
                if (FullScreenAd* f = u.fullScreen()) f->OnAdLoaded.Invoke();
                if (BannerView* b = u.bannerView()) {
                    if (auto n = u.network.lock()) n->BannerVisibilityChanged();
                    b->OnAdLoaded.Invoke();
                }
            });
        }
    }

    if (showing_) {
        // Advances first, so the time up to this frame counts when the checks below decide whether
        // the showing was watched.
        showing_->Advance(now, App::isFocused());
        if (options_.autoClose && showing_->closeOffered()) {
            Close();
        } else if (Time::frameCount != showingFrame_ && Input::GetKeyDown(KeyCode::Escape)) {
            // The back key: closes the advertisement, early or not. The key
            // press that opened it (same frame) does not count.
            Close();
        }
    }
}

void DesktopAdNetwork::Clear() {
    // The engine was reset: its clock starts again at 0.
    loads_.clear();
    // The old deadline belongs to the old clock: one of 100.25 would mean a wait of over 100 s
    // from 0. The wait starts over in full instead.
    if (initStarted_ && !initialized_) initDue_ = options_.initSeconds;
    // Takes the showing down without EndShowing, so neither a reward nor OnAdClosed is raised for
    // it.
    if (showing_) {
        if (AdPresenter* p = presenter()) p->ShowingEnded();
        showing_.reset();
        showingUnit_.reset();
        --g_fullScreenShowing;
    }
}

}  // namespace platform::ads
