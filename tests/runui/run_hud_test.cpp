// The run HUD in the real game scene: meter and record marker, the fish icon
// showers, the countdown, the skill banner and timer, pause and its resume
// countdown, the back key, focus loss, and the steering controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/ads/desktop_ad_network.h"
#include "platform/core/app.h"
#include "platform/core/engine.h"
#include "platform/core/prefs.h"
#include "platform/ui/canvas.h"
#include "playerdata/player_settings.h"
#include "run/skill_type.h"
#include "runui/game_over_ui.h"
#include "runui/pause_ui.h"
#include "runui/run_controls.h"
#include "runui/skill_show_ui.h"
#include "runui/skill_timer_ui.h"
#include "tests/runui/run_hud_fixture.h"

using namespace platform;
using namespace Mewlark;
using Mewlark::Testing::HudRun;
using GlobalData::SkillType;
namespace ui = platform::ui;

namespace {

// The point lies at the middle of the component's world rectangle, which the tests pass to the
// event system as a pointer position. The rectangle is only as current as the last layout, so
// tests that press buttons or the stick call ForceUpdateCanvases before asking for it.
Vector2 ScreenPoint(const Component* c) {
    Rect r = ui::RectTransform::Of(c->gameObject())->worldRect();
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

// RunTo places the cat at twice the metres along z, so the 523.9 case stands at z = 1047.8 and
// must read 523m. Fractions are cut off, not rounded: 999.99 gives 999m, and the separator first
// appears at 1,000m.
TEST_F(HudRun, MeterShowsWholeMetresWithSeparatorsAndIsWrittenOnlyWhenTheWholeNumberChanges) {
    HoldCat();
    struct Case {
        float metres;
        const char* text;
    };
    for (Case c : {Case{523.9f, "523m"}, Case{999.99f, "999m"}, Case{1000.f, "1,000m"}, Case{12345.6f, "12,345m"}}) {
        RunTo(c.metres);
        EXPECT_EQ(hud->meterText->text, c.text) << c.metres;
    }
    RunTo(523.9f);
    // A marker text shows whether the HUD wrote the label at all. Comparing with "523m" could not
    // tell a skipped write from a repeated one, since both leave the same words.
    hud->meterText->text = "untouched";
    RunTo(523.2f);  // still 523 whole metres
    EXPECT_EQ(hud->meterText->text, "untouched");
    RunTo(524.05f);
    EXPECT_EQ(hud->meterText->text, "524m");
}

// Prepare runs after the services are installed but before the scene loads. Changing the installed
// object is therefore enough for the HUD to find the record when it is built.
struct RecordRun : HudRun {
    void Prepare() override { services->maxMoveRecord = 250.5f; }
};

// The label cuts the record to 250m while the comparison uses the full 250.5. At 250.5 the run
// only equals the record and the marker stays hidden; at 250.6 it appears. A comparison with the
// displayed 250 would already fail at the 250.5 case.
TEST_F(RecordRun, NewRecordMarkerReplacesTheBestDistanceOnlyPastTheExactRecord) {
    HoldCat();
    EXPECT_EQ(hud->bestScoreText->text, "250m");
    struct Case {
        float metres;
        bool newRecord;
    };
    // Once shown the marker stays for the rest of the run.
    for (Case c : {Case{250.f, false}, Case{250.5f, false}, Case{250.6f, true}, Case{100.f, true}}) {
        RunTo(c.metres);
        EXPECT_EQ(Shown(hud->newRecordObj), c.newRecord) << c.metres;
        EXPECT_EQ(Shown(hud->bestScoreObj), !c.newRecord) << c.metres;
    }
}

// What the icon layer holds each frame.
struct Flying {
    int normal = 0, gold = 0;
};
// Counts the icons now active in the pool, split by kind. Icons that have landed are not included;
// callers add the HUD's counters to get the number thrown so far.
Flying CountFlying(MainGameUI* hud) {
    Flying f;
    for (GameObject* g : hud->fishAniPool.activeList())
        (g->GetComponent<FishUIObj>()->isGold() ? f.gold : f.normal)++;
    return f;
}

TEST_F(HudRun, FishBoxShowsItsBadgesAndThrowsEveryIconApartAndCountsEachLanding) {
    HoldCat();
    // Icons leave about 10 ms apart, so a 2 ms frame gives around five frames per throw. With a
    // frame longer than the interval, several icons could leave in one frame and their spacing
    // could not be measured.
    const double step = 0.002;
    Engine::Get().SetHeadlessStep(step);
    Vector3 fishEnd = hud->endFishIconPosition->position();
    Vector3 start = hud->plusFishPosition->position();

    hud->AddPlusFish(25, 3);
    EXPECT_TRUE(Shown(hud->plusFishObj));
    EXPECT_EQ(hud->plusFishText->text, "+25");
    EXPECT_TRUE(Shown(hud->plusGoldFishObj));
    EXPECT_EQ(hud->plusGoldFishText->text, "+3");

    int thrownNormal = 0, thrownGold = 0;
    std::vector<double> normalThrowTimes;
    // The clock is read before the first frame, and the loop counts before it steps. An icon
    // thrown inside AddPlusFish itself is therefore recorded at time 0.
    double t0 = Time::time;
    for (int frame = 0; frame < 600; ++frame) {
        Flying f = CountFlying(hud);
        // Every icon that left is either in the air or counted.
        int nowThrownNormal = f.normal + hud->nowFishCount;
        int nowThrownGold = f.gold + hud->nowGoldFishCount;
        // Landing moves an icon from the air to the counter, so the sum must not fall. A drop
        // would mean that an icon vanished without being counted, or was counted later than it
        // left the pool.
        ASSERT_GE(nowThrownNormal, thrownNormal);
        // One entry is stored per icon, not per frame. If the sum goes from 4 to 6 in one frame,
        // two equal times are stored and the gap check below fails on the zero between them.
        for (int i = thrownNormal; i < nowThrownNormal; ++i) normalThrowTimes.push_back(Time::time - t0);
        thrownNormal = nowThrownNormal;
        thrownGold = std::max(thrownGold, nowThrownGold);
        // Normal icons fly inside the box spanned by their start and end.
        for (GameObject* g : hud->fishAniPool.activeList()) {
            // Gold icons are left out because the box is built from the start and end points of
            // the normal ones.
            if (g->GetComponent<FishUIObj>()->isGold()) continue;
            Vector3 p = g->transform()->position();
            EXPECT_GE(p.x, std::min(start.x, fishEnd.x) - 1);
            EXPECT_LE(p.x, std::max(start.x, fishEnd.x) + 1);
            EXPECT_GE(p.y, std::min(start.y, fishEnd.y) - 1);
            EXPECT_LE(p.y, std::max(start.y, fishEnd.y) + 1);
        }
        h.Frame();
    }
    EXPECT_EQ(thrownNormal, 25);
    EXPECT_EQ(thrownGold, 3);
    EXPECT_EQ(hud->nowFishCount, 25);
    EXPECT_EQ(hud->nowGoldFishCount, 3);
    EXPECT_EQ(hud->fishCountText->text, "25");
    EXPECT_EQ(hud->goldFishCountText->text, "3");
    EXPECT_EQ(hud->flyingIcons(), 0);
    ASSERT_EQ(normalThrowTimes.size(), 25u);
    for (size_t i = 1; i < normalThrowTimes.size(); ++i) {
        // A throw due between two frames is seen at the next frame, so a measured gap may exceed
        // 10 ms by up to one step: 10 to 12 ms here. The extra 1e-6 absorbs floating-point error.
        double gap = normalThrowTimes[i] - normalThrowTimes[i - 1];
        EXPECT_GE(gap, 0.01 - 1e-6) << i;
        EXPECT_LE(gap, 0.01 + step + 1e-6) << i;
    }
    // 600 frames of 2 ms: 1.2 s, the badges are still up; they go at 2 s.
    EXPECT_TRUE(Shown(hud->plusFishObj));
    h.Seconds(0.85);  // 2.05 s after the box
    EXPECT_FALSE(Shown(hud->plusFishObj));
    EXPECT_FALSE(Shown(hud->plusGoldFishObj));
}

TEST_F(HudRun, BoxWithoutGoldFishHidesTheGoldBadgeAndThrowsNoGoldIcon) {
    HoldCat();
    hud->AddPlusFish(25, 0);
    EXPECT_TRUE(Shown(hud->plusFishObj));
    EXPECT_FALSE(Shown(hud->plusGoldFishObj));
    int goldSeen = 0;
    for (int i = 0; i < 90; ++i) {
        // The sum over all frames catches a gold icon that is in the air for even a single frame,
        // which a check after the loop would miss.
        goldSeen += CountFlying(hud).gold;
        h.Frame();
    }
    EXPECT_EQ(goldSeen, 0);
    EXPECT_EQ(hud->nowGoldFishCount, 0);
    EXPECT_EQ(hud->nowFishCount, 25);
}

TEST_F(HudRun, CaughtFishFliesIntoTheCounterAndACanceledAttemptLeavesNothingBehind) {
    HoldCat();
    hud->AddCatchFishCount(5);
    h.Frames(3);
    EXPECT_GT(CountFlying(hud).normal, 0);
    // The counter follows the landing, not the catch: after three frames the icon is still flying
    // and nothing has been added.
    EXPECT_EQ(hud->nowFishCount, 0);
    // A restart in mid-flight: the new attempt's counters start at 0 and stay there.
    hud->GameStart();
    EXPECT_EQ(hud->flyingIcons(), 0);
    // One second is enough for a flight to land, as the second catch below shows. A cancelled icon
    // that still reported its landing would therefore change the counter within this wait.
    h.Seconds(1);
    EXPECT_EQ(hud->nowFishCount, 0);
    EXPECT_EQ(hud->fishCountText->text, "0");
    hud->AddCatchFishCount(5);
    h.Seconds(1);
    EXPECT_EQ(hud->nowFishCount, 5);
}

// No frame runs between the two calls, so the second replaces the first before it has advanced.
// The callback must run exactly once, somewhere between 2.0 and 2.15 s after the start, and only
// for the latest caller.
TEST_F(HudRun, CountdownSaysReadyThenGoAndEndsAfterItsTwoSecondsReplacingAnEarlierEnd) {
    HoldCat();
    int first = 0, second = 0;
    hud->PlayGameStartAni([&] { ++first; });
    hud->PlayGameStartAni([&] { ++second; });  // a new countdown replaces the first one's end
    platform::Sequence built = hud->seq;
    // Text and scale are checked without running a frame, so the call itself must set the opening
    // state. The same holds for the replay, where the text still says Go! and the scale has shrunk
    // to 0.
    EXPECT_EQ(hud->readyText->text, "Ready");
    EXPECT_FLOAT_EQ(hud->readyText->transform()->localScale().x, 0.5f);
    h.Seconds(0.6);
    EXPECT_EQ(hud->readyText->text, "Ready");
    EXPECT_NEAR(hud->readyText->transform()->localScale().x, 1.f, 0.01f);
    h.Seconds(0.7);  // 1.3 s: past the 1.23 s of "Ready"
    EXPECT_EQ(hud->readyText->text, "Go!");
    h.Seconds(0.7);  // 2.0 s
    EXPECT_EQ(second, 0);
    h.Seconds(0.15);  // 2.15 s
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 0);
    EXPECT_NEAR(hud->readyText->transform()->localScale().x, 0.f, 1e-4f);
    // Replayed, not rebuilt.
    hud->PlayGameStartAni([&] { ++first; });
    // The finished sequence is kept and started again, so the end callback cannot be fixed when it
    // is built. Each play has to run the callback given last, which is why first rises to 1 below
    // and second stays at 1.
    EXPECT_TRUE(hud->seq == built);
    EXPECT_EQ(hud->readyText->text, "Ready");
    h.Seconds(2.2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(HudRun, SkillBannerNamesTheSkillAndSlowsTheGameForOneSecondOfRealTime) {
    HoldCat();
    struct Case {
        int type;
        const char* text;
    };
    // The calls follow each other without a frame, so a banner still open must take the new text
    // at once. Type 9 names no skill of its own and falls back to the text of type 4.
    for (Case c : {Case{1, "무적 모드"}, Case{2, "물고기 자석"}, Case{3, "물고기 상자"}, Case{4, "물고기 보너스"},
                   Case{9, "물고기 보너스"}}) {
        hud->OnSkillShow(c.type);
        EXPECT_EQ(hud->skillUI->skillText->text, c.text) << c.type;
    }
    // The last banner of the loop has to close first. Otherwise the time scale would already be
    // 0.2 and the measurement below would not start from normal speed.
    h.Seconds(1.5);
    ASSERT_FALSE(Shown(hud->skillUI->uiObj));
    ASSERT_FLOAT_EQ(Time::timeScale, 1);

    // Time::time advances with the time scale while h.Seconds counts real time, so the difference
    // between them shows how long the game was slowed.
    double shownAt = Time::time;
    hud->OnSkillShow(static_cast<int>(SkillType::INVINCIBLE), 5.f);
    EXPECT_TRUE(Shown(hud->skillUI->uiObj));
    EXPECT_FLOAT_EQ(Time::timeScale, 0.2f);
    EXPECT_TRUE(Shown(hud->skillTimerUI->uiObj));
    EXPECT_EQ(hud->skillTimerUI->timeText->text, "5.00 s");
    h.Seconds(1.1);  // closing: still shown, still slow
    EXPECT_TRUE(Shown(hud->skillUI->uiObj));
    EXPECT_FLOAT_EQ(Time::timeScale, 0.2f);
    h.Seconds(0.15);  // 1.25 s
    EXPECT_FALSE(Shown(hud->skillUI->uiObj));
    EXPECT_FLOAT_EQ(Time::timeScale, 1);
    // The timer runs on game time: 5 s of it, the slowed 1.2 s counting a fifth.
    EXPECT_NEAR(Time::time - shownAt, 1.2 * 0.2 + 0.05, 0.02);
    EXPECT_TRUE(h.FramesUntil([&] { return !Shown(hud->skillTimerUI->uiObj); }, 600));
    // The timer lasts 5 s of game time, not of real time. The banner's 1.2 slow seconds yield only
    // 0.24 s of it, so the remaining 4.76 s bring the real duration to about 5.96 s.
    EXPECT_NEAR(Time::time - shownAt, 5.0, 0.04);
}

TEST_F(HudRun, SkillTimerShowsTheTimeLeftWithTwoDecimals) {
    HoldCat();
    hud->skillTimerUI->SetSkillStart(2, 4.35f);
    EXPECT_EQ(hud->skillTimerUI->timeText->text, "4.35 s");
    EXPECT_FLOAT_EQ(hud->skillTimerUI->timerImg->fillAmount, 0);
    h.Seconds(2.0);
    // About 2.35 s left and a bit under half of the disc swept.
    const std::string& t = hud->skillTimerUI->timeText->text;
    // The two seconds are made of whole frames, so the time left can fall a hundredth to either
    // side of 2.35.
    EXPECT_TRUE(t == "2.35 s" || t == "2.36 s" || t == "2.34 s") << t;
    // The disc fills with the elapsed share, from 0 at the start: 2.0 / 4.35 is about 0.46.
    EXPECT_NEAR(hud->skillTimerUI->timerImg->fillAmount, 2.0 / 4.35, 0.01);
}

TEST_F(HudRun, BannerThatEndsDuringAPauseLeavesTheGamePaused) {
    HoldCat();
    hud->OnSkillShow(static_cast<int>(SkillType::FISH_MAGNET), 5.f);
    h.Seconds(0.5);
    // The pause begins 0.5 s into the banner, which closes during the next 1.5 s because it runs
    // on real time. Its closing must not put the time scale back to 1 while the pause holds it at
    // 0.
    hud->OnPause();
    h.Seconds(1.5);
    EXPECT_FALSE(Shown(hud->skillUI->uiObj));
    EXPECT_FLOAT_EQ(Time::timeScale, 0);
    EXPECT_TRUE(hud->isPaused());
}

// The cat is not held here: it has to stand still because of the pause and run on by itself
// afterwards.
TEST_F(HudRun, ResumeCountsThreeTwoOneInRealTimeBeforeTheGameRunsAgain) {
    hud->OnPause();
    EXPECT_TRUE(Shown(hud->pauseUI->popup));
    EXPECT_FALSE(Shown(hud->pauseUI->pauseText->gameObject()));
    EXPECT_FLOAT_EQ(Time::timeScale, 0);
    float z = cat->transform()->position().z;
    hud->OnResume();
    EXPECT_FALSE(Shown(hud->pauseUI->popup));
    struct Step {
        double at;
        const char* text;
    };
    double done = 0;
    // The times count from the resume, and each wait covers only the difference to the previous
    // one: 0.7, then 0.75 and 0.75 s. The game must still be frozen at 2.2 s and running by 2.3 s.
    for (Step s : {Step{0.7, "3"}, Step{1.45, "2"}, Step{2.2, "1"}}) {
        h.Seconds(s.at - done);
        done = s.at;
        EXPECT_EQ(hud->pauseUI->pauseText->text, s.text) << s.at;
        EXPECT_TRUE(hud->isPaused()) << s.at;
        EXPECT_FLOAT_EQ(Time::timeScale, 0) << s.at;
    }
    EXPECT_FLOAT_EQ(cat->transform()->position().z, z);  // nothing moved while paused
    h.Seconds(0.1);  // 2.3 s
    EXPECT_FALSE(hud->isPaused());
    EXPECT_FLOAT_EQ(Time::timeScale, 1);
    h.Seconds(0.5);
    EXPECT_GT(cat->transform()->position().z, z + 1);
}

// The key's effect depends on what is open: playing leads to the pause, the pause to the quit
// question, and the question only to its own closing. The popup list is fetched again after each
// press, since a closed popup drops out of it.
TEST_F(HudRun, BackKeyPausesThenAsksToQuitAndClosesOnlyAnOpenPopup) {
    PressBack();  // while playing
    EXPECT_TRUE(hud->isPaused());
    EXPECT_FLOAT_EQ(Time::timeScale, 0);
    EXPECT_TRUE(Popups().empty());

    PressBack();  // paused, nothing open: the quit question
    auto open = Popups();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->text->text, "게임을 종료하시겠습니까?");
    EXPECT_TRUE(hud->isPaused());

    PressBack();  // with the question open: only it closes
    EXPECT_TRUE(Popups().empty());
    EXPECT_TRUE(hud->isPaused());

    PressBack();
    open = Popups();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_FALSE(App::quitRequested());
    open[0]->OnYesClicked();
    EXPECT_TRUE(App::quitRequested());
    // The quit flag belongs to the shared engine and would outlive this test if it stayed set.
    Engine::Get().quitRequested = false;
}

TEST_F(HudRun, BackKeyWhileAFullScreenAdvertisementShowsIsTheAdvertisements) {
    ads::DesktopAdOptions o;
    o.initSeconds = 0;
    o.loadSeconds = 0.05;
    o.rewardedSeconds = 2;
    // Replaces the fixture's scripted network with one that shows advertisements on a timer, and
    // needs its own Init. TearDown removes whichever network is installed.
    AdsManager::SetNetwork(ads::DesktopAdNetwork::Create(o));
    AdsManager::Init();
    ASSERT_TRUE(h.FramesUntil([] { return AdsManager::IsRewardAdLoaded(); }, 120));
    std::vector<bool> paid;
    AdsManager::ShowRewardedAd([&](bool ok) { paid.push_back(ok); });
    h.Frame();
    ASSERT_TRUE(ads::IsFullScreenAdShowing());
    // The advertisement would last 2 s, so its disappearance after the two frames of a key press
    // comes from the key. The same press must not also reach the HUD as a pause, and the reward
    // callback has not run.
    PressBack();
    EXPECT_FALSE(ads::IsFullScreenAdShowing());  // the key closed the advertisement early
    EXPECT_FALSE(hud->isPaused());
    EXPECT_TRUE(Popups().empty());
    EXPECT_TRUE(paid.empty());
}

TEST_F(HudRun, BackKeyAtAGameOverLeavesThePanelsAndTheTimeScaleAlone) {
    gm->GameOver();
    h.Frame();
    ASSERT_TRUE(Shown(hud->gameOverUI->gameObject()));
    PressBack();
    EXPECT_FALSE(hud->isPaused());
    EXPECT_GT(Time::timeScale, 0);
    EXPECT_EQ(Popups().size(), 1u);  // the quit question
    EXPECT_TRUE(Shown(hud->gameOverUI->gameObject()));
}

TEST_F(HudRun, GameOverWhilePausedClosesThePausePanelAtOnceWithoutCountdown) {
    hud->OnPause();
    hud->OnResume();  // even while counting down
    // Stops in the middle of the countdown, which takes over 2.2 s, so the game over has to cancel
    // it.
    h.Seconds(0.3);
    gm->GameOver();
    EXPECT_FALSE(hud->isPaused());
    EXPECT_FALSE(hud->pauseUI->isCountingDown());
    EXPECT_FALSE(Shown(hud->gamePlayUI));
    EXPECT_TRUE(Shown(hud->gameOverUI->gameObject()));
    h.Frame();
    EXPECT_GT(Time::timeScale, 0);  // the game-over slow motion, not a pause
    // Longer than a full countdown: had the cancelled one kept running, its end would fall within
    // this wait.
    h.Seconds(3);
    EXPECT_FALSE(hud->isPaused());
}

TEST_F(HudRun, LosingFocusPausesARunningGameOnly) {
    App::SetFocused(false);
    EXPECT_TRUE(hud->isPaused());
    App::SetFocused(true);
    EXPECT_TRUE(hud->isPaused());  // back in front: still paused, the player resumes
    hud->pauseUI->OnResume(true);

    gm->GameOver();
    h.Frame();
    App::SetFocused(false);
    EXPECT_FALSE(hud->isPaused());  // a game over is not a running game
    App::SetFocused(true);
}

TEST_F(HudRun, OptionButtonPausesWhileThereIsNoOptionPopup) {
    hud->OpenOptionPopup();
    EXPECT_TRUE(hud->isPaused());
    EXPECT_FLOAT_EQ(Time::timeScale, 0);
}

// The finished run must be credited before the new attempt clears it. That order shows in the
// labels: the meter is back at 0m while the best distance already reads 80m.
TEST_F(HudRun, RestartFromThePauseMenuCreditsTheRunAndStartsAFreshOne) {
    HoldCat();
    gm->playerScore.SetCatchFishCount(30);
    RunTo(80);
    hud->OnPause();
    hud->OnRestartClicked();
    EXPECT_FALSE(hud->isPaused());
    EXPECT_FLOAT_EQ(Time::timeScale, 1);
    EXPECT_EQ(services->fish, 2030);
    EXPECT_FLOAT_EQ(services->maxMoveRecord, 80);
    // HoldCat had set this flag to true, so false shows that the restart went back to the state
    // before the start. The flag returns once the new attempt's countdown is through.
    EXPECT_FALSE(gm->isGameStart);
    EXPECT_EQ(hud->meterText->text, "0m");
    EXPECT_EQ(hud->bestScoreText->text, "80m");
    EXPECT_TRUE(h.FramesUntil([&] { return gm->isGameStart; }, 600));
}

// The session's control-type setting, read from the device settings as the
// game's own run services do.
struct SettingsServices : MemoryRunServices {
    RunControlType ControlType() override {
        // The two enums are separate types, converted through their number, so they must list the
        // control types in the same order. Reordering one alone would show the wrong controls.
        return static_cast<RunControlType>(static_cast<int>(PlayerSettings::PlayerControlType()));
    }
};

struct ControlsRun : HudRun {
    void Prepare() override {
        // SetUp has already installed the plain services when this runs, so the replacement must
        // be installed again; assigning the member alone would leave the old object in use. The
        // control type is set explicitly so that a value stored earlier cannot decide the layout.
        services = std::make_shared<SettingsServices>();
        RunServices::Install(services);
        PlayerSettings::SetPlayerControlType(PlayerSettings::ControlType::Button);
    }
};

TEST_F(ControlsRun, TheControlsOfTheSettingAreShownAndTheJumpButtonSitsAtItsStoredPlace) {
    ASSERT_EQ(hud->inputObj.size(), 3u);
    for (int type : {0, 1, 2}) {
        PlayerSettings::SetPlayerControlType(static_cast<PlayerSettings::ControlType>(type));
        // The setting's number is the index into inputObj, and only that entry may be active.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(hud->inputObj[static_cast<size_t>(i)]->activeSelf(), i == type) << type;
    }
    Transform* row = hud->inputJumpButton->transform()->parent();
    Transform* left = row->Find("Left");
    Transform* right = row->Find("Right");
    for (int pos : {0, 1, 2}) {
        PlayerSettings::SetInputButtonPosition(pos);
        EXPECT_EQ(hud->inputJumpButton->transform()->GetSiblingIndex(), pos);
        // Laid out at once, in sibling order from left to right.
        float jx = hud->inputJumpButton->transform()->position().x;
        float lx = left->position().x, rx = right->position().x;
        // Counts the steering buttons to the left of the jump button, which must equal its stored
        // position. At position 1 only Left has the smaller x, giving 1; at 0 neither has, and at
        // 2 both have.
        int before = (lx < jx) + (rx < jx);
        EXPECT_EQ(before, pos) << pos;
        EXPECT_LT(lx, rx);
    }
}

TEST_F(ControlsRun, ButtonsSteerAndJumpTheCat) {
    Transform* row = hud->inputJumpButton->transform()->parent();
    auto* left = row->Find("Left")->gameObject()->GetComponent<HoldButton>();
    auto* right = row->Find("Right")->gameObject()->GetComponent<HoldButton>();
    auto* jump = hud->inputJumpButton->GetComponent<HoldButton>();
    ui::Canvas::ForceUpdateCanvases();

    ui::EventSystem::PointerDown(ScreenPoint(left));
    EXPECT_TRUE(cat->leftCheck);
    ui::EventSystem::PointerUp(ScreenPoint(left));
    EXPECT_FALSE(cat->leftCheck);
    // Pressed directly and never released, so that only the change of setting below can clear
    // rightCheck.
    ASSERT_TRUE(right->PressDown());
    EXPECT_TRUE(cat->rightCheck);
    // Controls hidden by a new setting let go of what they held.
    PlayerSettings::SetPlayerControlType(PlayerSettings::ControlType::Joystick);
    EXPECT_FALSE(cat->rightCheck);
    PlayerSettings::SetPlayerControlType(PlayerSettings::ControlType::Button);
    // The buttons have just been shown again, so they are laid out before their position is read.
    ui::Canvas::ForceUpdateCanvases();
    ui::EventSystem::PointerDown(ScreenPoint(jump));  // a jump acts on the press
    // The press may still be waiting as a request or may already have become a jump; either proves
    // that it arrived without a release.
    EXPECT_TRUE(cat->jumpCheck || cat->isJumping);
    ui::EventSystem::PointerUp(ScreenPoint(jump));
}

TEST_F(ControlsRun, JoystickDragsTheCatsJoystickValueAndSpringsBack) {
    PlayerSettings::SetPlayerControlType(PlayerSettings::ControlType::Joystick);
    Transform* stickT = hud->inputObj[1]->transform()->Find("Stick");
    ASSERT_NE(stickT, nullptr);
    auto* stick = stickT->gameObject()->GetComponent<JoystickSlider>();
    ui::Canvas::ForceUpdateCanvases();
    Rect r = ui::RectTransform::Of(stick->gameObject())->worldRect();
    Vector2 mid{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    ui::EventSystem::PointerDown(mid);
    // At 95% of the width the pointer is 0.9 of the way from the centre to the right edge, which
    // leaves room above the 0.8 that is checked.
    ui::EventSystem::PointerMove({r.x + r.width * 0.95f, mid.y});
    EXPECT_GT(cat->joystickValue, 0.8f);
    // The finger lifts far from the centre, so the zero comes from the stick springing back and
    // not from the pointer's position.
    ui::EventSystem::PointerUp({r.x + r.width * 0.95f, mid.y});
    EXPECT_FLOAT_EQ(cat->joystickValue, 0);
}

}  // namespace

// The debug panel opens only on purpose: several quick taps on the version
// label, or one in a development build; a stray tap or slow taps do nothing.
TEST_F(HudRun, DebugPanelOpensOnlyForAQuickRunOfTapsOrInADevelopmentBuild) {
    ASSERT_NE(hud->DebugPopup, nullptr);
    struct Case {
        const char* name;
        bool devBuild;
        int taps;
        double secondsBetween;
        bool open;
    };
    const Case cases[] = {
        {"one stray tap", false, 1, 0.1, false},
        {"one short of the gesture", false, MainGameUI::kDebugTaps - 1, 0.1, false},
        {"the gesture", false, MainGameUI::kDebugTaps, 0.1, true},
        {"taps too slow", false, MainGameUI::kDebugTaps, 0.6, false},
        {"development build", true, 1, 0.1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value is changed long after the scene was built, so the HUD has to read it at the
        // tap and not keep a copy from its start.
        Config::Set("debug.panel", c.devBuild ? "true" : "false");
        // Each case starts closed, because a tap on an open panel closes it and would turn the
        // expected result around.
        hud->DebugPopup->SetActive(false);
        h.Seconds(3);  // any earlier run of taps has lapsed
        for (int i = 0; i < c.taps; ++i) {
            // The wait falls between taps only: n taps have n - 1 gaps. The full number of taps
            // opens the panel at 0.1 s apart but not at 0.6 s.
            if (i > 0) h.Seconds(c.secondsBetween);
            hud->OnVersionTap();
        }
        EXPECT_EQ(hud->DebugPopup->activeSelf(), c.open);
        if (c.open) {
            hud->OnVersionTap();  // one tap closes it
            EXPECT_FALSE(hud->DebugPopup->activeSelf());
        }
    }
    Config::Set("debug.panel", "false");
}

// A desktop player is told the keys at the start of their first run only; a
// phone player never (the tilt hint is theirs).
TEST_F(HudRun, DesktopKeysAreToldAtTheFirstRunOnlyAndNeverOnAPhone) {
    ASSERT_NE(hud->keysHint, nullptr);
    struct Case {
        const char* name;
        platform::RuntimePlatform where;
        bool seenBefore;
        bool shown;
    };
    const Case cases[] = {
        {"desktop, first run", platform::RuntimePlatform::LinuxPlayer, false, true},
        {"desktop, told before", platform::RuntimePlatform::LinuxPlayer, true, false},
        {"phone", platform::RuntimePlatform::Android, false, false},
    };
    // The platform is global state, so it is kept here and put back at the end for later tests.
    const platform::RuntimePlatform was = platform::App::platform();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::App::SetPlatform(c.where);
        // Set for every case, since the first one leaves the stored mark at 1 and would otherwise
        // decide the ones after it.
        platform::Prefs::SetInt(MainGameUI::kKeysHintPref, c.seenBefore ? 1 : 0);
        hud->keysHint->SetActive(false);
        hud->GameStart();
        h.Frame();
        EXPECT_EQ(Shown(hud->keysHint), c.shown);
        // Waits just past the display time, so the hint must hide by itself. In the other cases it
        // must not appear late either.
        h.Seconds(MainGameUI::kKeysHintSeconds + 0.1);
        EXPECT_FALSE(Shown(hud->keysHint));
        // Showing the hint stores the mark. The phone case expects 0: a run without the hint does
        // not count as having been told.
        EXPECT_EQ(platform::Prefs::GetInt(MainGameUI::kKeysHintPref, 0), c.seenBefore || c.shown ? 1 : 0);
    }
    platform::App::SetPlatform(was);
}
