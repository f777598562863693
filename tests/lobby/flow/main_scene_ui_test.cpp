// The lobby controller on the lobby scene: the title passed once per process,
// browsing with wrap-around, buying cats with either currency, the rewarded
// advertisement and its countdown, the back key on every screen, the tabs
// whose popups are not built, the account-linking panel and the start of a run.
#include "tests/lobby/flow/lobby_fixture.h"

#include <cstdlib>
#include <string>

#include "playerdata/date_time.h"

#include "lobby/loading_ui.h"
#include "lobby/main_scene_camera_controller.h"
#include "lobby/title_ui.h"
#include "platform/core/app.h"
#include "platform/core/engine.h"
#include "platform/core/resources.h"
#include "platform/core/screen.h"
#include <cstdio>
#include "platform/ui/rect_transform.h"
#include "runui/fish_counter.h"
#include "playerdata/cat_buy_data.h"

using namespace platform;
using namespace Mewlark;
using platform::BackendResult;
using platform::Json;

namespace {

namespace L = Scenes::LobbyLayout;
using Screen = MainSceneUI::UIEnum;

struct OptionPopupStandIn : PopupBase {
    MEWLARK_POPUP_CLASS(OptionPopup)
};
// Records how the lobby set it up, so a test can tell a popup opened by a tab from one that opened
// by itself.
struct NoticePopupStandIn : PopupBase {
    MEWLARK_POPUP_CLASS(NoticePopup)
    bool byButton = false;
    int inits = 0;  // calls of initNoticePopup for this popup
};
// This one is a sequence popup, the kind whose closing lets the popup queue go on to its next
// entry.
struct TermsPopupStandIn : BasePopupSequence {
    MEWLARK_POPUP_CLASS(TermsPopup)
};

// Counts the direct children that are active popups of the given class. Closed popups stay as
// inactive children for a while, so the plain child count would be too high. The name is compared
// as a std::string because comparing two char pointers would compare addresses.
int OpenCount(Transform* parent, const char* cls) {
    int n = 0;
    for (Transform* c : parent->children())
        if (auto* p = c->gameObject()->GetComponent<PopupBase>())
            if (c->gameObject()->activeSelf() && std::string(p->ClassName()) == cls) ++n;
    return n;
}

struct Lobby : Testing::LobbyTest {
    // True when the recorded screen and the three screen roots agree: the root of s is shown and
    // the other two are hidden. For Main that means title hidden, main shown, equip hidden, so two
    // screens showing at once fail. Without a lobby the answer is false.
    bool OnScreen(Screen s) {
        UI* ui = Ui();
        if (!ui) return false;
        return ui->lastUI == s && Shown(ui->titleUI->gameObject()) == (s == Screen::Title) &&
               Shown(ui->mainUI) == (s == Screen::Main) && Shown(ui->equipUI) == (s == Screen::Equip);
    }
};

TEST_F(Lobby, TheTitleIsPassedOncePerProcessAndLaterLobbiesOpenOnTheMainScreen) {
    UI* ui = OpenLobby();
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(OnScreen(Screen::Title));
    EXPECT_EQ(ui->cameraController->nowStatus, MainSceneCameraController::Status::Title);
    PassTitle();
    // Gives the cats time to walk from the title to their places before the position is read.
    Seconds(0.6);
    EXPECT_TRUE(OnScreen(Screen::Main));
    EXPECT_TRUE(UI::isAlreadyShownTitle);
    EXPECT_FALSE(Shown(ui->fireParticle));
    // The cats walked out to their places.
    Vector3 p = ui->mainSceneCharController->catList[0]->transform()->localPosition();
    // The position is local, so the same z holds for every cat checked here, whichever way its
    // sector faces.
    EXPECT_NEAR(p.z, -MainSceneCharController::kMainDistance, 0.01f);

    // A second lobby in the same process: no title, no intro, cats already placed.
    SceneManager::LoadScene(0);
    // A few frames are too short for the walk seen above, so finding a cat at its distance
    // afterwards means it was placed there directly.
    h_.Frames(4);
    // The earlier pointer belonged to the lobby that was just unloaded, so the new one has to be
    // fetched.
    ui = Ui();
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(OnScreen(Screen::Main));
    EXPECT_FALSE(Shown(ui->introUI->gameObject()));
    p = ui->mainSceneCharController->catList[3]->transform()->localPosition();
    EXPECT_NEAR(p.z, -MainSceneCharController::kMainDistance, 0.01f);
}

TEST_F(Lobby, TheTitleTapChecksForAForcedUpdateFirst) {
    struct Case {
        const char* name;
        bool reachable;
        const char* version;
        int type;
        const char* message;  // null: on to the main screen
    };
    std::vector<std::string> opened;
    // Keeps the addresses in place of opening them and reports success. The function refers to a
    // local list, so it is taken out again at the end of the test.
    App::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // The first and third cases carry the same newer version; the type alone decides, 2 holding
    // the player on the title and 1 letting him through. A server that gives no answer holds him
    // there as well.
    for (Case c : {Case{"a forced update", true, "99.0.0", 2, "새 버전(99.0.0)이 발견되어 업데이트가 필요합니다."},
                   Case{"the server cannot be reached", false, "", 0, MainSceneUI::kServerTrouble},
                   Case{"a newer version that is not forced", true, "99.0.0", 1, nullptr}}) {
        SCOPED_TRACE(c.name);
        // The case is captured by value because the override stays installed after the loop's own
        // copy is gone.
        fault_->Override("GetLatestVersion", [c]() -> BackendResult {
            // An undelivered request is a different outcome from a response with a status code,
            // and it has to lead to the trouble message.
            if (!c.reachable) return BackendResult::NotDelivered("offline");
            return BackendResult(200, Json{{"version", c.version}, {"type", c.type}});
        });
        // The flag lives as long as the process, and every case has to begin on the title.
        UI::isAlreadyShownTitle = false;
        UI* ui = OpenLobby();
        Tap(Scenes::LobbyLayout::kTitleTap);
        Seconds(1.2);
        if (c.message) {
            ASSERT_NE(TopAsk(), nullptr);
            EXPECT_EQ(TopAsk()->text->text, c.message);
            EXPECT_EQ(ui->lastUI, Screen::Title);
            // The title counts as passed once the check lets the player through. While it holds
            // him back the flag stays clear, so the next lobby shows the title again.
            EXPECT_FALSE(UI::isAlreadyShownTitle);
            AnswerOk();  // the forced update's OK opens the store page (refused on desktop: not http)
            // Confirming the message does not let the player past: he is still on the title and a
            // new tap runs the check again.
            EXPECT_EQ(ui->lastUI, Screen::Title);
        } else {
            EXPECT_TRUE(Asks().empty());
            EXPECT_EQ(ui->lastUI, Screen::Main);
        }
    }
    EXPECT_TRUE(opened.empty());  // "market://" addresses never reach the desktop opener
    App::SetUrlOpener(nullptr);
    fault_->Override("GetLatestVersion", nullptr);
}

TEST_F(Lobby, BrowsingWrapsAroundBothWaysAndShowsBuyOnlyForCatsNotOwned) {
    UI* ui = OpenLobby();
    PassTitle();
    int n = ui->mainSceneCharController->GetCharCount();
    // Prices are looked up by the cat's index, so the scene and the price table must hold the same
    // number of cats.
    ASSERT_EQ(n, static_cast<int>(CatBuyData::GetInstance().infoList.size()));
    ASSERT_GE(n, 3);
    Tap(L::kPrevCat);
    EXPECT_EQ(ui->nowSelectCharIndex, n - 1);
    Seconds(0.8);
    // The angle is read back in the range 0 to 360 while the formula can go below zero, hence the
    // shift by a full turn. For the last of ten cats 144 + 360 = 504, which comes back to 144; a
    // yaw of -180 would become 180.
    EXPECT_NEAR(ui->cameraController->transform()->localEulerAngles().y,
                std::fmod(MainSceneCameraController::YawOfChar(n - 1) + 360.f, 360.f), 0.5f);
    Tap(L::kNextCat);
    EXPECT_EQ(ui->nowSelectCharIndex, 0);
    Tap(L::kNextCat);
    EXPECT_EQ(ui->nowSelectCharIndex, 1);
    // Cat 1 is not owned: buy shows, and the stored selection stays on the owned cat.
    EXPECT_TRUE(Shown(ui->buyBtn));
    // Start and buy exclude each other: a cat that is not owned can be bought but neither sent on
    // a run nor customized.
    EXPECT_FALSE(Shown(ui->startBtn));
    EXPECT_FALSE(ui->customizeUIEnterButton->interactable);
    // The index being browsed and the stored selection are separate. Looking at a cat must not
    // select it before it is owned.
    EXPECT_EQ(PlayerData::NowSelectedCharIdx(), 0);
    EXPECT_EQ(ui->priceText->text, std::to_string(CatBuyData::GetInstance().GetPrice(1)));
    // Browsing all the way round comes back to the first cat.
    for (int i = 0; i < n - 1; ++i) Tap(L::kNextCat);
    // The browsing stood at cat 1, so n - 1 further steps end at index n, which wraps to 0. With
    // ten cats that is nine taps.
    EXPECT_EQ(ui->nowSelectCharIndex, 0);
    EXPECT_TRUE(Shown(ui->startBtn));
}

TEST_F(Lobby, BuyingACatTakesItsPriceInItsCurrencyOrRefusesWhenShort) {
    const CatBuyData& prices = CatBuyData::GetInstance();
    // Finds the first cat for each currency. The search starts at 1 because cat 0 is the one
    // already owned, and -1 stands for not found, which the two assertions after the loop reject.
    int fishCat = -1, goldCat = -1;
    for (int i = 1; i < static_cast<int>(prices.infoList.size()); ++i) {
        // Money type 1 is fish; any other value is charged in gold fish.
        if (prices.GetMoneyType(i) == 1 && fishCat < 0) fishCat = i;
        if (prices.GetMoneyType(i) != 1 && goldCat < 0) goldCat = i;
    }
    ASSERT_GT(fishCat, 0);
    ASSERT_GT(goldCat, 0);
    struct Case {
        const char* name;
        int cat;
        int fish, gold;  // balances before
        bool bought;
    };
    // The balances are derived from the table, so the cases still hit the exact boundary when a
    // price changes.
    int pf = prices.GetPrice(fishCat), pg = prices.GetPrice(goldCat);
    // A balance equal to the price is enough and leaves zero. In the short cases the other
    // currency is plentiful, so a refusal shows that the right balance was compared and that one
    // currency does not make up for the other.
    for (Case c : {Case{"exactly enough fish", fishCat, pf, 5, true}, Case{"one fish short", fishCat, pf - 1, 100000, false},
                   Case{"gold fish, exactly enough", goldCat, 100000, pg, true},
                   Case{"one gold fish short", goldCat, 100000, pg - 1, false}}) {
        SCOPED_TRACE(c.name);
        // An earlier case may have bought the same cat, so ownership and selection are reset. This
        // comes before the lobby opens, so that it opens on cat 0 with these balances.
        PlayerData::CharHaveList.SetTo(c.cat, false);
        PlayerData::SetNowSelectedCharIdx(0);
        PlayerData::SetFishCount(c.fish);
        PlayerData::SetGoldFishCount(c.gold);
        UI* ui = OpenLobby();
        ASSERT_NE(ui, nullptr);
        // The first case passes the title; later ones find the process-wide flag set and open on
        // the main screen.
        if (ui->lastUI == Screen::Title) PassTitle();
        // The lobby opened on cat 0, so one step per index reaches the wanted cat.
        for (int i = 0; i < c.cat; ++i) Tap(L::kNextCat);
        ASSERT_EQ(ui->nowSelectCharIndex, c.cat);
        Tap(L::kStartOrBuy);
        ASSERT_NE(TopAsk(), nullptr);
        EXPECT_EQ(TopAsk()->text->text, MainSceneUI::kBuyQuestion);
        AnswerYes();
        bool fish = prices.GetMoneyType(c.cat) == 1;
        int price = prices.GetPrice(c.cat);
        EXPECT_EQ(PlayerData::CharHaveList.IsHave(c.cat), c.bought);
        if (c.bought) {
            // The currency of the price drops by exactly the price, and the next check sees that
            // the other one did not move. In the first case the fish go to 0 and the 5 gold fish
            // stay.
            EXPECT_EQ(fish ? PlayerData::FishCount() : PlayerData::GoldFishCount(), (fish ? c.fish : c.gold) - price);
            EXPECT_EQ(fish ? PlayerData::GoldFishCount() : PlayerData::FishCount(), fish ? c.gold : c.fish);
            // A bought cat becomes the stored selection at once, so a run can start with it.
            EXPECT_EQ(PlayerData::NowSelectedCharIdx(), c.cat);
            EXPECT_TRUE(Shown(ui->startBtn));
            EXPECT_TRUE(Asks().empty());
        } else {
            ASSERT_NE(TopAsk(), nullptr);
            EXPECT_EQ(TopAsk()->text->text, MainSceneUI::kNotEnoughFish);
            // A refusal takes nothing, from either balance, and leaves the selection on the owned
            // cat.
            EXPECT_EQ(PlayerData::FishCount(), c.fish);
            EXPECT_EQ(PlayerData::GoldFishCount(), c.gold);
            EXPECT_EQ(PlayerData::NowSelectedCharIdx(), 0);
            AnswerOk();
        }
    }
}

TEST_F(Lobby, TheRewardCountsDownEightHoursAndComesBackByItself) {
    // The outcome is scripted before the lobby opens, so the advertisement shown later ends as
    // watched.
    ads->ScriptShow(platform::ads::FakeShowOutcome::Watched);
    UI* ui = OpenLobby();
    PassTitle();
    Seconds(2);  // the ad network loads its first advertisement
    ASSERT_TRUE(ui->IsRewardAvailable());
    EXPECT_TRUE(Shown(ui->getRewardTextObj));
    EXPECT_FALSE(Shown(ui->rewardTimerObj));
    int gold = PlayerData::GoldFishCount();
    int rewards = 0;
    // Counts the payouts. The count is read again after the wait has run out, to see that the end
    // of the countdown pays nothing by itself.
    EventSubscription sub(MainSceneUI::onADReward, [&] { ++rewards; });
    Tap(L::kReward);
    ASSERT_NE(TopAsk(), nullptr);
    EXPECT_EQ(TopAsk()->text->text, MainSceneUI::kAdQuestion);
    AnswerYes();
    Seconds(3);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(PlayerData::GoldFishCount(), gold + MainSceneUI::kAdRewardGoldFish);
    EXPECT_EQ(ui->mainCounter->goldFishCountText->text, std::to_string(gold + MainSceneUI::kAdRewardGoldFish));
    // The fixture's clock stands still until a test moves it, so the stored time can be compared
    // exactly.
    EXPECT_EQ(PlayerData::NextRewardTime(), now + MainSceneUI::kRewardIntervalTicks);
    EXPECT_FALSE(ui->IsRewardAvailable());
    EXPECT_FALSE(ui->rewardBtn->interactable);
    EXPECT_TRUE(Shown(ui->rewardTimerObj));
    EXPECT_FALSE(Shown(ui->getRewardTextObj));

    // The countdown across the eight hours, refreshed once a second.
    struct Step {
        std::int64_t elapsedSeconds;
        const char* text;
    };
    std::int64_t t0 = now;
    // The remaining time is 28800 s minus the elapsed time: after 61 s that is 28739 s, shown as
    // 07:58:59, and after 3601 s it is 25199 s, shown as 06:59:59.
    for (Step s : {Step{1, "07:59:59"}, Step{61, "07:58:59"}, Step{3600 + 1, "06:59:59"}, Step{8 * 3600 - 1, "00:00:01"}}) {
        SCOPED_TRACE(s.text);
        // The clock is set from t0 in each step and not advanced from the previous one, so the
        // steps do not add up.
        now = t0 + s.elapsedSeconds * MainSceneUI::kTicksPerSecond;
        // Running frames does not move the test's clock. It lets the once-a-second refresh come
        // round, for which slightly more than a second is enough.
        Seconds(1.05);
        EXPECT_EQ(ui->rewardTimerText->text, s.text);
        EXPECT_TRUE(Shown(ui->rewardTimerObj));
    }
    now = t0 + (8 * 3600 + 1) * MainSceneUI::kTicksPerSecond;
    Seconds(1.05);
    EXPECT_TRUE(ui->IsRewardAvailable());
    // The button comes back through the same refresh, with no tap and no reopening of the lobby.
    EXPECT_TRUE(ui->rewardBtn->interactable);
    EXPECT_TRUE(Shown(ui->getRewardTextObj));
    EXPECT_FALSE(Shown(ui->rewardTimerObj));
    EXPECT_EQ(rewards, 1);
}

TEST(LobbyClock, NowIsTheStoredDatesWallClockInTicksWithItsFractionOfASecond) {
    auto saved = MainSceneUI::clock;
    // Without an injected clock the function reads the real time. The old clock is put back before
    // the checks, so a failing check cannot leave it unset.
    MainSceneUI::clock = nullptr;
    std::int64_t a = MainSceneUI::NowTicks();
    long long wall = DateTime::Now().value.time_since_epoch().count() + 62135596800LL;
    std::int64_t b = MainSceneUI::NowTicks();
    MainSceneUI::clock = saved;
    EXPECT_LE(a, b);
    // The two clocks are read one after the other and a second may turn over in between, so a
    // difference of one is accepted.
    EXPECT_LE(std::llabs(a / MainSceneUI::kTicksPerSecond - wall), 1);
    // One tick less than eight hours already shows 07:59:59: the fraction of a second is cut off,
    // not rounded up.
    EXPECT_EQ(MainSceneUI::RewardCountdownText(MainSceneUI::kRewardIntervalTicks - 1), "07:59:59");
    EXPECT_EQ(MainSceneUI::RewardCountdownText(0), "00:00:00");
}

TEST_F(Lobby, AnAdThatDoesNotPlayOrIsClosedEarlyPaysNothing) {
    struct Case {
        const char* name;
        platform::ads::FakeShowOutcome outcome;
        bool notReadyMessage;
    };
    // Neither outcome pays. An advertisement that could not be shown is explained by a message,
    // while one the player closed himself ends without a word.
    for (Case c : {Case{"failed to show", platform::ads::FakeShowOutcome::FailedToShow, true},
                   Case{"closed before the end", platform::ads::FakeShowOutcome::ClosedEarly, false}}) {
        SCOPED_TRACE(c.name);
        ads->ScriptShow(c.outcome);
        UI* ui = OpenLobby();
        if (ui->lastUI == Screen::Title) PassTitle();
        Seconds(2);
        // The balance and the next reward time are taken just before the tap and compared
        // afterwards, so the test does not depend on their starting values.
        int gold = PlayerData::GoldFishCount();
        std::int64_t next = PlayerData::NextRewardTime();
        Tap(L::kReward);
        AnswerYes();
        Seconds(3);
        EXPECT_EQ(PlayerData::GoldFishCount(), gold);
        // The eight-hour wait starts with a payout, so after a failed attempt the stored time is
        // unchanged and the reward can be tried again straight away.
        EXPECT_EQ(PlayerData::NextRewardTime(), next);
        EXPECT_TRUE(ui->IsRewardAvailable());
        if (c.notReadyMessage) {
            ASSERT_NE(TopAsk(), nullptr);
            EXPECT_EQ(TopAsk()->text->text, MainSceneUI::kAdNotReady);
            AnswerOk();
        } else {
            EXPECT_TRUE(Asks().empty());
        }
    }
}

TEST_F(Lobby, TheBackKeyClosesTheTopPopupFirstThenAsksToQuitOnEveryScreen) {
    UI* ui = OpenLobby();
    // The order matters: one lobby is walked from the title to the main screen to the equip
    // screen, and each step starts where the one before ended.
    for (Screen s : {Screen::Title, Screen::Main, Screen::Equip}) {
        SCOPED_TRACE(static_cast<int>(s));
        if (s == Screen::Main) PassTitle();
        if (s == Screen::Equip) {
            Tap({L::kTabX[1], L::kTabY});
            Seconds(1.2);
        }
        ASSERT_TRUE(OnScreen(s));
        PressBack();
        ASSERT_EQ(Asks().size(), 1u);
        EXPECT_EQ(TopAsk()->text->text, MainSceneUI::kQuitQuestion);
        // A second popup above it: back closes only the newer one.
        AskPopup::ShowMessage("a");
        h_.Frame();
        ASSERT_EQ(Asks().size(), 2u);
        PressBack();
        ASSERT_EQ(Asks().size(), 1u);
        EXPECT_EQ(TopAsk()->text->text, MainSceneUI::kQuitQuestion);
        PressBack();  // "no" of the quit question
        EXPECT_TRUE(Asks().empty());
        EXPECT_FALSE(App::quitRequested());
        // Declining the question leaves the player on the screen where he pressed the key.
        EXPECT_TRUE(OnScreen(s));
    }
    // Yes quits.
    PressBack();
    AnswerYes();
    EXPECT_TRUE(App::quitRequested());
    // The request is kept in the engine, beyond this lobby, so it is cleared for whatever runs
    // next.
    Engine::Get().quitRequested = false;
}

TEST_F(Lobby, TheBackKeyDoesNothingWhileTheIntroPlays) {
    UI::isIntroShown = false;
    UI* ui = OpenLobby();
    ASSERT_TRUE(Shown(ui->introUI->gameObject()));
    // The intro counts as shown from the moment it appears, not when it ends.
    EXPECT_TRUE(UI::isIntroShown);
    PressBack();
    EXPECT_TRUE(Asks().empty());
    // Taps on the title do not get through the intro.
    Tap(L::kTitleTap);
    EXPECT_EQ(ui->lastUI, Screen::Title);
}

TEST_F(Lobby, TabsWhosePopupsAreNotBuiltOpenNothingAndRegisteredOnesOpenByName) {
    UI* ui = OpenLobby();
    PassTitle();
    // Tab 1 is left out because it leads to the equip screen and not to a popup.
    for (int tab : {0, 2, 3, 4}) {
        Tap({L::kTabX[tab], L::kTabY});
        EXPECT_EQ(ui->popupParent->childCount(), 0) << tab;
    }
    Tap(L::kMission);
    Tap(L::kRescue);
    EXPECT_EQ(ui->popupParent->childCount(), 0);
    // A popup class registered later opens by its name with no change here.
    Resources::RegisterTemplate(PopupManager::TemplatePath("OptionPopup"),
                                [](GameObject* root) { root->AddComponent<OptionPopupStandIn>(); });
    // The same tab opened nothing a moment ago. That failed attempt is not remembered, so the
    // popup opens as soon as its template exists.
    Tap({L::kTabX[4], L::kTabY});
    ASSERT_EQ(ui->popupParent->childCount(), 1);
    EXPECT_NE(dynamic_cast<PopupBase*>(ui->popupParent->GetChild(0)->gameObject()->GetComponent<PopupBase>()), nullptr);
}

TEST_F(Lobby, NoticesOpenOnTheMainScreenUnlessHiddenForADayAndTermsOpenUntilAccepted) {
    Resources::RegisterTemplate(PopupManager::TemplatePath("NoticePopup"),
                                [](GameObject* root) { root->AddComponent<NoticePopupStandIn>(); });
    Resources::RegisterTemplate(PopupManager::TemplatePath("TermsPopup"),
                                [](GameObject* root) { root->AddComponent<TermsPopupStandIn>(); });
    bool badge = true;
    int loads = 0;
    // The hooks are static and these two refer to local variables, so they have to be cleared
    // before the test returns.
    MainSceneUI::hasNoticeBadge = [&] { return badge; };
    MainSceneUI::loadNoticesAndBadges = [&] { ++loads; };
    MainSceneUI::initNoticePopup = [](PopupBase* p, bool byButton) {
        // The cast is valid because the template registered above puts this very type on the
        // popup's root.
        auto* notice = static_cast<NoticePopupStandIn*>(p);
        notice->byButton = byButton;
        ++notice->inits;
    };
    struct Case {
        const char* name;
        bool badgeLit;
        bool hideForADay;
        long long hiddenSecondsAgo;
        bool opens;
    };
    int n = 0;
    // Hiding lasts 24 hours, or 86400 s. After 3600 s the notices stay closed; after 25 hours, or
    // 90000 s, they open again although the flag is still set. An unlit badge keeps them closed
    // too.
    for (Case c : {Case{"badge lit, not hidden", true, false, 0, true}, Case{"hidden an hour ago", true, true, 3600, false},
                   Case{"hidden 25 hours ago", true, true, 25 * 3600, true}, Case{"no badge", false, false, 0, false}}) {
        SCOPED_TRACE(c.name);
        badge = c.badgeLit;
        PlayerData::SetNotice24HourNoShow(c.hideForADay);
        // The stored value is the moment of hiding, so a hiding in the past is made by adding
        // negative seconds to the present.
        PlayerData::SetNotice24HourNoShowCheckTime(DateTime::Now().AddSeconds(-c.hiddenSecondsAgo));
        UI::isAlreadyShownTitle = true;  // the main-screen entry runs as the lobby opens
        UI* ui = OpenLobby();
        ++n;
        // Notices and badges are loaded once for each opening of the lobby, whether or not the
        // popup then opens.
        EXPECT_EQ(loads, n);
        EXPECT_EQ(OpenCount(ui->popupParent, "NoticePopup"), c.opens ? 1 : 0);
        if (c.opens) {
            NoticePopupStandIn* p = nullptr;
            for (Transform* child : ui->popupParent->children())
                if (auto* n = child->gameObject()->GetComponent<NoticePopupStandIn>(); n && child->gameObject()->activeSelf()) p = n;
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->inits, 1);  // set up as it opened, not left at its defaults
            EXPECT_FALSE(p->byButton);
        }
        // The terms are not accepted on this device yet: their popup opens too.
        EXPECT_EQ(OpenCount(ui->popupParent, "TermsPopup"), 1);
    }
    // Accepted: no terms popup. The notice tab opens the notices by button.
    PlayerData::SetTermsService(true);
    PlayerData::SetTermsPrivacy(true);
    // With the badge off the notices do not open by themselves, so the one counted after the tap
    // comes from the button.
    badge = false;
    UI* ui = OpenLobby();
    EXPECT_EQ(OpenCount(ui->popupParent, "TermsPopup"), 0);
    Tap({Scenes::LobbyLayout::kTabX[3], Scenes::LobbyLayout::kTabY});
    ASSERT_EQ(OpenCount(ui->popupParent, "NoticePopup"), 1);
    // The newest popup is the last child, which here is the one the tap opened.
    EXPECT_TRUE(ui->popupParent->GetChild(ui->popupParent->childCount() - 1)->gameObject()->GetComponent<NoticePopupStandIn>()->byButton);
    MainSceneUI::hasNoticeBadge = nullptr;
    MainSceneUI::loadNoticesAndBadges = nullptr;
    MainSceneUI::initNoticePopup = nullptr;
}

TEST_F(Lobby, TheLoginPanelShowsOnRequestAndReportsTheLinkingResult) {
    UI* ui = OpenLobby();
    ASSERT_FALSE(Shown(ui->loginUI));
    // The account events are raised directly, so the panel is tested without a login.
    Quillon::BackendServerBehaviour::onRequestFederation.Invoke();
    EXPECT_TRUE(Shown(ui->loginUI));
    EXPECT_TRUE(Shown(ui->facebookLogin->gameObject()));
    EXPECT_FALSE(Shown(ui->appleLogin->gameObject()));   // not an iPhone
    EXPECT_FALSE(Shown(ui->googleLogin->gameObject()));  // not Android
    Quillon::BackendServerBehaviour::onFaildFederation.Invoke("취소", Quillon::FederationType::Facebook);
    ASSERT_NE(TopAsk(), nullptr);
    EXPECT_EQ(TopAsk()->text->text, "Facebook 연동 실패\n\n[취소]");
    // After a failure the panel stays usable: the button can be pressed again, and the message
    // carries the reason in brackets. A success closes the panel.
    EXPECT_TRUE(ui->facebookLogin->interactable);
    AnswerOk();
    Quillon::BackendServerBehaviour::onSuccessFederation.Invoke("token", Quillon::FederationType::Facebook);
    EXPECT_FALSE(Shown(ui->loginUI));
    ASSERT_NE(TopAsk(), nullptr);
    EXPECT_EQ(TopAsk()->text->text, "Facebook 연동 성공");
}

TEST_F(Lobby, StartingARunWaitsForTheCoverAndTheBackgroundLoad) {
    UI* ui = OpenLobby();
    ASSERT_NE(ui->gameScene, nullptr);
    // The game scene starts loading with the lobby but is held back from activation, so the switch
    // can wait for the start of a run.
    EXPECT_FALSE(ui->gameScene->allowSceneActivation);
    PassTitle();
    Tap(L::kStartOrBuy);
    EXPECT_TRUE(ui->IsStarting());
    // The run needs both the cover and the load. The loop gives them up to 600 frames and ends as
    // soon as scene 1 is active.
    ASSERT_TRUE(h_.FramesUntil([] { return SceneManager::GetActiveSceneIndex() == 1; }, 600));
    EXPECT_TRUE(gameBuilt);
    LoadingUI* cover = LoadingUI::instance.get();
    ASSERT_NE(cover, nullptr);
    // The cover is opaque when the new scene is already active, so the switch itself is not seen.
    EXPECT_GE(cover->sg->alpha(), 1.f);
    // The lobby went away with its scene, and the shared pointer to it reads as null.
    EXPECT_EQ(UI::instance.get(), nullptr);
}

}  // namespace
