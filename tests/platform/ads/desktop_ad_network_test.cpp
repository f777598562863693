// The desktop ad network, headless: the countdown and close-offered logic of
// one showing, and the network on engine frames of real time (initialising
// and loading take a moment, a showing pays once when watched to the end and
// nothing when closed early, banners, errors).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ad_showing.h"
#include "platform/ads/desktop_ad_network.h"
#include "platform/base/config.h"
#include "platform/core/app.h"
#include "platform/core/test_harness.h"
#include "platform/input/input.h"

using namespace platform;
using namespace platform::ads;

namespace {

// ---- one showing ----

TEST(AdShowing, CountdownAndCloseOfferedOverFiveSeconds) {
    struct Case {
        double at;
        int countdown;
        bool closeOffered;
    };
    // The countdown is the time left rounded up: at 2.5 s, 2.5 s are left and it reads 3; at 4.99
    // s it still reads 1. It reaches 0 at 5.0, the same moment close is offered, and does not go
    // below 0 at 7.0.
    const Case cases[] = {
        {0.0, 5, false}, {0.5, 5, false}, {1.0, 4, false}, {2.5, 3, false},
        {4.0, 1, false}, {4.99, 1, false}, {5.0, 0, true}, {7.0, 0, true},
    };
    for (const Case& c : cases) {
        AdShowing s(AdShowing::Format::Rewarded, 5, 100);
        // The showing began at 100, so only the distance from its start may count.
        s.Advance(100 + c.at, true);
        EXPECT_EQ(s.countdown(), c.countdown) << "at " << c.at;
        EXPECT_EQ(s.closeOffered(), c.closeOffered) << "at " << c.at;
    }
}

TEST(AdShowing, SumOfFrameStepsReachesTheEnd) {
    // 300 frames of 1/60 s add up to a hair under or over 5; the end must
    // still count as reached.
    AdShowing s(AdShowing::Format::Rewarded, 5, 0);
    double t = 0;
    for (int i = 0; i < 300; ++i) {
        t += 1.0 / 60.0;
        s.Advance(t, true);
    }
    EXPECT_TRUE(s.closeOffered());
    EXPECT_EQ(s.countdown(), 0);
    EXPECT_FLOAT_EQ(s.progress(), 1.f);
}

TEST(AdShowing, TimeWithoutFocusDoesNotCount) {
    AdShowing s(AdShowing::Format::Rewarded, 5, 0);
    s.Advance(2, true);
    s.Advance(60, false);  // a minute in the background
    EXPECT_EQ(s.countdown(), 3);
    EXPECT_FALSE(s.closeOffered());
    // The step from 2 to 60 was dropped, but it still moved the reference time: from 60 to 63 only
    // 3 s are added, and 2 + 3 = 5.
    s.Advance(63, true);
    EXPECT_TRUE(s.closeOffered());
}

TEST(AdShowing, RewardOnlyWhenWatchedToTheEndAndOnlyOnce) {
    AdShowing early(AdShowing::Format::Rewarded, 5, 0);
    early.Advance(4.9, true);
    EXPECT_EQ(early.Close(), AdShowing::Outcome::ClosedEarly);
    early.Advance(10, true);  // a closed showing does not run on
    // The first Close fixes the outcome; a later Advance past 5 s followed by another Close must
    // not turn it into Watched.
    EXPECT_EQ(early.Close(), AdShowing::Outcome::ClosedEarly);
    EXPECT_FALSE(early.TakeReward());

    AdShowing watched(AdShowing::Format::Rewarded, 5, 0);
    watched.Advance(5, true);
    EXPECT_FALSE(watched.TakeReward());  // not before it is closed
    EXPECT_EQ(watched.Close(), AdShowing::Outcome::Watched);
    // The reward needs three things at once: the rewarded format, the end reached and Close
    // called. Taking it uses it up, so the next call returns false.
    EXPECT_TRUE(watched.TakeReward());
    EXPECT_FALSE(watched.TakeReward());

    AdShowing interstitial(AdShowing::Format::Interstitial, 3, 0);
    interstitial.Advance(3, true);
    EXPECT_EQ(interstitial.Close(), AdShowing::Outcome::Watched);
    // Watched alone is not enough: the interstitial format carries no reward.
    EXPECT_FALSE(interstitial.TakeReward());
}

// ---- the network on engine frames ----

// Records what a presenter is told.
struct RecordingPresenter : AdPresenter {
    std::vector<std::string> calls;
    // Borrowed pointers to what the network reports as on screen; the presenter owns neither and
    // drops this one in ShowingEnded.
    const AdShowing* showing = nullptr;
    const BannerView* banner = nullptr;
    void ShowingStarted(DesktopAdNetwork&, const AdShowing& s) override {
        calls.push_back(std::string("start ") + AdShowingFormatName(s.format()));
        showing = &s;
    }
    void ShowingEnded() override {
        calls.push_back("end");
        showing = nullptr;
    }
    void BannerChanged(const BannerView* b) override {
        calls.push_back(b ? "banner on" : "banner off");
        banner = b;
    }
};

// What one full-screen unit reported, in order.
struct Log_ {
    std::vector<std::string> events;
    std::vector<int> errors;
    // Serves rewarded and interstitial units alike, because both have these five events. The
    // handlers keep a pointer to this log, so it has to outlive the unit; the tests declare the
    // log first, which destroys the unit before it.
    template <typename Ad>
    void Watch(Ad& ad) {
        ad.OnAdLoaded.Subscribe([this] { events.push_back("loaded"); });
        ad.OnAdFailedToLoad.Subscribe([this](const AdError& e) {
            events.push_back("load failed");
            errors.push_back(e.code);
        });
        ad.OnAdOpening.Subscribe([this] { events.push_back("opening"); });
        ad.OnAdClosed.Subscribe([this] { events.push_back("closed"); });
        ad.OnAdFailedToShow.Subscribe([this](const AdError& e) {
            events.push_back("show failed");
            errors.push_back(e.code);
        });
    }
    void WatchReward(RewardedAd& ad) {
        ad.OnUserEarnedReward.Subscribe([this](const Reward& r) { events.push_back("reward"); });
    }
};

class DesktopNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        Config::Clear();
        Input::Install();
        App::SetFocused(true);
        presenter = std::make_shared<RecordingPresenter>();
        DesktopAdNetwork::SetPresenter(presenter);
        network = DesktopAdNetwork::Create(DesktopAdOptions{});
    }
    void TearDown() override {
        network.reset();
        DesktopAdNetwork::SetPresenter(nullptr);
        // Focus is process-wide and a countdown holds without it, so it is put back even when a
        // test ends while unfocused.
        App::SetFocused(true);
    }
    // The initialisation needs real frames, at most 60 here. A failed ASSERT leaves only this
    // helper, not the calling test.
    void InitNow() {
        network->Initialize(nullptr);
        ASSERT_TRUE(h.FramesUntil([&] { return network->IsInitialized(); }, 60));
    }
    // Drops the "loaded" event at the end, so callers compare only what happens from Show onwards.
    // EXPECT is used because ASSERT cannot be used in a function that returns a value.
    std::shared_ptr<RewardedAd> LoadedRewarded(Log_& log) {
        auto ad = network->CreateRewardedAd("unit/rewarded");
        log.Watch(*ad);
        log.WatchReward(*ad);
        ad->LoadAd(AdRequest::Empty());
        EXPECT_TRUE(h.FramesUntil([&] { return ad->IsLoaded(); }, 60));
        log.events.clear();
        return ad;
    }
    // The press and the release each get a frame of their own, so the network sees the key go down
    // and the next PressBack is a new press. The two frames add about 0.03 s to a showing.
    void PressBack() {
        Input::FeedKey(KeyCode::Escape, true);
        h.Frame();
        Input::FeedKey(KeyCode::Escape, false);
        h.Frame();
    }

    TestHarness h;
    std::shared_ptr<RecordingPresenter> presenter;
    std::shared_ptr<DesktopAdNetwork> network;
};

TEST_F(DesktopNetwork, InitialisingAndLoadingTakeAMomentOfRealTime) {
    int completions = 0;
    network->Initialize([&](const InitializationStatus& s) { completions += s.ok; });
    h.Seconds(0.1);
    EXPECT_FALSE(network->IsInitialized());
    EXPECT_EQ(completions, 0);
    h.Seconds(0.2);
    EXPECT_TRUE(network->IsInitialized());
    EXPECT_EQ(completions, 1);

    Log_ log;
    auto ad = network->CreateRewardedAd("unit/rewarded");
    log.Watch(*ad);
    ad->LoadAd(AdRequest::Empty());
    // 0.3 s is too short and 0.45 s in all is enough, which puts the loading time between the two.
    h.Seconds(0.3);
    EXPECT_FALSE(ad->IsLoaded());  // "not loaded" lasts a few hundred ms
    EXPECT_TRUE(log.events.empty());
    h.Seconds(0.15);
    EXPECT_TRUE(ad->IsLoaded());
    EXPECT_EQ(log.events, std::vector<std::string>{"loaded"});
}

TEST_F(DesktopNetwork, LoadsThatCannotSucceedReportWhy) {
    struct Case {
        const char* name;
        bool init;
        bool fill;
        std::string unit;
        int code;
    };
    // Each case breaks one condition and leaves the others in order. An identifier made of blanks
    // counts as empty.
    const Case cases[] = {
        {"before initialisation", false, true, "unit/r", AdError::NotReady},
        {"empty unit identifier", true, true, "  ", AdError::InvalidRequest},
        {"no fill", true, false, "unit/r", AdError::NoFill},
    };
    for (const Case& c : cases) {
        DesktopAdOptions o;
        o.fill = c.fill;
        network = DesktopAdNetwork::Create(o);
        if (c.init) InitNow();
        Log_ log;
        auto ad = network->CreateRewardedAd(c.unit);
        log.Watch(*ad);
        ad->LoadAd(AdRequest::Empty());
        // A second is well beyond the loading time, so the single entry also shows that the
        // failure is reported once and no "loaded" follows.
        h.Seconds(1);
        EXPECT_FALSE(ad->IsLoaded()) << c.name;
        EXPECT_EQ(log.events, std::vector<std::string>{"load failed"}) << c.name;
        EXPECT_EQ(log.errors, std::vector<int>{c.code}) << c.name;
    }
}

TEST_F(DesktopNetwork, RewardedWatchedToTheEndPaysOnceAsItCloses) {
    InitNow();
    Log_ log;
    auto ad = LoadedRewarded(log);
    Time::timeScale = 0;  // the game is paused under the advertisement: real time still runs
    ad->Show();
    h.Frame();
    EXPECT_FALSE(ad->IsLoaded());  // used up by the showing
    EXPECT_TRUE(IsFullScreenAdShowing());
    ASSERT_NE(network->showing(), nullptr);
    EXPECT_EQ(presenter->calls, std::vector<std::string>{"start rewarded"});
    // The presenter has to be given the network's own showing, not a copy, or its countdown would
    // stand still.
    EXPECT_EQ(presenter->showing, network->showing());
    EXPECT_EQ(network->showing()->countdown(), 5);

    // Counted from the start: about 2 s leaves 3 on the countdown, 4.8 s is still too early to
    // close, and 5.05 s is past the end.
    h.Seconds(2);
    EXPECT_EQ(network->showing()->countdown(), 3);
    h.Seconds(2.8);
    EXPECT_FALSE(network->showing()->closeOffered());
    h.Seconds(0.25);
    EXPECT_TRUE(network->showing()->closeOffered());
    EXPECT_EQ(log.events, std::vector<std::string>{"opening"});  // nothing paid while it is on screen

    network->Close();  // the close button
    network->Close();  // a second press finds nothing
    h.Frame();
    // Two Close calls give one reward, raised before "closed", so the game knows the result by the
    // time it resumes.
    EXPECT_EQ(log.events, (std::vector<std::string>{"opening", "reward", "closed"}));
    EXPECT_EQ(network->showing(), nullptr);
    EXPECT_FALSE(IsFullScreenAdShowing());
    EXPECT_EQ(presenter->calls, (std::vector<std::string>{"start rewarded", "end"}));
}

TEST_F(DesktopNetwork, ClosedEarlyPaysNothing) {
    InitNow();
    struct Case {
        const char* name;
        double watchSeconds;
        bool byBackKey;
    };
    // 4.8 s plus the two frames of PressBack is about 4.83 s, still short of 5, so these cases
    // close just before the reward would be due.
    const Case cases[] = {
        {"back key at once", 0.5, true},
        {"back key just before the end", 4.8, true},
        {"closed from code before the end", 4.8, false},
    };
    for (const Case& c : cases) {
        Log_ log;
        auto ad = LoadedRewarded(log);
        ad->Show();
        h.Seconds(c.watchSeconds);
        ASSERT_NE(network->showing(), nullptr) << c.name;
        if (c.byBackKey) {
            PressBack();
        } else {
            network->Close();
            h.Frame();
        }
        // 6 s is longer than the whole countdown: a showing that ran on after closing would reach
        // its end and pay in this time.
        h.Seconds(6);  // nothing comes later either
        EXPECT_EQ(log.events, (std::vector<std::string>{"opening", "closed"})) << c.name;
        EXPECT_EQ(network->showing(), nullptr) << c.name;
    }
}

TEST_F(DesktopNetwork, BackKeyAfterTheEndClosesAsWatched) {
    InitNow();
    Log_ log;
    auto ad = LoadedRewarded(log);
    ad->Show();
    h.Seconds(5.1);
    PressBack();
    EXPECT_EQ(log.events, (std::vector<std::string>{"opening", "reward", "closed"}));
}

TEST_F(DesktopNetwork, CountdownHoldsWhileTheWindowHasNoFocus) {
    InitNow();
    Log_ log;
    auto ad = LoadedRewarded(log);
    ad->Show();
    h.Seconds(2);
    App::SetFocused(false);
    // Twice the length of the showing passes unfocused, yet only the 2 s before it count; with the
    // 3.1 s afterwards that makes 5.1 s.
    h.Seconds(10);
    App::SetFocused(true);
    EXPECT_EQ(network->showing()->countdown(), 3);
    EXPECT_FALSE(network->showing()->closeOffered());
    h.Seconds(3.1);
    EXPECT_TRUE(network->showing()->closeOffered());
}

TEST_F(DesktopNetwork, ShowsThatCannotHappenFail) {
    InitNow();
    Log_ log;
    auto notLoaded = network->CreateRewardedAd("unit/rewarded");
    log.Watch(*notLoaded);
    notLoaded->Show();
    h.Frame();
    EXPECT_EQ(log.events, std::vector<std::string>{"show failed"});
    EXPECT_EQ(network->showing(), nullptr);

    // One on screen: a second one cannot show and stays loaded.
    Log_ first, second;
    // Both units are loaded before either is shown, so the failure of b can only come from a being
    // on screen.
    auto a = LoadedRewarded(first);
    auto b = LoadedRewarded(second);
    a->Show();
    b->Show();
    h.Frame();
    EXPECT_EQ(second.events, std::vector<std::string>{"show failed"});
    EXPECT_TRUE(b->IsLoaded());
    network->Close();
    h.Frame();

    // A shown advertisement does not show again.
    a->Show();
    h.Frame();
    // a was closed after one frame, so there is no reward between "opening" and "closed". Its last
    // Show fails because the first one used up the loaded advertisement.
    EXPECT_EQ(first.events, (std::vector<std::string>{"opening", "closed", "show failed"}));
}

TEST_F(DesktopNetwork, InterstitialRunsItsCountdownAndPaysNoReward) {
    InitNow();
    Log_ log;
    auto ad = network->CreateInterstitialAd("unit/interstitial");
    log.Watch(*ad);
    ad->LoadAd(AdRequest::Empty());
    ASSERT_TRUE(h.FramesUntil([&] { return ad->IsLoaded(); }, 60));
    ad->Show();
    h.Frame();
    ASSERT_NE(network->showing(), nullptr);
    EXPECT_EQ(network->showing()->format(), AdShowing::Format::Interstitial);
    EXPECT_EQ(network->showing()->countdown(), 3);
    h.Seconds(3.05);
    EXPECT_TRUE(network->showing()->closeOffered());
    network->Close();
    h.Frame();
    EXPECT_EQ(log.events, (std::vector<std::string>{"loaded", "opening", "closed"}));
}

TEST_F(DesktopNetwork, AutoCloseEndsAShowingAtOnceAsWatched) {
    // The settings have to be in place before Create reads them. With the length at 5 s, an end
    // within 3 frames can only come from auto_close.
    Config::Set("ads.desktop.auto_close", "true");
    Config::Set("ads.desktop.rewarded_seconds", "5");
    network = DesktopAdNetwork::Create();  // from the settings
    InitNow();
    Log_ log;
    auto ad = LoadedRewarded(log);
    ad->Show();
    // No 5 s countdown: closed within a few frames, with the reward.
    ASSERT_TRUE(h.FramesUntil([&] { return network->showing() == nullptr; }, 3));
    h.Frame();
    EXPECT_EQ(log.events, (std::vector<std::string>{"opening", "reward", "closed"}));
    Config::Clear();
}

TEST_F(DesktopNetwork, BannerIsVisibleOnceLoadedUnlessHidden) {
    InitNow();
    auto banner = network->CreateBannerView("unit/banner", AdSize::Banner(), AdPosition::Top);
    int loaded = 0;
    banner->OnAdLoaded.Subscribe([&] { ++loaded; });
    banner->Hide();  // hidden before it has loaded: stays hidden
    banner->LoadAd(AdRequest::Empty());
    ASSERT_TRUE(h.FramesUntil([&] { return banner->IsLoaded(); }, 60));
    EXPECT_EQ(loaded, 1);
    EXPECT_FALSE(banner->IsVisible());
    EXPECT_EQ(network->visibleBanner(), nullptr);
    EXPECT_TRUE(presenter->calls.empty());

    // From here on no frame runs, so the four presenter calls checked at the end must be made
    // inside Show, Hide and Destroy themselves.
    banner->Show();
    EXPECT_TRUE(banner->IsVisible());
    EXPECT_EQ(network->visibleBanner(), banner.get());
    banner->Hide();
    banner->Show();
    // Destroying a visible banner also tells the presenter, which would otherwise keep a pointer
    // to a banner that is gone.
    banner->Destroy();
    EXPECT_EQ(network->visibleBanner(), nullptr);
    EXPECT_EQ(presenter->calls,
              (std::vector<std::string>{"banner on", "banner off", "banner on", "banner off"}));
}

TEST_F(DesktopNetwork, DroppedUnitsRaiseNothing) {
    InitNow();
    int events = 0;
    {
        auto ad = network->CreateRewardedAd("unit/rewarded");
        ad->OnAdLoaded.Subscribe([&] { ++events; });
        ad->LoadAd(AdRequest::Empty());
    }  // the last reference goes while it loads
    auto destroyed = network->CreateRewardedAd("unit/rewarded");
    destroyed->OnAdLoaded.Subscribe([&] { ++events; });
    destroyed->LoadAd(AdRequest::Empty());
    destroyed->Destroy();
    // Longer than a load takes, so both loads would have reported by now if dropping or destroying
    // the unit had not silenced them.
    h.Seconds(1);
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(destroyed->IsLoaded());
}

}  // namespace
