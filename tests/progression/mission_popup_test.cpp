// The mission popup on a signed-in guest: which tab it opens on, row states,
// claims paid once and only after the service stored them (also when two
// overlap), the event entry; and a whole path from a run that completes a
// mission to its claim, kept across a restart of the game.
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
        if (!canvas) OpenParent();
        return PopupManager::GetInstance()->OpenPopup<MissionPopup>();
    }
    MissionPopupItem* Row(MissionPopup* p, int mid) {
        for (MissionPopupItem* r : p->Rows())
            if (r->data.mid == mid) return r;
        return nullptr;
    }
    static bool Claimable(MissionPopupItem* r) {
        return r->rewardButton->gameObject()->activeSelf() && r->rewardButton->interactable &&
               !r->completedIcon->activeSelf();
    }
    static bool Claimed(MissionPopupItem* r) {
        return !r->rewardButton->gameObject()->activeSelf() && r->completedIcon->activeSelf();
    }
    // Three groups; the first two missions of group 10 done.
    void ThreeGroups() {
        Start({Mission(1, MissionType::RUN_ONCE, 10, RewardItemType::FISH, 300),
               Mission(2, MissionType::RUN_ONCE, 20, RewardItemType::GOLD_FISH, 7),
               Mission(3, MissionType::RUN_ONCE, 9000), Mission(4, MissionType::RUN_ONCE, 9000),
               Mission(5, MissionType::RUN_ONCE, 9000)},
              {Group(10, {1, 2, 3}), Group(20, {4}), Group(30, {5})});
        NewRun();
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
    BadgeManager::ReadBadge(BadgeType::MISSION, "1");
    BadgeManager::ReadBadge(BadgeType::MISSION, "2");
    PlayerData::SetMissionGroupIDX(2);
    p->Close();
    p = Open();
    EXPECT_EQ(p->currentIDX, 2);
    // Tabs beyond the current group are locked, the rest open; the focus follows the tab.
    EXPECT_TRUE(p->missionDifficultyButtons[0]->button->interactable);
    EXPECT_TRUE(p->missionDifficultyButtons[2]->button->interactable);
    EXPECT_FALSE(p->missionDifficultyButtons[3]->gameObject()->activeSelf());  // only three groups in play
    EXPECT_TRUE(p->missionDifficultyButtons[2]->focus->activeSelf());
    BadgeManager::NewBadge(BadgeType::MISSION, "GID20");
    p->Close();
    p = Open();
    EXPECT_EQ(p->currentIDX, 1);
    EXPECT_TRUE(p->missionDifficultyButtons[1]->badge->badgeObject->activeSelf());
    EXPECT_FALSE(p->missionDifficultyButtons[0]->badge->badgeObject->activeSelf());
}

TEST_F(PopupTest, RowsShowTheirStateAndAClaimPaysOnceAfterTheServiceStoredIt) {
    ThreeGroups();
    PlayerData::SetFishCount(1000);
    MissionPopup* p = Open();
    ASSERT_EQ(p->Rows().size(), 3u);
    MissionPopupItem* one = Row(p, 1);
    MissionPopupItem* three = Row(p, 3);
    EXPECT_TRUE(Claimable(one));
    EXPECT_EQ(one->missionProgress->text, "(1/1)");
    EXPECT_EQ(one->rewardCount->text, "300");
    EXPECT_FALSE(three->rewardButton->interactable);
    EXPECT_EQ(three->missionProgress->text, "(0/1)");

    // A refused write pays nothing; the row comes back when the popup is rebuilt.
    fault_->Fail("Update");
    platform::ui::EventSystem::ClickObject(one->rewardButton->gameObject());
    EXPECT_TRUE(Claimed(one));
    Settle();
    EXPECT_EQ(PlayerData::FishCount(), 1000);
    EXPECT_TRUE(PlayerData::MissionRewardRecv().empty());
    fault_->Fail("Update", false);
    p->UpdateMissionItem(0);
    one = Row(p, 1);
    EXPECT_TRUE(Claimable(one));

    platform::ui::EventSystem::ClickObject(one->rewardButton->gameObject());
    platform::ui::EventSystem::ClickObject(one->rewardButton->gameObject());
    Settle();
    EXPECT_EQ(PlayerData::FishCount(), 1300);
    EXPECT_EQ(PlayerData::MissionRewardRecv(), std::vector<int>{1});
    EXPECT_TRUE(Claimed(one));
    EXPECT_FALSE(BadgeManager::IsBadgeEnable(BadgeType::MISSION, "1"));
    one->OnClickReward();
    Settle();
    EXPECT_EQ(PlayerData::FishCount(), 1300);
}

TEST_F(PopupTest, TwoClaimsMadeBeforeEitherIsAnsweredAreBothKept) {
    ThreeGroups();
    PlayerData::SetGoldFishCount(0);
    MissionPopup* p = Open();
    Row(p, 1)->OnClickReward();
    Row(p, 2)->OnClickReward();
    Settle();
    Settle();
    EXPECT_EQ(PlayerData::MissionRewardRecv(), (std::vector<int>{1, 2}));
    EXPECT_EQ(PlayerData::GoldFishCount(), 7);
    auto rows = fault_->inner().GetMyRows("userdata").FlattenRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["MissionRewardRecv"], platform::Json::parse("[1,2]"));
}

TEST_F(PopupTest, TheEventEntryOpensOnlyForAFinishedGroupAndIsRecordedOnSuccess) {
    ThreeGroups();
    std::vector<int> opened;
    MissionPopup::MessageHandler page;
    int hidden = 0;
    MissionPopup::showJoinEvent = [&](int gid, MissionPopup::MessageHandler h) {
        opened.push_back(gid);
        page = std::move(h);
        return std::function<void()>([&] { ++hidden; });
    };
    MissionPopup* p = Open();
    EXPECT_FALSE(p->joinEvent->interactable);  // mission 3 is still open
    NewRun();
    score.SetMoveDistance(9000);
    Flush();
    p->OnClickDifficulty(1);
    p->OnClickDifficulty(0);
    ASSERT_TRUE(p->joinEvent->interactable);
    p->joinEvent->Press();
    ASSERT_EQ(opened, std::vector<int>{10});
    EXPECT_FALSE(p->joinEvent->interactable);
    page("close");
    EXPECT_TRUE(p->joinEvent->interactable);
    p->joinEvent->Press();
    page("{\"result\":\"success\"}");
    Settle();
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(Session::IsJoinEvents(10));
    EXPECT_TRUE(p->joinEventComplete->activeSelf());
    EXPECT_FALSE(p->joinEvent->gameObject()->activeSelf());
    auto asks = Testing::OpenAskPopups(canvas->transform());
    ASSERT_FALSE(asks.empty());
    EXPECT_EQ(asks.back()->text->text, "응모가 완료되었습니다.");
    MissionPopup::showJoinEvent = nullptr;
}

TEST_F(PopupTest, PressingTheTabShownKeepsItsRows) {
    ThreeGroups();
    MissionPopup* p = Open();
    auto before = p->Rows();
    p->missionDifficultyButtons[0]->button->Press();
    EXPECT_EQ(p->Rows(), before);
    EXPECT_FALSE(p->missionDifficultyButtons[1]->button->Press());  // not reached yet: locked
    EXPECT_EQ(p->Rows(), before);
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
    auto wire = [] {
        Scenes::RegisterPopupTemplates();
        Scenes::WireProgression();
    };
    wire();
    Session* s = GuestSession();
    h_.Frames(2);
    MissionManager* mm = MissionManager::Instance();
    ASSERT_FALSE(mm->activeMission.empty());
    const MissionData first = mm->activeMission.front()->data;
    ASSERT_EQ(first.type, MissionType::RUN_ONCE);
    ASSERT_EQ(first.rewardID, RewardItemType::FISH);
    const int fishBefore = PlayerData::FishCount();

    Testing::RegisterGameSceneWithHud(Testing::StraightMaps(60));
    platform::SceneManager::LoadScene(Scenes::kGameScene);
    h_.Frame();
    auto* gm = GameManager_InGame::instance;
    ASSERT_NE(gm, nullptr);
    ASSERT_TRUE(h_.FramesUntil([&] { return gm->isGameStart; }, 600));
    ASSERT_TRUE(h_.FramesUntil([&] { return mm->missionCompletedAlert->IsShow; }, 60 * 90));
    EXPECT_GE(gm->playerScore.MoveDistance(), static_cast<float>(first.Goal()));
    EXPECT_EQ(mm->missionCompletedAlert->completedMessage->text, first.completedMsg);
    gm->GameOver();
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
    Session::FlushUpdates();
    Settle();

    // The game starts again on the same data folder: signed in with the kept token.
    EndSession();
    platform::Engine::Get().Reset();
    platform::Engine::Get().SetHeadlessStep(1.0 / 60.0);
    platform::Prefs::Open("");
    wire();
    s = StartSession();
    ASSERT_TRUE(Session::IsInit());
    h_.Frames(2);
    EXPECT_EQ(PlayerData::FishCount(), fishBefore + first.rewardCount);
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
    row->OnClickReward();
    Settle();
    EXPECT_EQ(PlayerData::FishCount(), fishBefore + first.rewardCount);
    (void)s;
}

}  // namespace
