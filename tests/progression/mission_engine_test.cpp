// The mission engine on a signed-in guest: progress rules, completion order,
// group advance, stored totals and progress texts.
#include "tests/progression/mission_fixture.h"

using namespace Mewlark;
using namespace testsupport;

namespace {

TEST_F(MissionTest, ARunOnceMissionCountsWithinOneRunAcrossAContinueButNotAcrossRuns) {
    Start({Mission(1, MissionType::RUN_ONCE, 500)}, {Group(10, {1})});
    ASSERT_EQ(LiveMids(), std::vector<int>{1});
    NewRun();
    score.SetMoveDistance(300);
    GameOver();
    NewRun();
    score.SetMoveDistance(300);
    EXPECT_TRUE(completedOrder.empty());  // two runs of 300 m are not 500 m in one run
    GameOver();
    // A continue keeps the run's distance: 300 m, then 250 m more.
    score.SetMoveDistance(499);
    // One metre short of the goal. No NewRun came after the last GameOver, which is what makes
    // this a continue of the same run.
    EXPECT_TRUE(completedOrder.empty());
    score.SetMoveDistance(550);
    EXPECT_EQ(completedOrder, std::vector<int>{1});
    EXPECT_EQ(PlayerData::MissionCompleted(), std::vector<int>{1});
}

TEST_F(MissionTest, AnAccumulatingMissionStartsFromItsStoredTotalAndStoresItAtEveryGameOver) {
    // Mission 3 is out of reach here and keeps group 10 open after mission 2 completes.
    Start({Mission(2, MissionType::RUN_ACC, 1000), Mission(3, MissionType::RUN_ONCE, 5000)}, {Group(10, {2, 3})});
    Session::UpdateMyMissionData(2, 800.f);
    Flush();
    mm->InitializeWithClearCache();  // the missions go live again on the stored total
    h_.Frames(2);
    NewRun();
    score.SetMoveDistance(150);
    GameOver();
    Flush();
    EXPECT_FLOAT_EQ(Session::GetMyMissionData<float>(2, 0.f), 950.f);
    EXPECT_EQ(MissionManager::GetMyProgressString(mm->allMissions[0]), "950/1,000");
    NewRun();
    score.SetMoveDistance(49);
    // The 950 stored at the last game over plus 49 is 999; the next distance, 51, takes it to
    // 1001.
    EXPECT_TRUE(completedOrder.empty());
    score.SetMoveDistance(51);
    EXPECT_EQ(completedOrder, std::vector<int>{2});
    Flush();
    // No GameOver came after the last distance, so the total was stored without waiting for one.
    EXPECT_FLOAT_EQ(Session::GetMyMissionData<float>(2, 0.f), 1001.f);
}

TEST_F(MissionTest, AGroupFinishedMidRunOpensTheNextAtOnceAndItsMissionsCountFromThere) {
    // Mission 4 has the type and goal of mission 1, so it would complete at once if it counted
    // from the run's start instead of from 120 m.
    Start({Mission(1, MissionType::RUN_ONCE, 100), Mission(4, MissionType::RUN_ONCE, 100),
           Mission(5, MissionType::BUY_CAT, 1)},
          {Group(10, {1}), Group(20, {4, 5})});
    NewRun();
    score.SetMoveDistance(120);
    // Group 10 is done; group 20 went live inside the same change. Its cat
    // mission (one cat: owned from the start) completed as it went live.
    EXPECT_EQ(completedOrder, (std::vector<int>{1, 5}));
    // A position in the group list, not a gid: 1 is group 20. The badge below is keyed by the gid
    // instead.
    EXPECT_EQ(PlayerData::MissionGroupIDX(), 1);
    EXPECT_TRUE(BadgeManager::IsBadgeEnable(BadgeType::MISSION, "GID10"));
    score.SetMoveDistance(150);
    // 219 - 120 is 99, one short of the goal; 221 gives 101.
    score.SetMoveDistance(219);
    EXPECT_EQ(completedOrder, (std::vector<int>{1, 5}));  // 100 m counted from 120 m
    score.SetMoveDistance(221);
    EXPECT_EQ(completedOrder, (std::vector<int>{1, 5, 4}));
    EXPECT_EQ(PlayerData::MissionGroupIDX(), 2);

    // The alerts play one after another, in completion order.
    std::vector<std::string> shown;
    MissionCompletedAlert* alert = mm->missionCompletedAlert;
    // Runs until the queue is empty and the last alert is gone, with 1200 frames as a stop for an
    // alert that hangs.
    for (int frame = 0; frame < 1200 && (alert->IsShow || !mm->completed.empty()); ++frame) {
        // An alert stays up over several frames, so its text is noted only when it differs from
        // the last one noted.
        if (alert->IsShow && (shown.empty() || shown.back() != alert->completedMessage->text))
            shown.push_back(alert->completedMessage->text);
        h_.Frame();
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"done 1", "done 5", "done 4"}));
    EXPECT_FALSE(alert->IsShow);
    EXPECT_TRUE(LiveMids().empty());
}

// The banner the game builds stays out of sight until a mission completes,
// and goes away again after its alert.
TEST_F(MissionTest, TheBannerIsHiddenUntilAMissionCompletesAndAfterItsAlert) {
    Start({Mission(1, MissionType::RUN_ONCE, 100)}, {Group(10, {1})});
    MissionCompletedAlert* alert = mm->missionCompletedAlert;
    ASSERT_NE(alert->banner, nullptr);
    EXPECT_FALSE(alert->banner->gameObject()->activeSelf());
    NewRun();
    score.SetMoveDistance(150);
    // The limits are in frames: up to 60 for the alert to appear and 300 for it to go, so its
    // exact length is not pinned.
    ASSERT_TRUE(h_.FramesUntil([&] { return alert->IsShow; }, 60));
    EXPECT_TRUE(alert->banner->gameObject()->activeSelf());
    ASSERT_TRUE(h_.FramesUntil([&] { return !alert->IsShow; }, 60 * 5));
    EXPECT_FALSE(alert->banner->gameObject()->activeSelf());
}

TEST_F(MissionTest, EveryGroupClearedLeavesNothingLive) {
    Start({Mission(1, MissionType::RUN_ONCE, 100)}, {Group(10, {1})});
    // The list has one group, at position 0, so 1 points past its end. The 500 m below would
    // complete mission 1 if it were still live.
    PlayerData::SetMissionGroupIDX(1);
    mm->InitializeWithClearCache();
    h_.Frames(2);
    EXPECT_TRUE(LiveMids().empty());
    NewRun();
    score.SetMoveDistance(500);
    EXPECT_TRUE(completedOrder.empty());
}

TEST_F(MissionTest, CollectionMissionsTestAtStartAndAtEveryChange) {
    Start({Mission(6, MissionType::SKILL_UPGRADE, 3), Mission(7, MissionType::BUY_CAT, 3),
           Mission(8, MissionType::RESCUE_CAT, 3)},
          {Group(10, {6, 7, 8})});
    // Levels add up over the skills: 2 here is one short of 3, and the 1 for FISH_BONUS completes
    // mission 6.
    PlayerData::SetPlayerUpgradeLev(GlobalData::SkillType::INVINCIBLE, 2);
    PlayerData::CharHaveList.SetTo(4, true);
    EXPECT_TRUE(completedOrder.empty());
    PlayerData::SetPlayerUpgradeLev(GlobalData::SkillType::FISH_BONUS, 1);
    // The third cat: one is owned from the start and cat 4 came above.
    PlayerData::CharHaveList.SetTo(9, true);
    EXPECT_EQ(completedOrder, (std::vector<int>{6, 7}));
    // Mission 8 is still open, so the group does not advance.
    EXPECT_EQ(PlayerData::MissionGroupIDX(), 0);
}

TEST_F(MissionTest, ARescueMissionCountsTheCatsOfEveryCreditedRunFromItsStoredTotal) {
    Start({Mission(8, MissionType::RESCUE_CAT, 3)}, {Group(10, {8})});
    PlayerData::SetCatRescueCount(2);
    Flush();
    EXPECT_EQ(MissionManager::GetMyProgressString(mm->allMissions[0]), "2/3");
    mm->InitializeWithClearCache();  // as at the next start: the stored total comes back
    h_.Frames(2);
    PlayerData::SetCatRescueGetRewardCount(25);  // a donation spends cats; it is no rescue
    // The count is a total, not an addition: 2 again leaves the mission at 2 of 3, where adding
    // would give 4 and complete it.
    PlayerData::SetCatRescueCount(2);
    EXPECT_TRUE(completedOrder.empty());
    PlayerData::SetCatRescueCount(3);
    EXPECT_EQ(completedOrder, std::vector<int>{8});
}

TEST_F(MissionTest, ProgressTextsFollowTheirType) {
    Start({Mission(1, MissionType::RUN_ONCE, 100)}, {Group(10, {1})});
    // 1250.6 is shown rounded as 1,251, and -5 as 0. Totals are stored under the mission id, and
    // the cases reuse id 21 with other goals and types to read the same one back.
    Session::UpdateMyMissionData(21, 1250.6f);
    Session::UpdateMyMissionData(22, -5.f);
    Flush();
    PlayerData::CharHaveList.SetTo(3, true);
    PlayerData::SetPlayerUpgradeLev(GlobalData::SkillType::FISH_BOX, 7);
    PlayerData::SetMissionCompleted({31});
    // A shown value is capped at its goal, as 1,251 of 1,000 becomes 1,000/1,000. The two cats are
    // the one from the start and cat 3. RUN_ONCE and FISH show 1/1 or 0/1 by whether the id is in
    // the completed list, so their goal of 300 does not appear.
    struct Case {
        MissionData data;
        const char* text;
    } cases[] = {
        {Mission(21, MissionType::RUN_ACC, 2000), "1,251/2,000"},
        {Mission(22, MissionType::RUN_ACC, 2000), "0/2,000"},
        {Mission(21, MissionType::RUN_ACC, 1000), "1,000/1,000"},
        {Mission(21, MissionType::RESCUE_CAT, 5000), "1,251/5,000"},
        {Mission(23, MissionType::BUY_CAT, 5), "2/5"},
        {Mission(23, MissionType::BUY_CAT, 1), "1/1"},
        {Mission(24, MissionType::SKILL_UPGRADE, 10), "7/10"},
        {Mission(31, MissionType::RUN_ONCE, 300), "1/1"},
        {Mission(32, MissionType::FISH, 300), "0/1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MissionManager::GetMyProgressString(c.data), c.text) << c.data.mid << " " << c.text;
    MissionData odd = Mission(40, MissionType::RUN_ONCE, 1);
    odd.type = static_cast<MissionType>(9);
    EXPECT_EQ(MissionManager::GetMyProgressString(odd), "-");
}

TEST_F(MissionTest, AnAccountSwitchDropsTheLiveMissionsAndBuildsTheNewAccountsOnes) {
    Start({Mission(1, MissionType::RUN_ONCE, 100), Mission(2, MissionType::RUN_ONCE, 200)}, {Group(10, {1, 2})});
    NewRun();
    score.SetMoveDistance(150);
    EXPECT_EQ(LiveMids(), std::vector<int>{2});
    s->ClearCache();  // as after a federation into another account
    PlayerData::SetMissionCompleted({});  // that account has completed nothing
    h_.Frames(2);
    // Mission 1 left the live list when it completed at 150 m. It is back because the completed
    // list is what rules it out, and that list is now empty.
    EXPECT_EQ(LiveMids(), (std::vector<int>{1, 2}));
}

TEST(MissionChartTest, RowsReadTypesByNameOrNumberAndRefuseABadCell) {
    using platform::Json;
    // Numbers come as text here, so "104" has to read as an int; the goal is taken from args.
    auto m = Json::parse(R"({"type":"RUN_ACC","mid":"104","rewardID":"1","rewardCount":"20",
        "rewardDes":"황금 물고기 20","title":"t","des":"누적 5000m 달리기","completedMsg":"m","args":"5000"})")
                 .get<MissionData>();
    EXPECT_EQ(m.type, MissionType::RUN_ACC);
    EXPECT_EQ(m.mid, 104);
    EXPECT_EQ(m.rewardID, RewardItemType::GOLD_FISH);
    EXPECT_EQ(m.Goal(), 5000);
    EXPECT_EQ(Json::parse(R"({"type":"3","mid":1,"rewardID":"GOLD_FISH","args":"2"})").get<MissionData>().type,
              MissionType::BUY_CAT);
    // An unknown type name, an id that is no number, a bad piece in args and a number that is no
    // mission type: each must throw instead of giving a default.
    for (const char* bad : {R"({"type":"RUN_FAST","mid":1})", R"({"type":"RUN_ONCE","mid":"x"})",
                            R"({"type":"RUN_ONCE","mid":1,"args":"10|a"})", R"({"type":7,"mid":1})"})
        EXPECT_THROW(Json::parse(bad).get<MissionData>(), Json::exception) << bad;
    auto g = Json::parse(R"({"gid":"2","mids":"201|202|203","rewardTextureURL":"https://x/p.png"})")
                 .get<MissionGroupData>();
    EXPECT_EQ(g.mids, (std::vector<int>{201, 202, 203}));
}

}  // namespace
