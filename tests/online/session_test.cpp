// The server session: start-up, token login, the post-initialisation queue,
// guest join and guest names, the version check, push, cache clearing and the
// one-object rule.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "platform/base/log.h"
#include "platform/core/app.h"
#include "platform/core/prefs.h"
#include "playerdata/player_data.h"
#include "playerdata/player_settings.h"
#include "tests/online/session_fixture.h"

using platform::BackendResult;
using platform::Json;
using Quillon::BackendServerBehaviour;
using Quillon::VersionParser;
using testsupport::SessionTest;

namespace {

// Gives the digits of a "#Guest<digits>#" name as a number, so "#Guest5#" gives 5. The whole name
// has to match, and anything else gives -1, which lies below every real guest number and so fails
// the >= 0 check in the join test.
int GuestNumber(const std::string& nickname) {
    std::smatch m;
    static const std::regex re("#Guest(\\d+)#");
    if (!std::regex_match(nickname, m, re)) return -1;
    return std::stoi(m[1]);
}

// The event handler and the queued work are put in place before StartSession, because the whole
// start-up runs inside that call and a later subscription would miss the login request. The
// provider pointers such as google_ are filled by the sign-in factory during it.
TEST_F(SessionTest, StartUpSetsUpTheProvidersAndAsksANewDeviceToLogIn) {
    int requests = 0;
    platform::EventSubscription sub(BackendServerBehaviour::onRequestFederation, [&] { ++requests; });
    bool ran = false;
    BackendServerBehaviour::PostInitEnqueue([&] { ran = true; });
    Session* s = StartSession();
    EXPECT_TRUE(google_->config.requestServerAuthCode && google_->config.requestEmail && google_->config.requestIdToken);
    EXPECT_FALSE(google_->config.forceRefresh);
    EXPECT_TRUE(google_->debugLog && google_->activated);
    EXPECT_TRUE(facebook_->initialized);
    EXPECT_EQ(facebook_->activations, 1);
    // The argument tells whether the game is shown: false stops the time scale at 0, true brings
    // it back to 1.
    facebook_->onHideGame(false);
    EXPECT_EQ(platform::Time::timeScale, 0.f);
    facebook_->onHideGame(true);
    EXPECT_EQ(platform::Time::timeScale, 1.f);
    EXPECT_EQ(fault_->Count("LoginWithStoredToken"), 1);
    EXPECT_EQ(requests, 1);  // no token kept on this device yet
    // Thirty more frames without a login show that queued work waits for the login itself and not
    // for some number of frames.
    h_.Frames(30);
    EXPECT_FALSE(BackendServerBehaviour::IsInit());
    EXPECT_FALSE(ran);
    EXPECT_EQ(s, BackendServerBehaviour::Instance());
}

// The object that came first stays the instance. The second one goes away with its whole
// GameObject, not just the component, so looking it up by name finds nothing.
TEST_F(SessionTest, ASecondSessionObjectDestroysItself) {
    Session* first = StartSession();
    auto* go = platform::GameObject::Create("BackendServer (2)");
    go->AddComponent<Session>();
    // The frames let the second object start, notice the first and have its destruction carried
    // out before the lookups below.
    h_.Frames(2);
    EXPECT_EQ(BackendServerBehaviour::Instance(), first);
    EXPECT_EQ(platform::GameObject::Find("BackendServer (2)"), nullptr);
    EXPECT_NE(platform::GameObject::Find("BackendServer"), nullptr);
}

TEST_F(SessionTest, WorkPostedWhileLoggedOutRunsInOrderInTheFirstLoggedInFrame) {
    std::vector<std::string> order;
    // "a" posts "c" while the queue is being drained. "c" goes behind the already waiting "b" and
    // still runs in the same pass, which gives a, b, c after a single frame.
    BackendServerBehaviour::PostInitEnqueue([&] {
        order.push_back("a");
        BackendServerBehaviour::PostInitEnqueue([&] { order.push_back("c"); });  // same pass
    });
    BackendServerBehaviour::PostInitEnqueue([&] { order.push_back("b"); });
    // A column value can be queued before any session exists. It is held back until the login, so
    // no update call reaches the backend in the five frames below.
    BackendServerBehaviour::UpdateMyDataEnqueue("FishCount", 777);
    Session* s = StartSession();
    h_.Frames(5);
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(fault_->Updates().empty());

    s->JoinGuest();  // logged in now; the next frame drains the queue, then flushes
    // JoinGuest logs in before it returns but does not run the posted work itself; that is left to
    // the next frame.
    EXPECT_TRUE(order.empty());
    h_.Frame();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    // The frame only hands the update to the call queue, so the recorded updates may be read only
    // after that queue has emptied.
    fault_->WaitForQueue();
    auto updates = fault_->Updates();
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates[0].table, "userdata");
    EXPECT_EQ(updates[0].param["FishCount"], 777);
    // The value stops counting as pending once the call's completion has run, and completions need
    // a frame.
    Settle();
    EXPECT_EQ(Quillon::BackendUserTables::PendingUpdates("userdata"), 0u);
    EXPECT_EQ(fault_->Count("PutDeviceToken"), 1);  // the start-up's push registration, after login
}

// Two runs on one data folder. The first creates the account, its user row and its ranking rows;
// the second has to find all of them through the token kept on the device and create nothing.
TEST_F(SessionTest, AGuestJoinSetsUpTheAccountAndTheNextRunLogsInWithTheKeptToken) {
    Session* s = GuestSession();
    ASSERT_TRUE(BackendServerBehaviour::IsInit());
    platform::Backend& b = fault_->inner();
    std::string inDate = b.GetUserInDate();
    EXPECT_GE(GuestNumber(b.GetNickname()), 0) << b.GetNickname();
    EXPECT_EQ(BackendServerBehaviour::myIndate, inDate);

    // The new player's row from the "UserDefault" chart.
    Json rows = b.GetMyRows("userdata").FlattenRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["FishCount"], 2000);
    EXPECT_EQ(rows[0]["GoldFishCount"], 10);
    EXPECT_EQ(rows[0]["CharacterIDs"], Json({0}));
    // A score row of 0 in both rankings.
    for (const char* table : {"distance", "rescue"}) {
        Json ranked = b.GetMyRows(table).FlattenRows();
        ASSERT_EQ(ranked.size(), 1u) << table;
        EXPECT_EQ(ranked[0][table], 0);
        // The ranking configuration has to point at the row just created, as this is the row id
        // the session keeps for the player's score.
        EXPECT_EQ(BackendServerBehaviour::rankingConfigures()[table].UserInDate, ranked[0]["inDate"]);
    }
    EXPECT_EQ(Mewlark::PlayerData::FishCount(), 2000);
    Mewlark::PlayerData::SetFishCount(2345);
    // Sends 2345 to the service while the first run is still alive, so the second run can read it
    // back from the account.
    Settle();
    (void)s;

    // The next run of the game: same device, same account, nothing created again.
    EndSession();
    platform::Engine::Get().Reset();
    // The factory makes a new FaultBackend for this run, so the call counts below start from zero
    // and cover the second run only.
    StartSession();
    ASSERT_TRUE(BackendServerBehaviour::IsInit());
    EXPECT_EQ(fault_->inner().GetUserInDate(), inDate);
    EXPECT_EQ(fault_->Count("GuestLogin"), 0);
    EXPECT_EQ(fault_->inner().GetMyRows("userdata").FlattenRows().size(), 1u);
    EXPECT_EQ(fault_->inner().GetMyRows("distance").FlattenRows().size(), 1u);
    EXPECT_EQ(Mewlark::PlayerData::FishCount(), 2345);
}

// The failure stays switched on, so each attempt fails the same way. Three attempts leave three
// error lines, and the join then gives up before it asks for the user info.
TEST_F(SessionTest, AGuestJoinStopsAfterThreeFailedAttempts) {
    Session* s = StartSession();
    fault_->Fail("GuestLogin");
    // The log count carries over from earlier work, so the test compares against this starting
    // value.
    long errors = platform::Log::Count(platform::LogLevel::Error);
    s->JoinGuest();
    Settle();
    EXPECT_EQ(fault_->Count("GuestLogin"), 3);
    EXPECT_EQ(platform::Log::Count(platform::LogLevel::Error), errors + 3);
    EXPECT_FALSE(BackendServerBehaviour::IsInit());
    EXPECT_EQ(fault_->Count("GetUserInfo"), 0);
}

// The counter is one public row shared by all devices, and a guest's name is made from the number
// drawn from it. The second device uses the same database with a token store of its own, which
// makes it a separate account.
TEST_F(SessionTest, GuestNamesComeFromTheSharedCounterAndSkipTakenOnes) {
    // Another device keeps the counter at 5 and already owns "#Guest5#".
    auto other = OtherDevice("other");
    ASSERT_TRUE(other->GuestLogin("Guest Join").IsSuccess());
    platform::BackendParam counter;
    counter.Set("guestnumber", 5);
    ASSERT_TRUE(other->Insert("public_userdata", counter).IsSuccess());
    ASSERT_TRUE(other->CreateNickname("#Guest5#").IsSuccess());

    GuestSession();
    // The draw of 5 meets a taken name, so another number has to be drawn. That is why at least
    // two duplication checks are expected and the final number lies above 5.
    int n = GuestNumber(fault_->inner().GetNickname());
    EXPECT_GT(n, 5) << fault_->inner().GetNickname();
    EXPECT_GE(fault_->Count("CheckNicknameDuplication"), 2);
    Json shared = other->GetPublicRows("public_userdata").FlattenRows();
    // The session has to advance the other device's row; a counter row of its own would make this
    // two.
    ASSERT_EQ(shared.size(), 1u);
    // The counter stands past the last number handed out: a guest named with 6 leaves it at 7 or
    // more.
    EXPECT_GT(shared[0]["guestnumber"].get<int>(), n);  // every draw counted
}

// With no counter row yet, the first guest takes 0 and leaves a row holding 1, the next number to
// give out.
TEST_F(SessionTest, TheFirstGuestStartsTheCounter) {
    GuestSession();
    EXPECT_EQ(fault_->inner().GetNickname(), "#Guest0#");
    Json shared = fault_->inner().GetPublicRows("public_userdata").FlattenRows();
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0]["guestnumber"], 1);

    EndSession();
    platform::Engine::Get().Reset();
    platform::Prefs::Open("");
    // Only the kept login goes. The database in the same folder stays, so the counter still stands
    // at 1 and the new account is named with that number.
    std::filesystem::remove(dir_.path() + "/backend_store_embedded.json");  // a new device
    GuestSession();
    EXPECT_EQ(fault_->inner().GetNickname(), "#Guest1#");
}

// Covers the parser first, without a session, and then the forced-update decision built on it.
TEST_F(SessionTest, VersionsCompareNumerically) {
    struct Case {
        const char* text;
        // Short versions fill from the right: "1.2" is read as 0.1.2 and "2" as 0.0.2. Parts after
        // the third are dropped, and a part that is not a number counts as 0, so "1.x.3" becomes
        // 1.0.3.
        int major, minor, patch;
    } parsed[] = {{"1.2.3", 1, 2, 3}, {"1.2", 0, 1, 2}, {"2", 0, 0, 2}, {"1.2.3.4", 1, 2, 3}, {"1.x.3", 1, 0, 3}, {"", 0, 0, 0}};
    for (const Case& c : parsed) {
        VersionParser v(c.text);
        EXPECT_EQ(std::make_tuple(v.major, v.minor, v.patch), std::make_tuple(c.major, c.minor, c.patch)) << c.text;
    }
    EXPECT_EQ(VersionParser("1.2.3").CompareTo(VersionParser("1.2.10")), -1);
    EXPECT_EQ(VersionParser("1.10.0").ToString(), "1.10.0");

    Session* s = GuestSession();
    // The answer is 1 only when the service's version is newer and its type is 2, given as a
    // number or as text. A newer version of type 1 gives 0, as does an equal or older one of type
    // 2.
    struct Check {
        const char* installed;
        Json latest;
        int expected;
    } checks[] = {
        {"1.2.3", {{"version", "1.2.10"}, {"type", 2}}, 1},  // 10 > 3, not "10" < "3"
        {"1.3.0", {{"version", "1.2.9"}, {"type", 2}}, 0},
        {"1.2.3", {{"version", "1.2.3"}, {"type", 2}}, 0},
        {"1.2.3", {{"version", "1.2.4"}, {"type", 1}}, 0},
        {"1.2.3", {{"version", "1.2.4"}, {"type", "2"}}, 1},
    };
    for (const Check& c : checks) {
        platform::App::SetVersion(c.installed);
        Json body = c.latest;
        // The override outlives this turn of the loop, so it holds its own copy of the body.
        fault_->Override("GetLatestVersion", [body] { return BackendResult(200, body); });
        // A leftover text shows that the call overwrites the output in every case, also when no
        // update is needed.
        std::string newVer = "stale";
        EXPECT_EQ(s->IsNeedForceUpdate(newVer), c.expected) << c.installed << " vs " << c.latest.dump();
        EXPECT_EQ(newVer, c.latest["version"]);
    }
    // The scripted answer is taken away so that the failure set next decides the outcome: -1, told
    // apart from "no update" (0), with the version text emptied.
    fault_->Override("GetLatestVersion", nullptr);
    fault_->Fail("GetLatestVersion");
    std::string newVer = "stale";
    EXPECT_EQ(s->IsNeedForceUpdate(newVer), -1);
    EXPECT_EQ(newVer, "");
}

// Switching push off and on has to send both calls, one delete and one put, although no frame runs
// between them.
TEST_F(SessionTest, PushFollowsTheSwitchAndLogoutClosesTheGate) {
    Session* s = GuestSession();
    // The start-up has already registered the device once, so puts are counted from here.
    int puts = fault_->Count("PutDeviceToken");
    s->SetPush(false);
    s->SetPush(true);
    Settle();
    EXPECT_EQ(fault_->Count("DeleteDeviceToken"), 1);
    EXPECT_EQ(fault_->Count("PutDeviceToken"), puts + 1);

    // Logging out closes the same gate as before the first login: work posted now stays queued
    // through the frames that follow.
    s->Logout();
    EXPECT_FALSE(BackendServerBehaviour::IsInit());
    bool ran = false;
    BackendServerBehaviour::PostInitEnqueue([&] { ran = true; });
    h_.Frames(3);
    EXPECT_FALSE(ran);
}

TEST_F(SessionTest, ClearingTheCacheRunsItsStepsInOrder) {
    Session* s = GuestSession();
    // Each hook notes whether the locally mirrored "FishCount" still exists when it runs. "+prefs"
    // on both entries therefore proves that the player data is cleared after the missions and the
    // badges.
    std::vector<std::string> steps;
    Mewlark::PlayerData::SetFishCount(5);  // mirrored locally under "FishCount"
    BackendServerBehaviour::missionInitializeWithClearCache = [&] {
        steps.push_back(std::string("mission") + (platform::Prefs::HasKey("FishCount") ? "+prefs" : ""));
    };
    BackendServerBehaviour::badgeClearCacheWithBroadcasting = [&] {
        steps.push_back(std::string("badges") + (platform::Prefs::HasKey("FishCount") ? "+prefs" : ""));
    };
    // Sets up both sides of the check: the accepted terms and the push setting have to survive the
    // clearing, while the queued mission value has to be dropped unsent.
    Mewlark::PlayerData::SetTermsService(true);
    Mewlark::PlayerSettings::SetIsPushOn(false);
    Quillon::BackendUserTables::UpdateDataEnqueue("mission", "M1", 1);
    s->ClearCache();
    EXPECT_EQ(steps, (std::vector<std::string>{"mission+prefs", "badges+prefs"}));  // the player data is last
    EXPECT_FALSE(platform::Prefs::HasKey("FishCount"));
    EXPECT_FALSE(Mewlark::PlayerSettings::IsPushOn());  // the device's setting stays
    EXPECT_TRUE(Mewlark::PlayerData::TermsService());
    EXPECT_EQ(Quillon::BackendUserTables::PendingUpdates("mission"), 0u);
    // The cached row ids go as well, for the user tables and for the rankings, so later writes
    // cannot aim at rows remembered from before.
    EXPECT_FALSE(Quillon::BackendUserTables::UserTableInDate("userdata").has_value());
    EXPECT_FALSE(Quillon::BackendUserTables::HasMyData());
    EXPECT_TRUE(BackendServerBehaviour::rankingConfigures()["distance"].UserInDate.empty());
}

TEST_F(SessionTest, TheSupportPageOpensWithItsAuthorisation) {
    Session* s = GuestSession();
    std::vector<std::string> opened;
    BackendServerBehaviour::openQuestionView = [&](const std::string& auth, const std::string& inDate, int l, int t, int r,
                                                   int b) {
        // Packs one opening into a single text: 1 for a non-empty authorisation, then the
        // account's inDate, then the sum of the four layout numbers, which comes to 40.
        opened.push_back(std::to_string(!auth.empty()) + inDate + std::to_string(l + t + r + b));
        return true;
    };
    s->OpenCSWebView();
    // The second opening reuses the authorisation of the first, so the view opens twice on one
    // fetch.
    s->OpenCSWebView();
    EXPECT_EQ(fault_->Count("GetQuestionAuthorize"), 1);  // fetched once
    std::string expected = "1" + BackendServerBehaviour::myIndate + "40";
    EXPECT_EQ(opened, (std::vector<std::string>{expected, expected}));
}

}  // namespace

namespace {

// A start with the service unreachable keeps the kept guest; the next start
// with the service back signs in the same account with its values. Only an
// answer that the account is gone makes a new guest.
TEST_F(SessionTest, AGuestLoginThatCannotReachTheServiceKeepsTheGuest) {
    // Makes the guest that the cases below start from and saves 3100 to its account, so a later
    // login can be recognised by both its id and its value.
    GuestSession();
    std::string account = fault_->inner().GetUserInDate();
    Mewlark::PlayerData::SetFishCount(3100);
    Settle();
    EndSession();
    platform::Engine::Get().Reset();

    struct Case {
        const char* what;
        BackendResult answer;  // the guest login's answer while it fails
        bool newAccount;
    };
    // The order matters. The first two cases leave the kept guest as it was for the next one; the
    // last replaces it with a new account and so has to come at the end.
    for (const Case& c : {Case{"not delivered", BackendResult::NotDelivered("connection refused"), false},
                          Case{"service busy", BackendResult::Refused(503, "ServiceUnavailable", "busy"), false},
                          Case{"account gone", BackendResult::Refused(401, "BadUnauthorizedException", "guest id or secret is wrong"), true}}) {
        SCOPED_TRACE(c.what);
        // The backend factory applies this while the session starts. Without it the kept token
        // would log in at once and the guest login would not be reached.
        failAtStart_ = {{"LoginWithStoredToken", true}};
        Session* s = StartSession();
        ASSERT_FALSE(BackendServerBehaviour::IsInit());
        fault_->Override("GuestLogin", [answer = c.answer] { return answer; });
        bool in = s->LoginKeptGuest();
        if (!c.newAccount) {
            EXPECT_FALSE(in);
            EXPECT_TRUE(fault_->inner().IsGuest());  // the id and secret are kept
            // Same session, same kept id and secret: only the scripted answer is gone, and the
            // retry has to reach the old account.
            fault_->Override("GuestLogin", nullptr);
            ASSERT_TRUE(s->LoginKeptGuest());  // the next try, with the service back
            EXPECT_EQ(fault_->inner().GetUserInDate(), account);
            EXPECT_EQ(Mewlark::PlayerData::FishCount(), 3100);
        } else {
            // The kept guest is gone: a new one is made once the service answers.
            EXPECT_FALSE(in);
            fault_->Override("GuestLogin", nullptr);
            // The refusal has made the device forget the guest's id and secret, so the next call
            // has nothing to sign in with and creates an account instead.
            EXPECT_FALSE(fault_->inner().IsGuest());
            ASSERT_TRUE(s->LoginKeptGuest());
            EXPECT_NE(fault_->inner().GetUserInDate(), account);
        }
        // Each case gets a fresh session and FaultBackend, while the device's store and the
        // database carry over to the next.
        EndSession();
        platform::Engine::Get().Reset();
    }
}

// After a logout and a new guest, nothing of the old account answers: its
// values, its ranking rows, its queued writes.
TEST_F(SessionTest, LogoutLeavesNothingOfTheAccountForTheNextGuest) {
    // Gives the first account values unlike a new player's, so that anything carried over shows up
    // in the comparisons after the second join.
    Session* s = GuestSession();
    std::string first = fault_->inner().GetUserInDate();
    Mewlark::PlayerData::SetFishCount(4444);
    Mewlark::PlayerData::SetMaxMoveRecord(321.f);
    Mewlark::PlayerData::CharHaveList.SetTo(5, true);
    Settle();
    Mewlark::PlayerData::SetGoldFishCount(99);  // still queued at the logout
    // Kept to prove that the new guest's scores go to a row of its own.
    std::string oldDistanceRow = BackendServerBehaviour::rankingConfigures()["distance"].UserInDate;

    s->Logout();
    s->JoinGuest();
    Settle();
    ASSERT_TRUE(BackendServerBehaviour::IsInit());
    ASSERT_NE(fault_->inner().GetUserInDate(), first);
    // 2000 and 10 are what a new player's row starts with, so these values come from the new
    // account and not from the 4444 and 99 set before.
    EXPECT_EQ(Mewlark::PlayerData::FishCount(), 2000);
    EXPECT_EQ(Mewlark::PlayerData::GoldFishCount(), 10);
    EXPECT_FLOAT_EQ(Mewlark::PlayerData::MaxMoveRecord(), 0.f);
    EXPECT_FALSE(Mewlark::PlayerData::CharHaveList.IsHave(5));
    EXPECT_NE(BackendServerBehaviour::rankingConfigures()["distance"].UserInDate, oldDistanceRow);

    // A score sent right after the change of account has to arrive without any new error in the
    // log and land in the new guest's single ranking row.
    long errors = platform::Log::Count(platform::LogLevel::Error);
    BackendServerBehaviour::UpdateRankData("distance", 77);
    Settle();
    EXPECT_EQ(platform::Log::Count(platform::LogLevel::Error), errors) << platform::Log::LastMessage(platform::LogLevel::Error);
    Json ranked = fault_->inner().GetMyRows("distance").FlattenRows();
    ASSERT_EQ(ranked.size(), 1u);
    EXPECT_EQ(ranked[0]["distance"], 77);
    // The old account's row kept its values; the new one got none of them.
    EXPECT_EQ(fault_->inner().GetMyRows("userdata").FlattenRows().at(0)["GoldFishCount"], 10);
}

}  // namespace

namespace {

// The end of the game sends every queued value at once, past the per-frame
// limit of 10 columns, before the backend closes.
TEST_F(SessionTest, AtTheEndEveryQueuedValueIsSent) {
    GuestSession();
    // At 10 columns a frame, 25 values would take three frames. No frame runs before EndSession,
    // so all of them depend on the sending at shutdown.
    for (int i = 0; i < 25; ++i) BackendServerBehaviour::UpdateMyDataEnqueue("Extra" + std::to_string(i), i);
    Quillon::BackendUserTables::UpdateMyMissionData(3, 9);
    EndSession();
    // The next start of this device reads the account's rows.
    platform::EmbeddedBackend again(dir_.path() + "/backend.db", dir_.path() + "/backend_store_embedded.json");
    ASSERT_TRUE(again.Initialize().IsSuccess());
    // Opens the same database and the same device store without a session, so the kept token leads
    // to the account that was just closed.
    ASSERT_TRUE(again.LoginWithStoredToken().IsSuccess());
    Json mine = again.GetMyRows("userdata").FlattenRows().at(0);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(mine["Extra" + std::to_string(i)], i) << i;
    EXPECT_EQ(again.GetMyRows("mission").FlattenRows().at(0)["M3"], 9);
}

// A send queue that does not empty in time: the game still ends, and what
// was left unsent is dropped and counted in the log.
TEST_F(SessionTest, AtTheEndWhatCannotBeSentInTimeIsDroppedAndCounted) {
    GuestSession();
    // The exit may wait 0.2 s while each update takes 1.5 s, so not even the first call can finish
    // in time.
    platform::Config::Set("game.exit.wait.seconds", "0.2");
    fault_->Override("Update", [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return BackendResult::NotDelivered("the service is slow");
    });
    // Three tables: three update calls, the first one still on its way at the end.
    Quillon::BackendUserTables::UpdateMyDataEnqueue("FishCount", 2100);
    Quillon::BackendUserTables::UpdateMyMissionData(1, 1);
    Quillon::BackendUserTables::UpdateDataEnqueue("event", "E1", 1);
    EndSession();
    std::string last = platform::Log::LastMessage(platform::LogLevel::Error);
    // The three values have already become calls, one per table, which leaves 0 values waiting.
    // One call is on its way and the other two are still queued, hence the 2.
    EXPECT_NE(last.find("exit: 0 queued table values and 2 queued calls could not be sent"), std::string::npos) << last;
}

}  // namespace
