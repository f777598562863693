// AdsManager over the scriptable fake SDK (the manager's rules), and once over
// the desktop network on engine frames of real time (the whole road the game
// over panel and the lobby take).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "online/ads/ads_manager.h"
#include "platform/ads/desktop_ad_network.h"
#include "platform/ads/fake_ad_network.h"
#include "platform/base/config.h"
#include "platform/core/test_harness.h"

using namespace platform;
using namespace platform::ads;
using Mewlark::AdsManager;

namespace {

// Collects the results a callback receives.
struct Results {
    // Each answer is appended, so comparing the whole list with {true} or {false} checks the value
    // and also that the callback ran exactly once. An empty list means no answer has arrived.
    std::vector<bool> got;
    std::function<void(bool)> cb() {
        // The lambda keeps a pointer to this object, so a Results must stay in place, neither
        // moved nor destroyed, while a show can still answer it.
        return [this](bool ok) { got.push_back(ok); };
    }
};

// The test and the manager share one fake network: the test scripts outcomes and reads counters on
// the same object the manager calls. SDK events reach the manager as the harness runs frames, so
// most checks follow a call to h.Frame or h.Frames.
class AdsManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Config::Clear();
        fake = std::make_shared<FakeAdNetwork>();
        AdsManager::SetNetwork(fake);
    }
    void TearDown() override { Config::Clear(); }
    // Init, SDK up, every unit loaded.
    void Ready() {
        // Two frames are enough with the fake's default load mode: initialisation and the loads
        // both finish in them. A failed ASSERT leaves only this helper, and the calling test body
        // carries on.
        AdsManager::Init();
        h.Frames(2);
        ASSERT_TRUE(AdsManager::IsRewardAdLoaded());
    }

    TestHarness h;
    std::shared_ptr<FakeAdNetwork> fake;
};

TEST_F(AdsManagerTest, RewardedShownBeforeTheSdkIsReadyAnswersFalseAtOnce) {
    struct Case {
        const char* name;
        bool callInit;
        bool completeInit;
    };
    const Case cases[] = {
        {"first use of the manager", false, false},
        {"initialisation under way", true, false},
        {"initialised, first load under way", true, true},
    };
    for (const Case& c : cases) {
        // A new network for each case makes the manager start over. Without it the second case
        // would inherit the initialisation done in the first, and the count of init calls would
        // mean nothing.
        fake = std::make_shared<FakeAdNetwork>();
        fake->holdInit = true;
        fake->loadMode = FakeLoadMode::Hold;
        AdsManager::SetNetwork(fake);
        if (c.callInit) AdsManager::Init();
        if (c.completeInit) {
            fake->CompleteInit();
            // Completion is handled on a frame. The rewarded unit then exists but its load is
            // held, which is the state the third case needs.
            h.Frame();
            ASSERT_EQ(fake->rewardeds.size(), 1u) << c.name;
        }
        Results r;
        AdsManager::ShowRewardedAd(r.cb());
        EXPECT_EQ(r.got, std::vector<bool>{false}) << c.name;  // at once, before any frame
        EXPECT_FALSE(AdsManager::IsRewardAdLoaded()) << c.name;
        // True even in the cases where the SDK has not finished, so IsInit means that
        // initialisation was started, not that ads can be used.
        EXPECT_TRUE(AdsManager::IsInit()) << c.name;
        // Extra frames would reveal a second, late answer, or a show that was queued instead of
        // refused.
        h.Frames(3);
        EXPECT_EQ(r.got, std::vector<bool>{false}) << c.name;
        // The first case never calls Init itself, so its single call comes from using the manager.
        EXPECT_EQ(fake->initCalls, 1) << c.name;
        for (auto& ad : fake->rewardeds) EXPECT_EQ(ad->state.shows, 0) << c.name;
    }
}

TEST_F(AdsManagerTest, InitialisesOnceAndLoadsOnlyAfterTheSdkIsUp) {
    // With initialisation held, the repeated Init, the query and the show below must add up to one
    // init call and create no unit.
    fake->holdInit = true;
    AdsManager::Init();
    AdsManager::Init();
    AdsManager::IsRewardAdLoaded();
    Results interstitial;
    AdsManager::ShowInterstitialAd(interstitial.cb());  // would start a load: not yet
    EXPECT_EQ(interstitial.got, std::vector<bool>{false});
    h.Frames(3);
    EXPECT_EQ(fake->initCalls, 1);
    EXPECT_TRUE(fake->rewardeds.empty());
    EXPECT_TRUE(fake->interstitials.empty());
    EXPECT_TRUE(fake->banners.empty());

    // Releasing the SDK creates one unit of each kind. The refused interstitial show above leaves
    // no extra unit behind.
    fake->CompleteInit();
    h.Frames(2);
    ASSERT_EQ(fake->rewardeds.size(), 1u);
    ASSERT_EQ(fake->interstitials.size(), 1u);
    ASSERT_EQ(fake->banners.size(), 1u);
    EXPECT_EQ(fake->rewardeds[0]->state.loadRequests, 1);
    EXPECT_TRUE(AdsManager::IsRewardAdLoaded());
}

TEST_F(AdsManagerTest, UnitIdentifiersComeFromTheSettings) {
    // The fixture has already installed the network, so this passes only if identifiers are read
    // later, when the units are created.
    Config::Set("ads.unit.interstitial", "ca-app/int-1");
    Config::Set("ads.unit.rewarded", "ca-app/rew-2");
    Config::Set("ads.unit.banner", "ca-app/ban-3");
    Ready();
    EXPECT_EQ(fake->lastInterstitial()->adUnitId(), "ca-app/int-1");
    EXPECT_EQ(fake->lastRewarded()->adUnitId(), "ca-app/rew-2");
    EXPECT_EQ(fake->banners[0]->adUnitId(), "ca-app/ban-3");
    EXPECT_EQ(fake->banners[0]->size(), AdSize::Banner());
    EXPECT_EQ(fake->banners[0]->position(), AdPosition::Top);
}

TEST_F(AdsManagerTest, RewardIsPaidOnceEvenWhenReportedTwice) {
    Ready();
    // The SDK reports the reward twice for one show. The waiting callback must be gone after the
    // first report, otherwise the list would hold two entries.
    fake->ScriptShow(FakeShowOutcome::RewardTwice);
    Results r;
    AdsManager::ShowRewardedAd(r.cb());
    EXPECT_TRUE(r.got.empty());  // the answer comes from the SDK's events
    h.Frames(3);
    EXPECT_EQ(r.got, std::vector<bool>{true});
    EXPECT_FALSE(AdsManager::HasPendingRewardCallback());
}

TEST_F(AdsManagerTest, ClosedEarlyPaysNothingAndTheNextShowReplacesTheWaitingCallback) {
    Ready();
    fake->ScriptShow(FakeShowOutcome::ClosedEarly);
    Results early;
    AdsManager::ShowRewardedAd(early.cb());
    h.Frames(3);
    // Closing early sends no answer at all, not even false, and the callback stays pending. A
    // caller cannot use the callback to learn that the ad was closed.
    EXPECT_TRUE(early.got.empty());
    EXPECT_TRUE(AdsManager::HasPendingRewardCallback());

    // The next showing pays its own callback, never the earlier one.
    ASSERT_TRUE(AdsManager::IsRewardAdLoaded());
    Results next;
    // The scripted outcome served the first show only. This one runs with the fake's default,
    // which pays the reward.
    AdsManager::ShowRewardedAd(next.cb());
    h.Frames(3);
    EXPECT_TRUE(early.got.empty());
    EXPECT_EQ(next.got, std::vector<bool>{true});
}

TEST_F(AdsManagerTest, NotLoadedThenLoadedAndReloadedAfterEveryClose) {
    fake->loadMode = FakeLoadMode::Hold;
    AdsManager::Init();
    h.Frames(2);
    ASSERT_EQ(fake->rewardeds.size(), 1u);
    EXPECT_FALSE(AdsManager::IsRewardAdLoaded());
    fake->rewardeds[0]->FinishLoad(true);
    h.Frame();
    EXPECT_TRUE(AdsManager::IsRewardAdLoaded());

    fake->ScriptShow(FakeShowOutcome::Hold);
    Results r;
    AdsManager::ShowRewardedAd(r.cb());
    h.Frame();
    EXPECT_FALSE(AdsManager::IsRewardAdLoaded());  // on screen
    Results during;
    // Refused at once because an ad is on screen. The refusal must not replace the waiting
    // callback: r still gets its true after the close below.
    AdsManager::ShowRewardedAd(during.cb());
    EXPECT_EQ(during.got, std::vector<bool>{false});

    fake->rewardeds[0]->EarnReward();
    fake->rewardeds[0]->CloseAd();
    h.Frame();
    EXPECT_EQ(r.got, std::vector<bool>{true});
    ASSERT_EQ(fake->rewardeds.size(), 2u);  // a new one for the next request
    EXPECT_FALSE(AdsManager::IsRewardAdLoaded());
    fake->rewardeds[1]->FinishLoad(true);
    h.Frame();
    EXPECT_TRUE(AdsManager::IsRewardAdLoaded());
}

TEST_F(AdsManagerTest, RewardedThatFailsToShowAnswersFalseAndLoadsAFreshOne) {
    Ready();
    // Unlike an early close, a failed show does answer: false is delivered and the pending
    // callback is cleared.
    fake->ScriptShow(FakeShowOutcome::FailedToShow);
    Results r;
    AdsManager::ShowRewardedAd(r.cb());
    h.Frames(3);
    EXPECT_EQ(r.got, std::vector<bool>{false});
    EXPECT_FALSE(AdsManager::HasPendingRewardCallback());
    // One unit from Ready and one created after the failure, already loaded within the three
    // frames.
    EXPECT_EQ(fake->rewardeds.size(), 2u);
    EXPECT_TRUE(AdsManager::IsRewardAdLoaded());
}

TEST_F(AdsManagerTest, FailedRewardedLoadIsTriedAgainLater) {
    fake->loadMode = FakeLoadMode::Fail;
    AdsManager::Init();
    h.Frames(2);
    ASSERT_EQ(fake->rewardeds.size(), 1u);
    EXPECT_FALSE(AdsManager::IsRewardAdLoaded());
    // The retry falls between the two waits: still one unit after 29 seconds, a second one after a
    // further 1.5. Success is switched on between them so that the second try loads.
    h.Seconds(29);
    EXPECT_EQ(fake->rewardeds.size(), 1u);
    fake->loadMode = FakeLoadMode::Succeed;
    h.Seconds(1.5);
    EXPECT_EQ(fake->rewardeds.size(), 2u);
    EXPECT_TRUE(AdsManager::IsRewardAdLoaded());
    h.Seconds(60);  // loaded: no more tries
    EXPECT_EQ(fake->rewardeds.size(), 2u);
}

TEST_F(AdsManagerTest, InterstitialReportsItsCloseAndReloadsOnlyWhenAShowFindsNone) {
    Ready();
    fake->ScriptShow(FakeShowOutcome::Hold);
    Results shown;
    AdsManager::ShowInterstitialAd(shown.cb());
    h.Frame();
    EXPECT_TRUE(shown.got.empty());
    // An interstitial answers true when it closes, so nothing is expected while it is held on
    // screen.
    fake->lastInterstitial()->CloseAd();
    h.Frame();
    EXPECT_EQ(shown.got, std::vector<bool>{true});
    EXPECT_EQ(fake->interstitials.size(), 1u);  // no reload after a close

    Results none;
    // With no interstitial loaded the show answers false and starts a load. That load serves a
    // later show, not this one.
    AdsManager::ShowInterstitialAd(none.cb());
    EXPECT_EQ(none.got, std::vector<bool>{false});
    ASSERT_EQ(fake->interstitials.size(), 2u);
    EXPECT_EQ(fake->interstitials[1]->state.loadRequests, 1);
    h.Frame();

    fake->ScriptShow(FakeShowOutcome::FailedToShow);
    Results failed;
    AdsManager::ShowInterstitialAd(failed.cb());
    h.Frames(2);
    EXPECT_EQ(failed.got, std::vector<bool>{false});
}

TEST_F(AdsManagerTest, BannerIsCreatedOnceAndShownOnlyWhenAskedFor) {
    fake->loadMode = FakeLoadMode::Hold;
    AdsManager::Init();
    h.Frames(2);
    // Init has already led to a banner, so this call must not create a second one.
    AdsManager::LoadBanner();
    ASSERT_EQ(fake->banners.size(), 1u);
    auto banner = fake->banners[0];
    EXPECT_FALSE(AdsManager::IsBannerShow());

    banner->FinishLoad(true);
    h.Frame();
    EXPECT_TRUE(banner->IsLoaded());
    EXPECT_FALSE(banner->IsVisible());  // hidden on load: not asked for

    AdsManager::SetBannerShow(true);
    EXPECT_TRUE(banner->IsVisible());
    AdsManager::SetBannerShow(false);
    EXPECT_FALSE(banner->IsVisible());

    // Asked for before it loads: shown on load.
    fake = std::make_shared<FakeAdNetwork>();
    fake->loadMode = FakeLoadMode::Hold;
    AdsManager::SetNetwork(fake);
    // No Init here: asking for the banner is enough to start the manager on the new network.
    AdsManager::SetBannerShow(true);
    h.Frames(2);
    ASSERT_EQ(fake->banners.size(), 1u);
    // Forced to hidden first, so a visible banner at the end can only come from the handling of
    // the load.
    fake->banners[0]->hidden = true;
    fake->banners[0]->FinishLoad(true);
    h.Frame();
    EXPECT_TRUE(fake->banners[0]->IsVisible());
}

TEST_F(AdsManagerTest, EventsFromBeforeAnEngineResetAreDropped) {
    Ready();
    fake->ScriptShow(FakeShowOutcome::Hold);
    Results r;
    AdsManager::ShowRewardedAd(r.cb());
    h.Frame();
    // The test keeps its own reference so the old unit can still raise events after the manager
    // has moved to another network.
    auto shown = fake->lastRewarded();
    Engine::Get().Reset();  // between test cases
    auto fresh = std::make_shared<FakeAdNetwork>();
    AdsManager::SetNetwork(fresh);
    shown->EarnReward();
    shown->CloseAd();
    h.Frames(2);
    EXPECT_TRUE(r.got.empty());
    // The old unit's close did not start the fresh manager.
    EXPECT_FALSE(AdsManager::IsInit());
    EXPECT_EQ(fresh->initCalls, 0);
    EXPECT_TRUE(fresh->rewardeds.empty());
}

// ---- over the desktop network ----

TEST(AdsManagerDesktop, RewardedRoundTripOnRealTime) {
    TestHarness h;
    Config::Clear();
    AdsManager::SetNetwork(DesktopAdNetwork::Create(DesktopAdOptions{}));
    // The cast is valid because a DesktopAdNetwork was installed on the line before. The pointer
    // does not own it.
    auto* desktop = static_cast<DesktopAdNetwork*>(&AdsManager::Network());

    AdsManager::Init();
    h.Seconds(0.4);
    EXPECT_FALSE(AdsManager::IsRewardAdLoaded());  // initialised, still loading
    ASSERT_TRUE(h.FramesUntil([] { return AdsManager::IsRewardAdLoaded(); }, 120));

    Results r;
    AdsManager::ShowRewardedAd(r.cb());
    h.Seconds(3);
    ASSERT_NE(desktop->showing(), nullptr);
    EXPECT_FALSE(desktop->showing()->closeOffered());
    // 3 + 2.1 seconds puts the ad at about 5.1 seconds on screen: the close is not offered at 3
    // and is offered by now. The reward is still unpaid, because the answer comes after the close.
    h.Seconds(2.1);
    ASSERT_TRUE(desktop->showing()->closeOffered());
    EXPECT_TRUE(r.got.empty());
    desktop->Close();
    h.Frame();
    EXPECT_EQ(r.got, std::vector<bool>{true});

    // The next one is not ready at once, then is.
    EXPECT_FALSE(AdsManager::IsRewardAdLoaded());
    ASSERT_TRUE(h.FramesUntil([] { return AdsManager::IsRewardAdLoaded(); }, 120));

    // Closed early: nothing is paid.
    Results early;
    AdsManager::ShowRewardedAd(early.cb());
    h.Seconds(1);
    // Close works before it is offered, here after about one second. Nothing is paid, yet the next
    // ad must still load.
    desktop->Close();
    h.Seconds(1);
    EXPECT_TRUE(early.got.empty());
    ASSERT_TRUE(h.FramesUntil([] { return AdsManager::IsRewardAdLoaded(); }, 120));
}

}  // namespace
