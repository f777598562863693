// The game-over panel and the new-record panel in the real game scene: the two
// continue offers and what each costs, declining, restarting, leaving, the
// analytics events, and the new record's count-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/graphic.h"
#include "runui/game_over_ui.h"
#include "runui/new_record_ui.h"
#include "tests/runui/run_hud_fixture.h"

using namespace platform;
using namespace Mewlark;
using Mewlark::Testing::HudRun;
using platform::ads::FakeShowOutcome;

namespace {

// Everything the panel reports to analytics.
struct Reports {
    // Kept in the order raised, so a test can compare a whole sequence and notice a missing,
    // repeated or misplaced message.
    std::vector<std::string> messages;
    std::vector<int> restartCounts;
    int continues = 0;
    // The handlers capture this, so a Reports must stay where it was built. The subscriptions come
    // after the data they write to, and so are destroyed before it.
    EventSubscription a{GameOverUI::onGameOverMessage, [this](const std::string& m) { messages.push_back(m); }};
    EventSubscription b{GameOverUI::onGameOverRestartCount, [this](int n) { restartCounts.push_back(n); }};
    EventSubscription c{GameManager_InGame::onContinueGame, [this] { ++continues; }};
};

// Runs without beating the record, so a game over opens the panel at once.
struct OverRun : HudRun {
    void Prepare() override { services->maxMoveRecord = 100000; }
    GameOverUI* panel() const { return hud->gameOverUI; }
    // Changes only the fake advertisement's flag. The tests set it before the panel is opened,
    // which is when the offers are worked out.
    void SetAdLoaded(bool on) {
        ASSERT_NE(ads->lastRewarded(), nullptr);
        ads->lastRewarded()->state.loaded = on;
    }
    // Needs a run in progress, so after a continue or restart WaitRunning comes first. A failed
    // ASSERT here leaves only this helper, not the calling test.
    void EndRun() {
        gm->GameOver();
        h.Frame();
        ASSERT_TRUE(Shown(panel()->gameObject()));
    }
    // Back in the run after a continue's countdown.
    void WaitRunning() { ASSERT_TRUE(h.FramesUntil([&] { return gm->isGameStart; }, 600)); }
};

TEST_F(OverRun, OffersFollowTheFishBalanceAndTheLoadedAdvertisement) {
    struct Case {
        int fish;
        bool ad;
        bool fishOffered, adOffered;
    };
    // The price is 2000 fish: exactly that much is enough and 1999 is one short. The two offers
    // are independent, so 1999 fish with a loaded advertisement still leaves one way to continue.
    const Case cases[] = {
        {2000, false, true, false},
        {1999, false, false, false},
        {1999, true, false, true},
        {4000, true, true, true},
    };
    EndRun();
    GameOverUI* p = panel();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fish << " fish, ad " << c.ad);
        services->fish = c.fish;
        SetAdLoaded(c.ad);
        // Opening the panel again makes it judge the offers anew, so one game over serves all four
        // cases.
        hud->OpenGameOverUI();
        EXPECT_EQ(p->continueWithFishBtn->interactable, c.fishOffered);
        EXPECT_EQ(p->continueWithAdBtn->interactable, c.adOffered);
        // No material means normal drawing; a refused offer gets the gray tint, and reopening must
        // also take that tint off again.
        EXPECT_EQ(p->continueBtn_Fish->material, c.fishOffered ? nullptr : p->grayTint);
        EXPECT_EQ(p->continueBtn_Ad->material, c.adOffered ? nullptr : p->grayTint);
        EXPECT_EQ(p->continueText_Fish->color, c.fishOffered ? p->fishEnableColor : p->disableColor);
        EXPECT_EQ(p->continueText_Ad->color, c.adOffered ? p->adEnableColor : p->disableColor);
        // One offer is enough for the continue side; the other side shows only when both are
        // refused.
        bool any = c.fishOffered || c.adOffered;
        EXPECT_EQ(Shown(p->continueUI), any);
        EXPECT_EQ(Shown(p->nonContinueUI), !any);
    }
}

TEST_F(OverRun, ExactlyTwoThousandFishBuyOneContinueThatStaysUsedAtTheNextGameOver) {
    Reports r;
    services->fish = 2000;
    EndRun();
    ASSERT_TRUE(panel()->continueWithFishBtn->Press());
    EXPECT_EQ(services->fish, 0);
    EXPECT_EQ(r.messages, std::vector<std::string>{"CONTINUE_FISH"});
    EXPECT_EQ(r.continues, 1);
    EXPECT_FALSE(Shown(panel()->gameObject()));
    EXPECT_TRUE(Shown(hud->gamePlayUI));
    EXPECT_EQ(hud->readyText->text, "Ready");
    WaitRunning();

    // The balance would pay for two more continues, so a refusal now can only come from the offer
    // having been used.
    services->fish = 4000;
    SetAdLoaded(true);
    EndRun();
    EXPECT_FALSE(panel()->continueWithFishBtn->interactable);
    EXPECT_FALSE(panel()->continueWithFishBtn->Press());
    EXPECT_TRUE(panel()->continueWithAdBtn->interactable);
    EXPECT_TRUE(Shown(panel()->continueUI));
    EXPECT_EQ(services->fish, 4000);
    // A call that bypasses the button cannot buy a second fish continue either.
    panel()->OnContinueClicked(true);
    EXPECT_EQ(services->fish, 4000);
    EXPECT_EQ(r.continues, 1);
}

TEST_F(OverRun, AdContinuePaysOnceEvenWhenTheRewardIsReportedTwice) {
    Reports r;
    services->fish = 0;
    EndRun();
    ads->ScriptShow(FakeShowOutcome::RewardTwice);
    ASSERT_TRUE(panel()->continueWithAdBtn->Press());
    // The button locks on the press itself, before any outcome is known, so a second tap cannot
    // start another show.
    EXPECT_FALSE(panel()->continueWithAdBtn->interactable);
    h.Frame();  // the SDK's events
    EXPECT_EQ(r.messages, std::vector<std::string>{"CONTINUE_AD"});
    EXPECT_EQ(r.continues, 0);  // the continue waits two frames
    h.Frames(2);
    EXPECT_EQ(r.continues, 1);
    // These extra frames give a second reward time to do harm; a continue queued twice would show
    // up in the count.
    h.Frames(20);
    EXPECT_EQ(r.continues, 1);
    EXPECT_EQ(r.messages.size(), 1u);
    WaitRunning();
    // Used: at the next game over the ad is not offered again, even loaded.
    h.Frames(5);
    SetAdLoaded(true);
    EndRun();
    EXPECT_FALSE(panel()->continueWithAdBtn->interactable);
    // The balance was set to 0 at the start, so with the advertisement used up neither offer is
    // left.
    EXPECT_TRUE(Shown(panel()->nonContinueUI));
}

TEST_F(OverRun, AdThatCannotBeShownGivesTheButtonBackWithTheNotReadyMessage) {
    Reports r;
    EndRun();
    ads->ScriptShow(FakeShowOutcome::FailedToShow);
    ASSERT_TRUE(panel()->continueWithAdBtn->Press());
    h.Frame();
    EXPECT_TRUE(panel()->continueWithAdBtn->interactable);
    // Exactly one popup may open for one failed show.
    auto open = Popups();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->text->text, "광고가 준비되지 않았습니다.");
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.continues, 0);
}

TEST_F(OverRun, AdClosedEarlyContinuesNothingAndLeavesTheFishOffer) {
    Reports r;
    services->fish = 2500;
    EndRun();
    ads->ScriptShow(FakeShowOutcome::ClosedEarly);
    ASSERT_TRUE(panel()->continueWithAdBtn->Press());
    h.Frames(5);
    EXPECT_EQ(r.continues, 0);
    EXPECT_TRUE(r.messages.empty());
    // Closing early is the player's choice, not a failure, so unlike a failed show it opens no
    // message.
    EXPECT_TRUE(Popups().empty());
    EXPECT_TRUE(Shown(panel()->gameObject()));
    EXPECT_TRUE(panel()->continueWithFishBtn->Press());
    // 2500 less the price of 2000: the abandoned advertisement has neither used up the fish offer
    // nor changed its price.
    EXPECT_EQ(services->fish, 500);
}

struct NotReadyRun : OverRun {
    void Prepare() override {
        // The base keeps the record out of reach; without it a game over could open the new-record
        // panel first.
        OverRun::Prepare();
        ads->holdInit = true;  // the SDK is still starting
    }
};

TEST_F(NotReadyRun, BeforeTheSdkIsReadyTheAdIsNotOfferedAndAClickDoesNothing) {
    Reports r;
    services->fish = 0;
    EndRun();
    EXPECT_FALSE(panel()->continueWithAdBtn->interactable);
    EXPECT_TRUE(Shown(panel()->nonContinueUI));
    // False picks the advertisement and true the fish. Calling the handler directly gets past the
    // disabled button, so the handler's own check is what is tested.
    panel()->OnContinueClicked(false);
    h.Frames(3);
    EXPECT_EQ(r.continues, 0);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_TRUE(Popups().empty());
    // Asked for anyway, the advertisement answers false at once.
    std::vector<bool> answers;
    // No frame passes before the answer is compared, so the callback must run inside this call.
    AdsManager::ShowRewardedAd([&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(OverRun, DecliningShowsRestartAndLobby) {
    // Above the price of 2000, so the panel opens on its continue side and there is something to
    // decline.
    services->fish = 3000;
    EndRun();
    ASSERT_TRUE(Shown(panel()->continueUI));
    panel()->OnNoContinueClicked();
    EXPECT_FALSE(Shown(panel()->continueUI));
    EXPECT_TRUE(Shown(panel()->nonContinueUI));
}

TEST_F(OverRun, RestartTwiceThenLobbyReportsEachChoiceAndTheRestartCount) {
    Reports r;
    services->fish = 2000;
    EndRun();
    ASSERT_TRUE(panel()->continueWithFishBtn->Press());  // uses the fish offer
    WaitRunning();
    EndRun();
    // The panel stays until the loading cover is up, then the run restarts.
    std::function<void()> coverUp;
    // Holds the completion callback instead of running it, so the test decides when the cover is
    // up.
    services->loadingTurnTo = [&](float, std::function<void()> done) { coverUp = std::move(done); };
    panel()->OnRestartClicked();
    panel()->OnRestartClicked();  // a second tap while the cover comes changes nothing
    h.Frames(10);
    EXPECT_TRUE(Shown(panel()->gameObject()));
    ASSERT_TRUE(coverUp);
    // Cleared before the callback runs, so the later restart goes ahead without the test having to
    // finish a cover.
    services->loadingTurnTo = nullptr;
    coverUp();
    EXPECT_FALSE(Shown(panel()->gameObject()));
    WaitRunning();
    // A restart gives both offers back.
    services->fish = 2000;
    EndRun();
    EXPECT_TRUE(panel()->continueWithFishBtn->interactable);
    panel()->OnRestartClicked();
    WaitRunning();
    EndRun();
    panel()->OnGotoMainClicked();
    EXPECT_FALSE(Shown(panel()->gameObject()));
    // Three restart clicks give two RESTART messages, because the second tap during the cover is
    // dropped.
    EXPECT_EQ(r.messages, (std::vector<std::string>{"CONTINUE_FISH", "RESTART", "RESTART", "GOTO_MAIN"}));
    // The count is reported once, on leaving for the lobby, as the total of 2 and not as 1 and
    // then 2.
    EXPECT_EQ(r.restartCounts, std::vector<int>{2});
}

TEST_F(OverRun, NewRecordCountsUpForOneSecondBeforeItsCloseButtonShows) {
    NewRecordUI* nr = hud->newRecordUI;
    int closed = 0;
    // Opened directly, without a game over, so the distance and the close callback are the test's
    // own.
    nr->Open(1234, [&] { ++closed; });
    EXPECT_TRUE(Shown(nr->gameObject()));
    EXPECT_FALSE(Shown(nr->closeBtn));
    EXPECT_EQ(nr->scoreText->text, "");
    h.Seconds(0.5);
    EXPECT_FALSE(Shown(nr->closeBtn));
    // Halfway through, the text must already show something but not yet the final figure.
    const std::string mid = nr->scoreText->text;
    EXPECT_NE(mid, "");
    EXPECT_NE(mid, "1,234m");
    // Together with the first half second this makes 1.05 s, just past the end of the count-up.
    h.Seconds(0.55);
    EXPECT_EQ(nr->scoreText->text, "1,234m");
    EXPECT_TRUE(Shown(nr->closeBtn));
    nr->Close();
    // The second call must do nothing: the callback opens what comes next, and running it twice
    // would open that twice.
    nr->Close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(Shown(nr->gameObject()));
}

struct BeatenRecordRun : HudRun {
    // Low enough for the 35.7 m run below to beat.
    void Prepare() override { services->maxMoveRecord = 20; }
};

TEST_F(BeatenRecordRun, GameOverPastTheRecordShowsTheNewRecordFirstThenThePanel) {
    HoldCat();
    RunTo(35.7f);
    ASSERT_TRUE(Shown(hud->newRecordObj));
    gm->GameOver();
    NewRecordUI* nr = hud->newRecordUI;
    EXPECT_TRUE(Shown(nr->gameObject()));
    EXPECT_FALSE(Shown(hud->gameOverUI->gameObject()));
    ASSERT_TRUE(h.FramesUntil([&] { return Shown(nr->closeBtn); }, 600));
    // The shown distance drops the fraction, as rounding would give 36m, while the stored record
    // keeps the full 35.7.
    EXPECT_EQ(nr->scoreText->text, "35m");
    auto* close = nr->closeBtn->GetComponent<ui::Button>();
    ASSERT_TRUE(close->Press());
    EXPECT_FALSE(Shown(nr->gameObject()));
    // The game-over panel waits for the new-record panel to be closed; the button press is what
    // brings it up.
    EXPECT_TRUE(Shown(hud->gameOverUI->gameObject()));
    EXPECT_FLOAT_EQ(services->maxMoveRecord, 35.7f);
}

}  // namespace
