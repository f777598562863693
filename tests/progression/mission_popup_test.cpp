// The mission popup on a signed-in guest: which tab it opens on, row states,
// claims paid once and only after the service stored them (also when two
// overlap), the event entry; and a whole path from a run that completes a
// mission to its claim, kept across a restart of the game.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "community/ui_badge.h"
#include "lobby/ask_popup.h"
#include "platform/ui/ui_factory.h"
#include "platform/core/scene_manager.h"
#include "platform/ui/event_system.h"
#include "progression/mission_popup.h"
#include "run/player_controller.h"
#include "scenes/game/game_scene.h"
#include "tests/progression/mission_fixture.h"
#include "tests/runui/run_hud_fixture.h"

using namespace Mewlark;
using namespace testsupport;

namespace {

struct PopupTest : MissionTest {
    platform::ui::Canvas* canvas = nullptr;
    void OpenParent() {
        canvas = platform::ui::CreateCanvas("Popups", 10);
        PopupManager::GetInstance()->InitPopupParent(canvas->transform());
    }
    MissionPopup* Open() {
        // The canvas is made on the first call and kept, so a test can close and reopen the popup
        // under the same parent.
        if (!canvas) OpenParent();
        return PopupManager::GetInstance()->OpenPopup<MissionPopup>();
    }
    // Finds a row by mission id in the tab now shown and gives null when that tab has no such
    // mission. Look the row up again after the popup is reopened or its tab is rebuilt, since an
    // older pointer may belong to a row that has been replaced.
    MissionPopupItem* Row(MissionPopup* p, int mid) {
        for (MissionPopupItem* r : p->Rows())
            if (r->data.mid == mid) return r;
        return nullptr;
    }
    // An unfinished mission shows its button too, but not interactable, so visibility alone does
    // not make a row claimable.
    static bool Claimable(MissionPopupItem* r) {
        return r->rewardButton->gameObject()->activeSelf() && r->rewardButton->interactable &&
               !r->completedIcon->activeSelf();
    }
    // Reads the look of the row and not the stored data. A claim the service refused still looks
    // claimed here until the tab is rebuilt.
    static bool Claimed(MissionPopupItem* r) {
        return !r->rewardButton->gameObject()->activeSelf() && r->completedIcon->activeSelf();
    }
    // Three groups; the first two missions of group 10 done.
    void ThreeGroups() {
        // The 9000 goals are far beyond the 25 run below, so mission 3 keeps group 10 unfinished
        // and groups 20 and 30 stay untouched.
        Start({Mission(1, MissionType::RUN_ONCE, 10, RewardItemType::FISH, 300),
               Mission(2, MissionType::RUN_ONCE, 20, RewardItemType::GOLD_FISH, 7),
               Mission(3, MissionType::RUN_ONCE, 9000), Mission(4, MissionType::RUN_ONCE, 9000),
               Mission(5, MissionType::RUN_ONCE, 9000)},
              {Group(10, {1, 2, 3}), Group(20, {4}), Group(30, {5})});
        NewRun();
        // One move to 25 passes the goals 10 and 20 at once, and the completions must arrive in
        // chart order, 1 and then 2.
        score.SetMoveDistance(25);
        ASSERT_EQ(completedOrder, (std::vector<int>{1, 2}));
        Flush();
    }
};

TEST_F(PopupTest, OpensWhereSomethingNewWaitsElseAtTheCurrentGroup) {
    ThreeGroups();
    MissionPopup* p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->currentIDX, 0);  // missions 1 and 2 are unread
    // With both badges read nothing new waits in any tab, so the next opening has to fall back to
    // the stored group index, 2.
    BadgeManager::ReadBadge(BadgeType::MISSION, "1");
    BadgeManager::ReadBadge(BadgeType::MISSION, "2");
    PlayerData::SetMissionGroupIDX(2);
    // The tab is chosen while the popup opens, so a change in badges or group index shows after
    // closing and opening again.
    p->Close();
    p = Open();
    EXPECT_EQ(p->currentIDX, 2);
    // Tabs beyond the current group are locked, the rest open; the focus follows the tab.
    EXPECT_TRUE(p->missionDifficultyButtons[0]->button->interactable);
    EXPECT_TRUE(p->missionDifficultyButtons[2]->button->interactable);
    EXPECT_FALSE(p->missionDifficultyButtons[3]->gameObject()->activeSelf());  // only three groups in play
    EXPECT_TRUE(p->missionDifficultyButtons[2]->focus->activeSelf());
    // A badge can also name a whole group by its gid. Group 20 is at index 1, and its badge has to
    // win over the current group at index 2.
    BadgeManager::NewBadge(BadgeType::MISSION, "GID20");
    p->Close();
    p = Open();
    EXPECT_EQ(p->currentIDX, 1);
    EXPECT_TRUE(p->missionDifficultyButtons[1]->badge->badgeObject->activeSelf());
    // Group 10 shows no badge, because those of missions 1 and 2 were read above and a badge on
    // one group must not light another tab.
    EXPECT_FALSE(p->missionDifficultyButtons[0]->badge->badgeObject->activeSelf());
}

TEST_F(PopupTest, RowsShowTheirStateAndAClaimPaysOnceAfterTheServiceStoredIt) {
    ThreeGroups();
    // A round balance makes the reward easy to follow: one claim of mission 1 gives 1000 + 300 =
    // 1300, and a double payment would give 1600.
    PlayerData::SetFishCount(1000);
    MissionPopup* p = Open();
    ASSERT_EQ(p->Rows().size(), 3u);
    MissionPopupItem* one = Row(p, 1);
    MissionPopupItem* three = Row(p, 3);
    EXPECT_TRUE(Claimable(one));
    // A RUN_ONCE mission counts as one task, done or not. The text is therefore (1/1) or (0/1),
    // not the distance out of 10 or 9000.
    EXPECT_EQ(one->missionProgress->text, "(1/1)");
    EXPECT_EQ(one->rewardCount->text, "300");
    EXPECT_FALSE(three->rewardButton->interactable);
    EXPECT_EQ(three->missionProgress->text, "(0/1)");

    // A refused write pays nothing; the row comes back when the popup is rebuilt.
    fault_->Fail("Update");
    platform::ui::EventSystem::ClickObject(one->rewardButton->gameObject());
    // The row turns to claimed at the click, before the service has answered. The fish and the
    // list of received rewards wait for the answer, which is why they are checked after Settle.
    EXPECT_TRUE(Claimed(one));
    Settle();
    EXPECT_EQ(PlayerData::FishCount(), 1000);
    EXPECT_TRUE(PlayerData::MissionRewardRecv().empty());
    // The service accepts writes again, and rebuilding tab 0 draws its rows from the stored data,
    // where mission 1 is still unclaimed.
    fault_->Fail("Update", false);
    p->UpdateMissionItem(0);
    one = Row(p, 1);
    EXPECT_TRUE(Claimable(one));

    // Both clicks land before Settle, so the second comes while the first claim is still waiting
    // for its answer and must not send a second payment.
    platform::ui::EventSystem::ClickObject(one->rewardButton->gameObject());
    platform::ui::EventSystem::ClickObject(one->rewardButton->gameObject());
    Settle();
    EXPECT_EQ(PlayerData::FishCount(), 1300);
    EXPECT_EQ(PlayerData::MissionRewardRecv(), std::vector<int>{1});
    EXPECT_TRUE(Claimed(one));
    // Claiming also marks the mission's badge as read, so the claimed mission no longer pulls the
    // popup to its tab.
    EXPECT_FALSE(BadgeManager::IsBadgeEnable(BadgeType::MISSION, "1"));
    // Calls the handler directly, past the hidden button, so the refusal has to come from the
    // claim itself and not from the state of the button.
    one->OnClickReward();
    Settle();
    EXPECT_EQ(PlayerData::FishCount(), 1300);
}

TEST_F(PopupTest, TwoClaimsMadeBeforeEitherIsAnsweredAreBothKept) {
    ThreeGroups();
    PlayerData::SetGoldFishCount(0);
    MissionPopup* p = Open();
    // Neither claim is answered when the other is made, so the stored list is still empty for
    // both. If the second write were built from that list alone it would store [2] and lose
    // mission 1; the result has to be [1,2].
    Row(p, 1)->OnClickReward();
    Row(p, 2)->OnClickReward();
    Settle();
    Settle();
    EXPECT_EQ(PlayerData::MissionRewardRecv(), (std::vector<int>{1, 2}));
    EXPECT_EQ(PlayerData::GoldFishCount(), 7);
    // Reads the row held by the service behind the fault layer, since the local list could be
    // right while the stored one had lost a claim.
    auto rows = fault_->inner().GetMyRows("userdata").FlattenRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["MissionRewardRecv"], platform::Json::parse("[1,2]"));
}

TEST_F(PopupTest, TheEventEntryOpensOnlyForAFinishedGroupAndIsRecordedOnSuccess) {
    ThreeGroups();
    std::vector<int> opened;
    MissionPopup::MessageHandler page;
    int hidden = 0;
    // Stands in for the event page. It notes the gid, keeps the popup's message handler so that
    // the test can answer when it likes, and returns the function the popup calls to hide the
    // page.
    MissionPopup::showJoinEvent = [&](int gid, MissionPopup::MessageHandler h) {
        opened.push_back(gid);
        page = std::move(h);
        return std::function<void()>([&] { ++hidden; });
    };
    MissionPopup* p = Open();
    EXPECT_FALSE(p->joinEvent->interactable);  // mission 3 is still open
    NewRun();
    // 9000 reaches the goal of mission 3 in a single run, and with 1 and 2 already done group 10
    // is finished.
    score.SetMoveDistance(9000);
    Flush();
    // Pressing the tab already shown keeps it as it is, so the test goes to tab 1 and back to have
    // the event entry worked out again for group 10.
    p->OnClickDifficulty(1);
    p->OnClickDifficulty(0);
    ASSERT_TRUE(p->joinEvent->interactable);
    p->joinEvent->Press();
    ASSERT_EQ(opened, std::vector<int>{10});
    // The entry is locked while the page is open, so a second press cannot open a second page. The
    // message "close" unlocks it without recording a join.
    EXPECT_FALSE(p->joinEvent->interactable);
    page("close");
    EXPECT_TRUE(p->joinEvent->interactable);
    p->joinEvent->Press();
    // A success result, unlike "close", records group 10 as joined, and the finished mark then
    // takes the place of the button.
    page("{\"result\":\"success\"}");
    Settle();
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(Session::IsJoinEvents(10));
    EXPECT_TRUE(p->joinEventComplete->activeSelf());
    EXPECT_FALSE(p->joinEvent->gameObject()->activeSelf());
    auto asks = Testing::OpenAskPopups(canvas->transform());
    ASSERT_FALSE(asks.empty());
    EXPECT_EQ(asks.back()->text->text, "응모가 완료되었습니다.");
    // The hook is static and captures locals of this test by reference, so it is cleared before
    // they go out of scope.
    MissionPopup::showJoinEvent = nullptr;
}

TEST_F(PopupTest, PressingTheTabShownKeepsItsRows) {
    ThreeGroups();
    MissionPopup* p = Open();
    auto before = p->Rows();
    p->missionDifficultyButtons[0]->button->Press();
    // The lists hold pointers, so equality means the very same row objects, not new rows with
    // equal contents.
    EXPECT_EQ(p->Rows(), before);
    EXPECT_FALSE(p->missionDifficultyButtons[1]->button->Press());  // not reached yet: locked
    EXPECT_EQ(p->Rows(), before);
    // Moving the current group to index 1 unlocks that tab. The popup still opens on tab 0, where
    // missions 1 and 2 are unread, so the tab has to be pressed.
    PlayerData::SetMissionGroupIDX(1);
    p->Close();
    p = Open();
    p->missionDifficultyButtons[1]->button->Press();
    ASSERT_EQ(p->Rows().size(), 1u);
    EXPECT_EQ(p->Rows()[0]->data.mid, 4);
}

// The shipped charts: a run completes the first group's distance mission, its
// banner shows, the popup offers the reward, the claim pays once and stays
// claimed when the game starts again on the same data.
struct NewcomerPath : testsupport::SessionTest {};

TEST_F(NewcomerPath, ARunCompletesAMissionItsClaimPaysOnceAndStaysClaimedAfterARestart) {
    // Called for both starts of the game, each time before the session begins, because the login
    // sets up missions and badges through this wiring.
    auto wire = [] {
        Scenes::RegisterPopupTemplates();
        Scenes::WireProgression();
    };
    wire();
    Session* s = GuestSession();
    h_.Frames(2);
    MissionManager* mm = MissionManager::Instance();
    ASSERT_FALSE(mm->activeMission.empty());
    // A copy, because the live list changes when missions complete and again at the restart, while
    // these values are compared until the end.
    const MissionData first = mm->activeMission.front()->data;
    // The test depends on these two facts of the chart: a single run can complete the mission, and
    // the reward shows in the fish count.
    ASSERT_EQ(first.type, MissionType::RUN_ONCE);
    ASSERT_EQ(first.rewardID, RewardItemType::FISH);
    const int fishBefore = PlayerData::FishCount();

    // The test sends no input during the run, so the course is made of straight maps.
    Testing::RegisterGameSceneWithHud(Testing::StraightMaps(60));
    platform::SceneManager::LoadScene(Scenes::kGameScene);
    h_.Frame();
    auto* gm = GameManager_InGame::instance;
    ASSERT_NE(gm, nullptr);
    ASSERT_TRUE(h_.FramesUntil([&] { return gm->isGameStart; }, 600));
    // The limit is 60 * 90 = 5400 frames, which is 90 seconds of play at 60 frames a second.
    ASSERT_TRUE(h_.FramesUntil([&] { return mm->missionCompletedAlert->IsShow; }, 60 * 90));
    // The frame that completes the mission may carry the runner past the goal, so the distance is
    // at least the goal and need not equal it.
    EXPECT_GE(gm->playerScore.MoveDistance(), static_cast<float>(first.Goal()));
    EXPECT_EQ(mm->missionCompletedAlert->completedMessage->text, first.completedMsg);
    gm->GameOver();
    // Sends the completion to the service before the popup is opened to claim the reward.
    Session::FlushUpdates();
    Settle();

    platform::ui::Canvas* c = platform::ui::CreateCanvas("Popups", 10);
    PopupManager::GetInstance()->InitPopupParent(c->transform());
    auto* p = PopupManager::GetInstance()->OpenPopup<MissionPopup>();
    ASSERT_NE(p, nullptr);
    MissionPopupItem* row = nullptr;
    for (auto* r : p->Rows())
        if (r->data.mid == first.mid) row = r;
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->rewardButton->interactable);
    platform::ui::EventSystem::ClickObject(row->rewardButton->gameObject());
    Settle();
    EXPECT_EQ(PlayerData::FishCount(), fishBefore + first.rewardCount);
    // Whatever is still queued must be sent before the session ends, because the second start is
    // compared with what was kept.
    Session::FlushUpdates();
    Settle();

    // The game starts again on the same data folder: signed in with the kept token.
    EndSession();
    // The reset comes after the session has ended. Frame step, prefs and wiring are then set up
    // again, all before StartSession, which needs the kept token from the prefs.
    platform::Engine::Get().Reset();
    platform::Engine::Get().SetHeadlessStep(1.0 / 60.0);
    platform::Prefs::Open("");
    wire();
    s = StartSession();
    // JoinGuest is not called this time, so the session is signed in here on the strength of the
    // kept token alone.
    ASSERT_TRUE(Session::IsInit());
    h_.Frames(2);
    EXPECT_EQ(PlayerData::FishCount(), fishBefore + first.rewardCount);
    // Canvas, popup and row pointers from before the reset are replaced here and not used again.
    c = platform::ui::CreateCanvas("Popups", 10);
    PopupManager::GetInstance()->InitPopupParent(c->transform());
    p = PopupManager::GetInstance()->OpenPopup<MissionPopup>();
    ASSERT_NE(p, nullptr);
    row = nullptr;
    for (auto* r : p->Rows())
        if (r->data.mid == first.mid) row = r;
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->rewardButton->gameObject()->activeSelf());
    EXPECT_TRUE(row->completedIcon->activeSelf());
    // The button is hidden by now, so the handler is called directly: the claim read back after
    // the restart must block a second payment by itself.
    row->OnClickReward();
    Settle();
    EXPECT_EQ(PlayerData::FishCount(), fishBefore + first.rewardCount);
    (void)s;
}

}  // namespace

namespace {

// A picture server on a free loopback port, counting requests.
struct PictureServer {
    httplib::Server s;
    int port = 0;
    // Atomic, because the server's threads count while the test thread reads.
    std::atomic<int> hits{0};
    std::thread t;
    PictureServer() {
        s.Get("/prize.png", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content(Png(), "image/png");
        });
        // Answers as a normal image reply, so the request itself succeeds and the failure comes
        // from decoding the body.
        s.Get("/broken.png", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content("not a picture", "image/png");
        });
        // Binding happens before the thread starts, so the port is known when the constructor
        // returns. The wait after it holds the test back until the server is running.
        port = s.bind_to_any_port("127.0.0.1");
        t = std::thread([this] { s.listen_after_bind(); });
        while (!s.is_running()) std::this_thread::yield();
    }
    ~PictureServer() {
        // Stopping makes the listen call return, which lets the thread end. Joining first would
        // wait for ever.
        s.stop();
        t.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // A 40 x 20 picture (PNG).
    static std::string Png() {
        static const char bytes[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x28\x00\x00\x00\x14\x08\x06\x00\x00\x00\xff\x46\x7f\xbb\x00\x00\x00\x2c\x49\x44\x41\x54\x78\xda\xed\xce\x41\x11\x00\x00\x04\x00\x30\x39\x25\x16\x47\x03\x6a\x38\xb7\xc7\xfe\x8b\xae\x9c\xcb\x42\x50\x50\x50\x50\x50\x50\x50\x50\x50\x50\xf0\x73\x70\x01\xd5\x8d\x95\xa8\x72\x18\xbc\xb8\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
        // The bytes contain zeros, so a string built from the pointer alone would be cut at the
        // first one. The size comes from the array, less the zero that ends the literal.
        return std::string(bytes, sizeof bytes - 1);
    }
};

// Frames until pred holds, for up to `seconds` of wall-clock time: the
// picture requests run on threads of their own.
template <typename Pred>
bool FramesUntilAnswered(platform::TestHarness& h, Pred pred, double seconds = 10) {
    // The steady clock keeps the limit right even if the system time is changed meanwhile.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred() && std::chrono::steady_clock::now() < end) {
        h.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asks once more, so an answer that came with the last frame before the limit still counts.
    return pred();
}

TEST_F(PopupTest, APrizePictureIsDownloadedOnceAndABadOneIsLoggedWithItsAddress) {
    PictureServer server;
    // The cache is static and outlives a popup and a test, so it is emptied to make the request
    // count below belong to this test.
    MissionPopup::textureCache.clear();
    Start({Mission(1, MissionType::RUN_ONCE, 100), Mission(2, MissionType::RUN_ONCE, 100)},
          {Group(10, {1}), Group(20, {2})});
    // The port is known at run time only, so the addresses are filled in after Start, but before
    // the popup opens and asks for its picture.
    mm->allMissionGroups[0].rewardTextureURL = server.Url("/prize.png");
    mm->allMissionGroups[1].rewardTextureURL = server.Url("/broken.png");
    MissionPopup* p = Open();
    ASSERT_TRUE(FramesUntilAnswered(h_, [&] { return p->downloadTexture->gameObject()->activeSelf(); }));
    EXPECT_FALSE(p->prizePlaceholder->activeSelf());
    // The picture is shown at its own pixel size, 40 by 20, and not at a size fixed in the
    // template.
    EXPECT_EQ(p->downloadTexture->rectTransform()->sizeDelta(), (platform::Vector2{40, 20}));
    p->Close();
    p = Open();
    h_.Frame();
    EXPECT_TRUE(p->downloadTexture->gameObject()->activeSelf());  // from the cache, no second request
    EXPECT_EQ(server.hits.load(), 1);

    std::vector<std::string> errors;
    int h = platform::Log::AddListener([&](platform::LogLevel l, const std::string& m) {
        if (l == platform::LogLevel::Error) errors.push_back(m);
    });
    // Builds the second tab directly, since its button is still locked while group 10 is
    // unfinished.
    p->UpdateMissionItem(1);
    FramesUntilAnswered(h_, [&] { return !errors.empty(); });
    platform::Log::RemoveListener(h);
    ASSERT_FALSE(errors.empty());
    // rfind with position 0 can match at the very start only, so a result of 0 means the message
    // begins with the address line.
    EXPECT_EQ(errors[0].rfind("url : " + server.Url("/broken.png") + "\n", 0), 0u) << errors[0];
    // A failed picture leaves no entry in the cache, so a broken result is not served from there
    // later.
    EXPECT_EQ(MissionPopup::textureCache.count(server.Url("/broken.png")), 0u);
}

}  // namespace
