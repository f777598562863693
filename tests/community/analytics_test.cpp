// Analytics records: each trigger writes one record to the service's game log
// and to the analytics SDK's event file; the device token stays the same
// across starts.
#include <fstream>

#include "online/analytics_push_sdk.h"
#include "online/log_analytics_manager.h"
#include "platform/analytics/analytics.h"
#include "playerdata/player_data.h"
#include "progression/mission_manager.h"
#include "runui/game_over_ui.h"
#include "tests/community/community_fixture.h"

using namespace Mewlark;
using namespace testsupport;
using platform::Json;

namespace {

// The tests install a desktop analytics SDK that writes into the test's own directory, sign a
// guest in, and fire the game's triggers by hand. What a trigger leaves behind is then read from
// two places: the SDK's event file, parsed line by line, and the game log held by the fake
// service. The SDK is installed before the community wiring and the sign-in, and a few frames pass
// before the test body, so collection is already on when the first trigger fires.
struct AnalyticsTest : CommunityTest {
    std::shared_ptr<platform::analytics::DesktopAnalyticsSdk> sdk;
    void SetUp() override {
        CommunityTest::SetUp();
        sdk = std::make_shared<platform::analytics::DesktopAnalyticsSdk>(dir_.path());
        platform::analytics::SetSdk(sdk);
        Mewlark::Scenes::WireCommunity();
        SignIn();
        h_.Frames(3);  // the SDK's dependency check answers; collection is on
    }
    void TearDown() override {
        // SetSdk changes state outside the fixture, so it is undone here, or a later test would
        // find an SDK writing into this test's directory.
        platform::analytics::SetSdk(nullptr);
        CommunityTest::TearDown();
    }
    std::vector<Json> Events() {
        std::vector<Json> out;
        std::ifstream in(sdk->EventFile());
        // One JSON object per line, in the order written. A file that cannot be opened gives an
        // empty list, because the first getline fails.
        for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
        return out;
    }
};

// Records are compared by position, so the order of the triggers must match the order of the
// expected list.
TEST_F(AnalyticsTest, EachTriggerWritesOneRecordToTheGameLogAndTheEventFile) {
    ASSERT_TRUE(sdk->AnalyticsCollectionEnabled());
    EXPECT_EQ(sdk->userId(), fault_->GetUserInDate());
    PlayerData::SetPlayerUpgradeLev(GlobalData::SkillType::FISH_BOX, 5);
    PlayerData::SetMaxMoveRecord(321.5f);
    // The record is expected to carry a total of 2, not the index 3 set here.
    PlayerData::CharHaveList.SetTo(3, true);
    MissionManager::onMissionComplete.Invoke(101);
    MissionManager::onMissionGroupComplete.Invoke(1);
    GameOverUI::onGameOverMessage.Invoke("CONTINUE_FISH");
    GameOverUI::onGameOverRestartCount.Invoke(2);
    // Three calls must give three records with count 1 each, not one record with count 3. That
    // makes ten records from eight kinds of trigger.
    for (int i = 0; i < 3; ++i) Quillon::LogAnalyticsManager::OnDonation();
    h_.Frames(2);
    Settle();

    std::vector<std::pair<std::string, Json>> expected = {
        {"Skill_Upgrade", {{"S3", 5}}},          {"MaxMoveRecord", {{"maxDistance", 321.5}}},
        {"Buy_Cat", {{"total", 2}}},             {"Mission_Complete", {{"count", 1}}},
        {"Mission_Group_Complete", {{"count", 1}}}, {"GameOver", {{"CONTINUE_FISH", 1}}},
        {"GameOver_Restart", {{"once_play", 2}}}, {"Donation_CatRescue", {{"count", 1}}},
        {"Donation_CatRescue", {{"count", 1}}},  {"Donation_CatRescue", {{"count", 1}}}};
    std::vector<Json> events = Events();
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i]["event"], expected[i].first) << i;
        // Only the expected keys are compared, so additional fields in an event do not fail the
        // test.
        for (auto& [k, v] : expected[i].second.items()) EXPECT_EQ(events[i][k], v) << expected[i].first;
    }
    auto logs = fault_->GameLogs();
    ASSERT_EQ(logs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(logs[i].first, expected[i].first);
        EXPECT_TRUE(logs[i].second.contains("JoinTime"));
    }
}

TEST_F(AnalyticsTest, TheDeviceTokenIsKeptAcrossStartsAndASecondStarterGoes) {
    std::string token = sdk->DeviceToken();
    ASSERT_FALSE(token.empty());
    // A second SDK object over the same directory plays the next start: an equal token can only
    // come from what the first one left there.
    platform::analytics::DesktopAnalyticsSdk again(dir_.path());
    EXPECT_EQ(again.DeviceToken(), token);
    EXPECT_EQ(Session::pushDeviceToken(), token);
    auto* second = platform::GameObject::Create("AnalyticsPushSDK2");
    second->AddComponent<Quillon::AnalyticsPushSDK>();
    h_.Frames(2);
    EXPECT_NE(Quillon::AnalyticsPushSDK::instance(), nullptr);
    EXPECT_NE(Quillon::AnalyticsPushSDK::instance()->gameObject(), second);
}

}  // namespace
