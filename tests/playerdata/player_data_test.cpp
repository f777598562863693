// The player data store over the table layer and the local preferences: key
// table, encodings, cache, events, the sets, the cache reset after an account
// switch and bad stored texts.
#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/core/prefs.h"
#include "playerdata/player_data.h"
#include "playerdata/player_settings.h"
#include "tests/playerdata/store_fixture.h"

using Mewlark::DateTime;
using Mewlark::PlayerData;
using Mewlark::GlobalData::SkillType;
using platform::Json;
using platform::Prefs;
using Quillon::BackendUserTables;
using testsupport::StoreTest;

namespace {

class PlayerDataTest : public StoreTest {};

TEST_F(PlayerDataTest, ANewPlayerReadsTheDefaultsAndTheyAreWrittenToTheRow) {
    EXPECT_EQ(PlayerData::FishCount(), 2000);
    EXPECT_EQ(PlayerData::GoldFishCount(), 10);
    EXPECT_EQ(PlayerData::MaxMoveRecord(), 0.f);
    EXPECT_EQ(PlayerData::GetPlayerUpgradeLev(SkillType::FISH_BONUS), 0);
    EXPECT_TRUE(PlayerData::CharHaveList.IsHave(0));
    Flush();
    Json row = Row("userdata");
    EXPECT_EQ(row["FishCount"], 2000);
    EXPECT_EQ(row["GoldFishCount"], 10);
    EXPECT_EQ(row["PlayerUpgrade_4"], 0);
    EXPECT_EQ(row["CharHaveList"], "");
}

TEST_F(PlayerDataTest, ValuesAreReadOnceThenServedFromTheCache) {
    InsertRow("userdata", {{"FishCount", 123}, {"MaxMoveRecord", 45.5}});
    EXPECT_EQ(PlayerData::FishCount(), 123);
    int reads = backend_->Count("GetMyRows");
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(PlayerData::FishCount(), 123);
        EXPECT_FLOAT_EQ(PlayerData::MaxMoveRecord(), 45.5f);
    }
    EXPECT_EQ(backend_->Count("GetMyRows"), reads);
}

TEST_F(PlayerDataTest, SettersStoreMirrorQueueAndRaiseTheirEvents) {
    std::vector<std::string> seen;
    platform::EventSubscription a(PlayerData::onChangeFishCount, [&](int v) { seen.push_back("fish " + std::to_string(v)); });
    platform::EventSubscription b(PlayerData::onChangeMaxMoveRecord, [&](float v) { seen.push_back("record " + std::to_string(static_cast<int>(v))); });
    platform::EventSubscription c(PlayerData::onPlayerUpgradeLv, [&](SkillType t, int v) {
        seen.push_back("upgrade " + std::to_string(static_cast<int>(t)) + " " + std::to_string(v));
    });
    PlayerData::SetFishCount(2500);
    PlayerData::SetMaxMoveRecord(123.9f);
    PlayerData::SetPlayerUpgradeLev(SkillType::FISH_MAGNET, 3);
    PlayerData::SetMissionCompleted({101, 102});
    PlayerData::SetTermsAD(true);
    PlayerData::SetNextRewardTime(638000000000000000LL);
    EXPECT_EQ(seen, (std::vector<std::string>{"fish 2500", "record 123", "upgrade 2 3"}));

    // The local mirror, in its encodings.
    EXPECT_EQ(Prefs::GetInt("FishCount"), 2500);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("MaxMoveRecord"), 123.9f);
    EXPECT_EQ(Prefs::GetInt("PlayerUpgrade_2"), 3);
    EXPECT_EQ(Prefs::GetString("MissionCompleted"), "[101,102]");
    EXPECT_EQ(Prefs::GetInt("TermsAD"), 1);
    EXPECT_EQ(Prefs::GetString("NextRewardTime"), "638000000000000000");

    // The server row, each as its JSON value.
    Flush();
    Json row = Row("userdata");
    EXPECT_EQ(row["FishCount"], 2500);
    EXPECT_FLOAT_EQ(row["MaxMoveRecord"].get<float>(), 123.9f);
    EXPECT_EQ(row["PlayerUpgrade_2"], 3);
    EXPECT_EQ(row["MissionCompleted"], Json({101, 102}));
    EXPECT_EQ(row["TermsAD"], true);
    EXPECT_EQ(row["NextRewardTime"], "638000000000000000");
    EXPECT_EQ(PlayerData::NextRewardTime(), 638000000000000000LL);
}

TEST_F(PlayerDataTest, NoticeNoShowStoresOneAndTheTime) {
    DateTime before = DateTime::Now();
    PlayerData::SetNotice24HourNoShow(true);
    EXPECT_TRUE(PlayerData::Notice24HourNoShow());
    EXPECT_EQ(Prefs::GetInt("Notice24HourNoShow"), 1);
    DateTime stamp = PlayerData::Notice24HourNoShowCheckTime();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, DateTime::Now());
    EXPECT_EQ(PlayerData::NextDonateTime(), DateTime::MinValue());
    PlayerData::SetNotice24HourNoShow(false);
    EXPECT_FALSE(PlayerData::Notice24HourNoShow());
    EXPECT_EQ(PlayerData::Notice24HourNoShowCheckTime(), stamp);  // only setting true stamps the time
}

TEST_F(PlayerDataTest, SetsLoadFromTheRowKeepTheirDefaultsAndStoreTheirText) {
    InsertRow("userdata", {{"CharHaveList", "3/5"}, {"CharDecoEquipList_2", "11/12"}});
    EXPECT_EQ(PlayerData::CharHaveList.Members(), (std::vector<int>{3, 5, 0}));
    EXPECT_EQ(PlayerData::CharHaveList.Count(), 3);
    EXPECT_TRUE(PlayerData::CharDecoEquipList[2].IsHave(12));
    EXPECT_EQ(PlayerData::CharDecoEquipList[3].Count(), 0);

    std::vector<int> changed;
    platform::EventSubscription s(PlayerData::DecoHaveList.onValueChanged, [&](int v) { changed.push_back(v); });
    PlayerData::DecoHaveList.SetTo(7, true);
    EXPECT_EQ(Prefs::GetString("DecoHaveList"), "7");
    PlayerData::DecoHaveList.SetTo(7, true);  // no change, still raised
    PlayerData::DecoHaveList.SetTo(7, false);
    EXPECT_EQ(Prefs::GetString("DecoHaveList"), "");
    EXPECT_EQ(changed, (std::vector<int>{7, 7, 7}));

    PlayerData::CharHaveList.SetTo(0, false);  // cat 0 comes back at the next load
    PlayerData::ClearCache();
    EXPECT_TRUE(PlayerData::CharHaveList.IsHave(0));
    Flush();
    EXPECT_EQ(Row("userdata")["DecoHaveList"], "");
}

TEST_F(PlayerDataTest, ASetTextWithAPieceThatIsNotANumberIsReportedAndKept) {
    InsertRow("userdata", {{"CharHaveList", "3/x/5"}});
    long errors = platform::Log::Count(platform::LogLevel::Error);
    EXPECT_EQ(PlayerData::CharHaveList.Members(), (std::vector<int>{3, 5, 0}));
    EXPECT_GT(platform::Log::Count(platform::LogLevel::Error), errors);
    EXPECT_NE(platform::Log::LastMessage(platform::LogLevel::Error).find("CharHaveList"), std::string::npos);
    Flush();
    EXPECT_EQ(Row("userdata")["CharHaveList"], "3/x/5");  // reading writes nothing over it
}

TEST_F(PlayerDataTest, BadStoredDateAndNumberTextsFallBackToTheirDefaults) {
    InsertRow("userdata", {{"NextDonateTime", "someday"}, {"NextRewardTime", "soon"}});
    EXPECT_EQ(PlayerData::NextDonateTime(), DateTime::MinValue());
    EXPECT_NE(platform::Log::LastMessage(platform::LogLevel::Error).find("NextDonateTime"), std::string::npos);
    EXPECT_EQ(PlayerData::NextRewardTime(), 0);
    EXPECT_NE(platform::Log::LastMessage(platform::LogLevel::Error).find("NextRewardTime"), std::string::npos);
    Flush();
    EXPECT_EQ(Row("userdata")["NextDonateTime"], "someday");
}

// The reset after an account switch drops the player's mirror, keeps the
// terms, and leaves the device's own settings and other keys alone.
TEST_F(PlayerDataTest, TermsAreReadLocallyAndSurviveTheCacheReset) {
    InsertRow("userdata", {{"TermsService", true}, {"FishCount", 99}});
    EXPECT_FALSE(PlayerData::TermsService());  // a fresh install: the row's value is not read
    PlayerData::SetTermsService(true);
    PlayerData::SetTermsPrivacy(true);
    Mewlark::PlayerSettings::SetIsMusicOn(false);
    Prefs::SetString("SomethingElse", "x");
    EXPECT_EQ(PlayerData::FishCount(), 99);
    PlayerData::SetFishCount(100);
    PlayerData::DecoHaveList.SetTo(2, true);
    EXPECT_EQ(Prefs::GetString("DecoHaveList"), "2");

    Quillon::BackendUserTables::ClearAccountCache();
    PlayerData::ClearCache();
    EXPECT_TRUE(PlayerData::TermsService());
    EXPECT_TRUE(PlayerData::TermsPrivacy());
    EXPECT_FALSE(PlayerData::TermsAD());
    EXPECT_EQ(Prefs::GetInt("TermsService"), 1);
    EXPECT_FALSE(Mewlark::PlayerSettings::IsMusicOn());  // a device setting: kept
    EXPECT_EQ(Prefs::GetString("SomethingElse"), "x");
    EXPECT_FALSE(Prefs::HasKey("FishCount"));
    EXPECT_FALSE(Prefs::HasKey("DecoHaveList"));
    EXPECT_EQ(BackendUserTables::PendingUpdates("userdata"), 4u);  // the terms go to the new account's row
}

TEST_F(PlayerDataTest, AColumnStoredEmptyFallsBackToTheLocalMirror) {
    InsertRow("userdata", {{"MissionRewardRecv", nullptr}});
    Prefs::SetString("MissionRewardRecv", "[5,6]");
    EXPECT_EQ(PlayerData::MissionRewardRecv(), (std::vector<int>{5, 6}));
}

TEST_F(PlayerDataTest, TheRunSnapshotKeepsTheLevelsOfItsStart) {
    PlayerData::SetPlayerUpgradeLev(SkillType::INVINCIBLE, 4);
    long errors = platform::Log::Count(platform::LogLevel::Error);
    EXPECT_EQ(Mewlark::PlayerData_IngamePreload::GetPlayerUpgradeLev(SkillType::INVINCIBLE), 0);
    EXPECT_GT(platform::Log::Count(platform::LogLevel::Error), errors);  // not preloaded
    Mewlark::PlayerData_IngamePreload::PreloadData();
    PlayerData::SetPlayerUpgradeLev(SkillType::INVINCIBLE, 5);
    EXPECT_EQ(Mewlark::PlayerData_IngamePreload::GetPlayerUpgradeLev(SkillType::INVINCIBLE), 4);
    EXPECT_EQ(Mewlark::PlayerData_IngamePreload::GetPlayerUpgradeLev(SkillType::FISH_BOX), 0);
}

}  // namespace

namespace {

// The case: a row of 50000 fish and cats {0, 7}, read while the
// service fails, then played on. The run uses local values; nothing is
// written over the row; once the row can be read, its values stand.
TEST_F(PlayerDataTest, AValueThatCouldNotBeReadIsNeverWrittenOverTheStoredOne) {
    InsertRow("userdata", {{"FishCount", 50000}, {"CharHaveList", "0/7"}});
    std::vector<int> fishEvents;
    platform::EventSubscription sub(PlayerData::onChangeFishCount, [&](int v) { fishEvents.push_back(v); });
    backend_->Fail("GetMyRows");
    EXPECT_EQ(PlayerData::FishCount(), 2000);  // unknown: the local value (none kept: the default)
    PlayerData::SetFishCount(PlayerData::FishCount() + 38);
    PlayerData::CharHaveList.SetTo(3, true);
    EXPECT_EQ(PlayerData::FishCount(), 2038);  // the run plays on
    for (int i = 0; i < 100; ++i) PlayerData::GoldFishCount();
    EXPECT_EQ(backend_->Count("GetMyRows"), 1);  // one read, then none inside the retry wait
    Flush();
    EXPECT_TRUE(backend_->Updates().empty());  // the row's writes are held
    EXPECT_GT(BackendUserTables::PendingUpdates("userdata"), 0u);

    backend_->Fail("GetMyRows", false);
    h_.Seconds(5.1);
    Flush();
    Flush();
    EXPECT_EQ(BackendUserTables::PendingUpdates("userdata"), 0u);
    Json row = Row("userdata");
    EXPECT_EQ(row["FishCount"], 50000);
    EXPECT_EQ(row["CharHaveList"], "0/7");
    EXPECT_EQ(PlayerData::FishCount(), 50000);
    EXPECT_TRUE(PlayerData::CharHaveList.IsHave(7));
    EXPECT_FALSE(PlayerData::CharHaveList.IsHave(3));
    EXPECT_EQ(Prefs::GetInt("FishCount"), 50000);
    EXPECT_EQ(fishEvents, (std::vector<int>{2038, 50000}));
}

// When the local mirror held the stored value, the values written while the
// row was unknown are the player's and go out once it is read.
TEST_F(PlayerDataTest, WritesMadeOnAMirrorThatMatchedTheRowGoOutOnceItIsRead) {
    InsertRow("userdata", {{"FishCount", 50000}, {"MaxMoveRecord", 120.5}});
    Prefs::SetInt("FishCount", 50000);
    Prefs::SetFloat("MaxMoveRecord", 120.5f);
    backend_->Fail("GetMyRows");
    EXPECT_EQ(PlayerData::FishCount(), 50000);
    PlayerData::SetFishCount(PlayerData::FishCount() + 38);
    if (PlayerData::MaxMoveRecord() < 130.25f) PlayerData::SetMaxMoveRecord(130.25f);
    PlayerData::SetNowSelectedCharIdx(4);  // written without a read: the player's choice
    backend_->Fail("GetMyRows", false);
    h_.Seconds(5.1);
    Flush();
    Json row = Row("userdata");
    EXPECT_EQ(row["FishCount"], 50038);
    EXPECT_FLOAT_EQ(row["MaxMoveRecord"].get<float>(), 130.25f);
    EXPECT_EQ(row["NowSelectedCharIdx"], 4);
    EXPECT_EQ(PlayerData::FishCount(), 50038);
}

}  // namespace
