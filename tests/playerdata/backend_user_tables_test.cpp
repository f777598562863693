// The server table layer over the embedded service: batching of queued
// updates, row find-or-create, typed reads with write-back of defaults, and
// what happens when the service cannot be reached.
#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/core/time.h"
#include "playerdata/backend_user_tables.h"
#include "tests/playerdata/store_fixture.h"

using platform::Json;
using Quillon::BackendUserTables;
using testsupport::StoreTest;

namespace {

class TablesTest : public StoreTest {};

// 25 columns queued for userdata leave as 10, 10 and 5. The mission update shares the flushes but
// goes out under its own table, so it takes no place in the userdata batches.
TEST_F(TablesTest, QueuedUpdatesLeaveTenColumnsPerTablePerFlushInQueueOrder) {
    for (int i = 0; i < 25; ++i) BackendUserTables::UpdateMyDataEnqueue("C" + std::to_string(i), i);
    BackendUserTables::UpdateMyMissionData(7, 3);
    std::vector<size_t> sizes;
    // The fourth flush finds the userdata queue empty. It must send nothing, or sizes would hold a
    // fourth entry.
    for (int frame = 0; frame < 4; ++frame) {
        // Updates() keeps growing over the test, so the count before the flush marks where this
        // frame's updates begin.
        size_t before = backend_->Updates().size();
        Flush();
        auto updates = backend_->Updates();
        for (size_t i = before; i < updates.size(); ++i)
            if (updates[i].table == "userdata") sizes.push_back(updates[i].param.size());
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{10, 10, 5}));
    Json row = Row("userdata");
    for (int i = 0; i < 25; ++i) EXPECT_EQ(row["C" + std::to_string(i)], i);
    EXPECT_EQ(Row("mission")["M7"], 3);  // mission 7 is column M7 of "mission"
    EXPECT_EQ(BackendUserTables::PendingUpdates("userdata"), 0u);
}

// Queuing a column that is already waiting replaces its value, so three calls make one update of
// two columns.
TEST_F(TablesTest, TheLaterOfTwoValuesForOneColumnWins) {
    BackendUserTables::UpdateMyDataEnqueue("FishCount", 100);
    BackendUserTables::UpdateMyDataEnqueue("GoldFishCount", 5);
    BackendUserTables::UpdateMyDataEnqueue("FishCount", 250);
    Flush();
    auto updates = backend_->Updates();
    ASSERT_EQ(updates.size(), 1u);
    // FishCount stands first, where its first call put it, but carries 250 from the last call.
    EXPECT_EQ(updates[0].param, platform::OrderedJson::parse(R"({"FishCount":250,"GoldFishCount":5})"));
    EXPECT_EQ(Row("userdata")["FishCount"], 250);
}

TEST_F(TablesTest, AFlushFindsTheExistingRowOrCreatesOne) {
    InsertRow("userdata", {{"FishCount", 7}});
    // inDate identifies a row. It is noted before the flush to show that the flush addressed this
    // very row.
    std::string existing = Row("userdata")["inDate"];
    BackendUserTables::UpdateMyDataEnqueue("GoldFishCount", 3);
    BackendUserTables::UpdateDataEnqueue("mission", "M1", 2);  // no mission row yet
    Flush();
    EXPECT_EQ(BackendUserTables::UserTableInDate("userdata"), existing);
    EXPECT_EQ(Row("userdata")["FishCount"], 7);
    EXPECT_EQ(Row("userdata")["GoldFishCount"], 3);
    EXPECT_EQ(Row("mission")["M1"], 2);
    // Still one row: a flush that inserted without looking first would leave two, with the new
    // columns split from FishCount 7.
    EXPECT_EQ(backend_->inner().GetMyRows("userdata").FlattenRows().size(), 1u);
}

// Without a row's inDate there is nothing to update, so the batch stays queued and the lookup
// itself is held back for five seconds.
TEST_F(TablesTest, ABatchWithNoRowToAddressIsKeptAndRetriedEveryFiveSeconds) {
    // The failure stays switched on until Fail is called again with false.
    backend_->Fail("GetMyRows");
    BackendUserTables::UpdateMyDataEnqueue("FishCount", 42);
    Flush();
    EXPECT_EQ(backend_->Count("GetMyRows"), 1);
    EXPECT_EQ(BackendUserTables::PendingUpdates("userdata"), 1u);
    for (int i = 0; i < 10; ++i) {  // frames inside the five seconds ask nothing
        h_.Frame();
        Flush();
    }
    EXPECT_EQ(backend_->Count("GetMyRows"), 1);
    backend_->Fail("GetMyRows", false);
    // 5.1 seconds steps just past the wait, so the next flush may look the row up again.
    h_.Seconds(5.1);
    // The new column joins the one kept from the failed flush, and a single flush must deliver
    // both.
    BackendUserTables::UpdateMyDataEnqueue("GoldFishCount", 9);
    Flush();
    EXPECT_EQ(BackendUserTables::PendingUpdates("userdata"), 0u);
    EXPECT_EQ(Row("userdata")["FishCount"], 42);
    EXPECT_EQ(Row("userdata")["GoldFishCount"], 9);
}

// Unlike a failed row lookup, which keeps its batch, a failed Update drops it: the value 5 is gone
// and the row keeps 1.
TEST_F(TablesTest, AFailedUpdateIsLoggedAndNotQueuedAgain) {
    InsertRow("userdata", {{"FishCount", 1}});
    backend_->Fail("Update");
    // Errors are compared with a count taken beforehand, since earlier logging may already have
    // raised it.
    long errors = platform::Log::Count(platform::LogLevel::Error);
    BackendUserTables::UpdateMyDataEnqueue("FishCount", 5);
    Flush();
    EXPECT_GT(platform::Log::Count(platform::LogLevel::Error), errors);
    EXPECT_NE(platform::Log::LastMessage(platform::LogLevel::Error).find("table : userdata"), std::string::npos);
    EXPECT_EQ(BackendUserTables::PendingUpdates("userdata"), 0u);
    EXPECT_EQ(Row("userdata")["FishCount"], 1);
}

TEST_F(TablesTest, TypedReadsWriteBackMissingColumnsAndKeepMistypedOnes) {
    InsertRow("userdata", {{"FishCount", "lots"}, {"GoldFishCount", 12}, {"MaxMoveRecord", 88.5},
                           {"MissionCompleted", {101, 102}}, {"TermsService", true}, {"Name", nullptr}});
    long errors = platform::Log::Count(platform::LogLevel::Error);
    // Defaults here differ from the stored values where it matters: 12 can only come from the row,
    // 10 only from the fallback.
    EXPECT_EQ(BackendUserTables::GetMyData<int>("GoldFishCount", 10), 12);
    EXPECT_FLOAT_EQ(BackendUserTables::GetMyData<float>("MaxMoveRecord", 0), 88.5f);
    EXPECT_EQ(BackendUserTables::GetMyData<std::vector<int>>("MissionCompleted", {}), (std::vector<int>{101, 102}));
    EXPECT_TRUE(BackendUserTables::GetMyData<bool>("TermsService", false));
    // A column that is present but null reads as no value. It gives neither the default "x" nor an
    // error.
    EXPECT_EQ(BackendUserTables::GetMyDataOrNull<std::string>("Name", "x"), std::nullopt);
    EXPECT_EQ(platform::Log::Count(platform::LogLevel::Error), errors);

    // A column of the wrong kind: an error naming it, the default, no write-back.
    EXPECT_EQ(BackendUserTables::GetMyData<int>("FishCount", 2000), 2000);
    EXPECT_NE(platform::Log::LastMessage(platform::LogLevel::Error).find("column FishCount"), std::string::npos);
    // A number is not converted to bool: 12 counts as a mistyped column, so the default false
    // comes back.
    EXPECT_EQ(BackendUserTables::GetMyData<bool>("GoldFishCount", false), false);
    EXPECT_EQ(BackendUserTables::PendingUpdates("userdata"), 0u);

    // A missing column: its default is queued, exactly once per read.
    EXPECT_EQ(BackendUserTables::GetMyData<int>("CatRescueCount", 0), 0);
    EXPECT_EQ(BackendUserTables::PendingUpdates("userdata"), 1u);
    Flush();
    Json row = Row("userdata");
    EXPECT_EQ(row["CatRescueCount"], 0);
    EXPECT_EQ(row["FishCount"], "lots");  // the stored value is left as it was
    // The count stays at 2 although Row has read the table by now, so the fixture's own look at
    // the row is not counted.
    EXPECT_EQ(backend_->Count("GetMyRows"), 2);  // one row read for all the columns, one for the flush
}

TEST_F(TablesTest, ANewPlayersFirstReadCreatesTheRowOnce) {
    int created = 0;
    // Runs when the player has no row. It inserts one, and the read that triggered it then carries
    // on with the new row.
    BackendUserTables::defaultMyData = [&] {
        ++created;
        BackendUserTables::TableUserInDateInsertWithSetting("userdata", [] {
            platform::BackendParam p;
            p.Set("FishCount", 2000);
            return p;
        });
    };
    // 2000 comes from the inserted row, as the caller's default is 0. The next read finds its
    // column missing there and returns its own 10 without running the hook again.
    EXPECT_EQ(BackendUserTables::GetMyData<int>("FishCount", 0), 2000);
    EXPECT_EQ(BackendUserTables::GetMyData<int>("GoldFishCount", 10), 10);
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(BackendUserTables::UserTableInDate("userdata").has_value());
}

TEST_F(TablesTest, ARowThatCannotBeReadOrCreatedGivesDefaultsAndIsTriedAgain) {
    backend_->Fail("Insert");
    long errors = platform::Log::Count(platform::LogLevel::Error);
    EXPECT_EQ(BackendUserTables::GetMyData(), std::nullopt);  // gives up after the failed insert
    EXPECT_EQ(backend_->Count("Insert"), 1);
    EXPECT_GT(platform::Log::Count(platform::LogLevel::Error), errors);

    backend_->Fail("Insert", false);
    backend_->Fail("GetMyRows");
    EXPECT_EQ(BackendUserTables::GetMyData<int>("FishCount", 2000), 2000);
    // A failed read says nothing about which columns exist, so queuing the default could overwrite
    // real progress, such as the 31 stored below.
    EXPECT_EQ(BackendUserTables::PendingUpdates("userdata"), 0u);  // no write-back after a failed read
    EXPECT_FALSE(BackendUserTables::HasMyData());
    backend_->Fail("GetMyRows", false);
    InsertRow("userdata", {{"FishCount", 31}});
    EXPECT_EQ(BackendUserTables::GetMyData<int>("FishCount", 2000), 2000);  // inside the retry wait: not asked
    h_.Seconds(5.1);
    EXPECT_EQ(BackendUserTables::GetMyData<int>("FishCount", 2000), 31);
}

TEST_F(TablesTest, FreshReadsAskTheServiceEveryTime) {
    EXPECT_FALSE(BackendUserTables::GetData<bool>("mission", "MG3", false));  // no row: default, nothing queued
    EXPECT_EQ(BackendUserTables::PendingUpdates("mission"), 0u);
    InsertRow("mission", {{"M12", 4}});
    EXPECT_EQ(BackendUserTables::GetMyMissionData<int>(12, 0), 4);
    EXPECT_EQ(BackendUserTables::GetMyMissionData<int>(12, 0), 4);
    // One call for the GetData read and one for each mission read: the repeated read of M12 is not
    // served from a cache.
    EXPECT_EQ(backend_->Count("GetMyRows"), 3);
}

TEST_F(TablesTest, DirectWritesReportTheirResult) {
    std::vector<bool> results;
    platform::BackendParam p;
    p.Set("MG7", true);
    BackendUserTables::SetDataEnqueue("mission", p, [&](const platform::BackendResult& r) { results.push_back(r.IsSuccess()); });
    // The result takes two steps: the queue finishes the write, then the drain runs the callback
    // on this thread.
    backend_->WaitForQueue();
    platform::MainThreadDispatcher::Drain();
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_TRUE(BackendUserTables::GetData<bool>("mission", "MG7", false));

    // Forgets the row found by the first write, so the next one has to look it up and meets the
    // failure set below.
    BackendUserTables::ClearAccountCache();
    backend_->Fail("GetMyRows");
    BackendUserTables::SetDataEnqueue("mission", p, [&](const platform::BackendResult& r) { results.push_back(r.IsSuccess()); });
    platform::MainThreadDispatcher::Drain();
    EXPECT_EQ(results, (std::vector<bool>{true, false}));  // no row to address: a failure, not a success
}

}  // namespace
