// Charts, notice and event pages, event entries, game logs, and the ranking
// calls with the component that pushes new records.
#include <gtest/gtest.h>

#include "online/ranking_manager.h"
#include "platform/base/log.h"
#include "playerdata/player_data.h"
#include "playerdata/user_default_data.h"
#include "tests/online/session_fixture.h"

using platform::BackendResult;
using platform::Json;
using Quillon::BackendServerBehaviour;
using Quillon::RankingData;
using testsupport::SessionTest;

namespace {

// Row and page types for the notice and event calls, which are templates over the list type. Only
// the fields these tests read are declared.
struct TestNotice {
    std::string title, inDate;
};
// A missing key gives an empty string instead of an exception, so rows with fewer fields still
// parse.
void from_json(const Json& j, TestNotice& n) {
    n.title = j.value("title", "");
    n.inDate = j.value("inDate", "");
}
struct TestNoticeList {
    std::vector<TestNotice> rows;
    std::string LastEvaluatedKey;
};
// A reply without rows throws here. LastEvaluatedKey is not read by this function, yet the paging
// test finds it set, so it has to be filled outside this conversion.
void from_json(const Json& j, TestNoticeList& l) { l.rows = j.at("rows").get<std::vector<TestNotice>>(); }

using ChartsTest = SessionTest;

TEST_F(ChartsTest, TheChartListIsReadOnceAndTheOperationsRecordIsKept) {
    Session* s = GuestSession();
    EXPECT_EQ(fault_->Count("GetChartList"), 1);  // by the default data at login
    // The login may already have read chart contents, so later checks count from this number.
    int contents = fault_->Count("GetChartContents");
    auto defaults = s->LoadChartData<std::vector<Mewlark::GlobalData::UserDefaultData>>("UserDefault");
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_EQ(defaults[0].GoldFishCount, 10);
    auto first = s->GetOperationsData();
    auto second = s->GetOperationsData();
    EXPECT_EQ(first.MissionGroupIDs, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(first, second);
    EXPECT_EQ(fault_->Count("GetChartList"), 1);
    // One read for LoadChartData and one for the first GetOperationsData. The second
    // GetOperationsData is served from the kept record.
    EXPECT_EQ(fault_->Count("GetChartContents"), contents + 2);
}

TEST_F(ChartsTest, AMissingChartAFailedReadOrABadCellIsAnErrorAndAnEmptyResult) {
    Session* s = GuestSession();
    // The cases run in order and share the fault state: the failure switched on in the second
    // stays on until the third switches it off.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* logged;
    } cases[] = {
        {"NoSuchChart", [] {}, "chart NoSuchChart is not in the chart list"},
        {"Operations", [&] { fault_->Fail("GetChartContents"); }, "chart Operations: its rows could not be read"},
        {"Operations",
         [&] {
             fault_->Fail("GetChartContents", false);
             fault_->Override("GetChartContents", [] {
                 // The read itself succeeds, but the list cell "1|x" has a second element that is
                 // not a number, so the conversion has to fail.
                 return BackendResult(200, Json{{"rows", Json::array({Json{{"MissionGroupIDs", {{"S", "1|x"}}}}})}});
             });
         },
         "chart Operations: "},
    };
    for (const Case& c : cases) {
        c.arrange();
        // Taken anew for each case, because exactly one error must be logged for each bad chart.
        long errors = platform::Log::Count(platform::LogLevel::Error);
        auto rows = s->LoadChartData<std::vector<Mewlark::GlobalData::OperationsData>>(c.name);
        EXPECT_TRUE(rows.empty()) << c.name;
        EXPECT_EQ(platform::Log::Count(platform::LogLevel::Error), errors + 1) << c.name;
        EXPECT_NE(platform::Log::LastMessage(platform::LogLevel::Error).find(c.logged), std::string::npos)
            << platform::Log::LastMessage(platform::LogLevel::Error);
    }
    // The override with the bad cell is still active. If this failed result were kept, the read
    // after removing the override would stay empty too.
    EXPECT_FALSE(s->GetOperationsData().MissionGroupIDs.has_value());  // not kept: the next call reads again
    fault_->Override("GetChartContents", nullptr);
    EXPECT_EQ(s->GetOperationsData().MissionGroupIDs, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(ChartsTest, NoticePagesCarryTheKeyOfTheNextPage) {
    // Three notices with a page size of 2: the first page holds the third and second and a key,
    // the next holds the first and an empty key, which marks the end.
    for (const char* title : {"1#first", "2#second", "3#third"}) Admin("admin/notice/add", {{"title", title}});
    Session* s = GuestSession();
    auto page1 = s->GetNoticeList<TestNoticeList>(2);
    ASSERT_TRUE(page1.has_value());
    EXPECT_EQ(page1->rows.size(), 2u);
    EXPECT_FALSE(page1->LastEvaluatedKey.empty());
    auto page2 = s->GetNoticeList<TestNoticeList>(2, page1->LastEvaluatedKey);
    ASSERT_TRUE(page2.has_value());
    ASSERT_EQ(page2->rows.size(), 1u);
    EXPECT_TRUE(page2->LastEvaluatedKey.empty());
    EXPECT_EQ(page1->rows[0].title, "3#third");  // newest first
    EXPECT_EQ(page2->rows[0].title, "1#first");
    auto events = s->GetEventList<TestNoticeList>(5);
    ASSERT_TRUE(events.has_value());
    EXPECT_TRUE(events->rows.empty());
    // A failed call gives nullopt, while a successful call without rows, like the event list
    // above, gives a value with an empty list.
    fault_->Fail("GetNoticeList");
    EXPECT_EQ(s->GetNoticeList<TestNoticeList>(2), std::nullopt);
}

TEST_F(ChartsTest, JoiningAnEventSetsItsFlagInTheMissionTable) {
    GuestSession();
    EXPECT_FALSE(BackendServerBehaviour::IsJoinEvents(7));
    std::vector<bool> results;
    BackendServerBehaviour::JoinedEvents(7, [&](const BackendResult& r) { results.push_back(r.IsSuccess()); });
    Settle();
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_TRUE(BackendServerBehaviour::IsJoinEvents(7));
    // Read from the backend row instead of through IsJoinEvents, so the flag is known to be stored
    // there. Event 7 maps to column MG7.
    EXPECT_EQ(fault_->inner().GetMyRows("mission").FlattenRows().at(0)["MG7"], true);
}

TEST_F(ChartsTest, GameLogsWaitForTheLoginAndCarryTheJoinTime) {
    platform::BackendParam p;
    p.Set("distance", 12);
    // Logged before a session exists. The entry has to wait through the session start, which is
    // not enough to send it, and go out once after the join.
    BackendServerBehaviour::Log("GameOver", p);
    Session* s = StartSession();
    h_.Frames(3);
    EXPECT_TRUE(fault_->GameLogs().empty());
    s->JoinGuest();
    Settle();
    auto logs = fault_->GameLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].first, "GameOver");
    EXPECT_EQ(logs[0].second["distance"], 12);
    EXPECT_EQ(logs[0].second["JoinTime"], fault_->inner().GetUserInDate());
    EXPECT_EQ(fault_->Count("InsertGameLog"), 1);
}

TEST_F(ChartsTest, NewRecordsArePostedToTheRankings) {
    Session* s = GuestSession();
    auto* go = platform::GameObject::Create("Rankings");
    // Added before the records are set, because this component is what turns a new record into a
    // ranking post.
    go->AddComponent<Quillon::RankingManager>();
    Mewlark::PlayerData::SetMaxMoveRecord(123.9f);
    Mewlark::PlayerData::SetCatRescueCount(4);
    Settle();
    // Scores are whole numbers: 123.9 becomes 123, where rounding would give 124.
    RankingData distance = s->GetMyRankingData("distance");
    EXPECT_EQ(distance.score, 123);  // truncated
    EXPECT_EQ(distance.rank, 1);
    EXPECT_EQ(distance.nickname, fault_->inner().GetNickname());
    EXPECT_EQ(s->GetMyRankingData("rescue").score, 4);

    std::optional<std::vector<RankingData>> page;
    // Tells a callback that delivered nullopt from one that never ran, since page is empty in both
    // cases.
    bool called = false;
    s->GetRankingDataList("distance", 1, 10, [&](std::optional<std::vector<RankingData>> list) {
        called = true;
        page = std::move(list);
    });
    Settle();
    ASSERT_TRUE(called);
    ASSERT_TRUE(page.has_value());
    ASSERT_EQ(page->size(), 1u);
    EXPECT_EQ((*page)[0].score, 123);

    fault_->Fail("GetRankList");
    // Only the flag is reset. page still holds the earlier list, so finding it empty below proves
    // the callback delivered nullopt.
    called = false;
    s->GetRankingDataList("distance", 1, 10, [&](std::optional<std::vector<RankingData>> list) {
        called = true;
        page = std::move(list);
    });
    Settle();
    EXPECT_TRUE(called);
    EXPECT_FALSE(page.has_value());

    fault_->Fail("GetMyRank");
    // A failed read gives a usable record: score and rank 0, with the player's own nickname.
    RankingData placeholder = s->GetMyRankingData("distance");
    EXPECT_EQ(std::make_tuple(placeholder.score, placeholder.rank), std::make_tuple(0, 0));
    EXPECT_EQ(placeholder.nickname, fault_->inner().GetNickname());

    platform::Destroy(go);  // unsubscribes
    h_.Frame();
    // Counted after the component is gone. 500 beats the earlier 123, so a subscription left
    // behind would post it and raise the count.
    int posted = fault_->Count("UpdateUserScore");
    Mewlark::PlayerData::SetMaxMoveRecord(500.f);
    Settle();
    EXPECT_EQ(fault_->Count("UpdateUserScore"), posted);
}

TEST_F(ChartsTest, AFailedRankingRowReadCreatesNoSecondRow) {
    failAtStart_["GetMyRows"] = false;
    Session* s = StartSession();
    fault_->Fail("GetMyRows");
    // A failed read must not be taken for "no row yet". Doing so would insert a second row for a
    // player who already has one, so neither an insert nor a row id is allowed here.
    s->RankingTableInitialize();
    EXPECT_EQ(fault_->Count("Insert"), 0);
    EXPECT_TRUE(BackendServerBehaviour::rankingConfigures()["distance"].UserInDate.empty());
    fault_->Fail("GetMyRows", false);
    s->JoinGuest();
    Settle();
    Quillon::BackendServerBehaviour::UpdateRankData("distance", 9);
    Settle();
    // Once reads work again, the join and the score update together leave exactly one row.
    EXPECT_EQ(fault_->inner().GetMyRows("distance").FlattenRows().size(), 1u);
    EXPECT_EQ(s->GetMyRankingData("distance").score, 9);
}

}  // namespace
