// The backend SDK: the session it keeps between runs, the ordered send queue
// with main-thread completions, token refresh, result forms, and the shipped
// charts and rankings the embedded service starts with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "embedded/embedded_backend.h"
#include "platform/backend/http_backend.h"
#include "platform/backend/service_backend.h"
#include "platform/base/config.h"
#include "platform/base/dispatcher.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "server/service.h"
#include "server/sqlite_storage.h"
#include "tests/support/temp_folder.h"

using platform::BackendParam;
using platform::BackendResult;
using platform::Config;
using platform::EmbeddedBackend;
using platform::Json;

namespace {

using testsupport::TempFolder;

// Each test has its own folder for settings, data and the kept session, while the shipped data
// comes from the source tree.
class BackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Completions wait in a process-wide dispatcher, and one left by another test would run
        // here against variables that no longer exist.
        platform::MainThreadDispatcher::Drain();
        setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);  // no user settings from this machine
        Config::Clear();
        Config::Load(MEWLARK_SOURCE_DIR "/data");
        // Set after Load so that it stands over the shipped value. One round of hashing keeps
        // guest logins quick.
        Config::Set("server.guest.hash.iterations", "1");
        platform::SetResourceDir(MEWLARK_SOURCE_DIR "/data");
        platform::SetDataDir(dir_.path());
    }
    void TearDown() override { platform::MainThreadDispatcher::Drain(); }

    // Every backend opened in one test uses the same folder, so closing one and opening another
    // plays the next run of the game.
    std::unique_ptr<EmbeddedBackend> Open() {
        auto b = std::make_unique<EmbeddedBackend>();
        EXPECT_TRUE(b->Initialize().IsSuccess());
        return b;
    }
    std::string StorePath() const { return dir_.path() + "/backend_store_embedded.json"; }

    TempFolder dir_;
};

TEST_F(BackendTest, GuestJoinIsKeptOnTheDeviceAcrossRuns) {
    std::string inDate;
    {
        auto b = Open();
        EXPECT_FALSE(b->IsGuest());
        EXPECT_EQ(b->LoginWithStoredToken().GetStatusCode(), "401");  // nothing kept yet
        BackendResult r = b->GuestLogin("Guest Join");
        ASSERT_TRUE(r.IsSuccess()) << r.ToString();
        inDate = b->GetUserInDate();
        EXPECT_FALSE(inDate.empty());
        EXPECT_TRUE(b->IsGuest());
        EXPECT_EQ(b->GetSubscriptionType(), "customSignUp");
    }
    struct stat st {};
    ASSERT_EQ(::stat(StorePath().c_str(), &st), 0);
    // Readable and writable by the owner only, since the file holds the guest secret and the
    // refresh token.
    EXPECT_EQ(st.st_mode & 0777, 0600);

    {
        auto b = Open();  // the next run
        // Opening does not sign in by itself; the kept token waits for LoginWithStoredToken.
        EXPECT_TRUE(b->GetUserInDate().empty());
        BackendResult r = b->LoginWithStoredToken();
        ASSERT_TRUE(r.IsSuccess()) << r.ToString();
        EXPECT_EQ(b->GetUserInDate(), inDate);

        EXPECT_TRUE(b->Logout().IsSuccess());
        EXPECT_TRUE(b->GetUserInDate().empty());
        EXPECT_EQ(b->GetUserInfo().GetStatusCode(), "401");
        EXPECT_TRUE(b->IsGuest());  // logging out keeps the guest on the device
        // Logout drops the token but not the guest's secret. The stored-token login fails, while
        // GuestLogin comes back to the same account.
        EXPECT_FALSE(b->LoginWithStoredToken().IsSuccess());
        ASSERT_TRUE(b->GuestLogin("Guest Join").IsSuccess());
        EXPECT_EQ(b->GetUserInDate(), inDate);

        // This drops the secret as well, so the next GuestLogin has nothing to go back with and
        // joins anew.
        b->DeleteGuestInfo();
        EXPECT_FALSE(b->IsGuest());
        ASSERT_TRUE(b->GuestLogin("Guest Join").IsSuccess());
        EXPECT_NE(b->GetUserInDate(), inDate);  // a new guest account
    }
}

TEST_F(BackendTest, SecretsStayOutOfResultsAndLogs) {
    std::vector<std::string> logged;
    int handle = platform::Log::AddListener([&](platform::LogLevel, const std::string& m) { logged.push_back(m); });
    auto b = Open();
    BackendResult join = b->GuestLogin("Guest Join");
    ASSERT_TRUE(join.IsSuccess());
    BackendResult info = b->GetUserInfo();
    b.reset();
    Json store = Json::parse(platform::ReadTextFile(StorePath()));
    b = Open();
    BackendResult login = b->LoginWithStoredToken();
    ASSERT_TRUE(login.IsSuccess());
    platform::Log::RemoveListener(handle);

    std::vector<std::string> secrets = {store["guestSecret"], store["refreshToken"]};
    // Guards the searches below: a very short secret could turn up in a text by chance.
    for (auto& s : secrets) ASSERT_GE(s.size(), 20u);
    for (const BackendResult* r : {&join, &info, &login}) {
        std::string all = r->ToString() + r->GetReturnValuetoJSON().dump();
        for (auto& s : secrets) EXPECT_EQ(all.find(s), std::string::npos);
        EXPECT_FALSE(r->GetReturnValuetoJSON().contains("accessToken"));
    }
    for (auto& m : logged)
        for (auto& s : secrets) EXPECT_EQ(m.find(s), std::string::npos) << m;
    // The access token is not written to the file; the next run has to get one with the refresh
    // token.
    EXPECT_FALSE(store.contains("accessToken"));
}

TEST_F(BackendTest, QueuedCallsRunInOrderAndCompleteOnTheMainThread) {
    auto b = Open();
    ASSERT_TRUE(b->GuestLogin("Guest Join").IsSuccess());
    BackendParam first;
    first.Set("n", -1);
    std::string row = b->Insert("userdata", first).GetInDate();
    ASSERT_FALSE(row.empty());

    const auto mainThread = std::this_thread::get_id();
    std::vector<int> done;
    std::atomic<int> onMainThread{0};
    std::set<std::thread::id> callThreads;
    // Guards callThreads, which the calls fill on the queue's thread. done needs no lock, because
    // completions run in Drain on this thread after the queue is empty.
    std::mutex mu;
    for (int i = 0; i < 30; ++i) {
        // The first function runs on the queue's thread, the second on the main thread. Both hold
        // references to locals of this test, so WaitForQueue and Drain must finish them before the
        // test returns; only i is copied, as it changes with each round.
        b->Enqueue(
            [&, i](platform::Backend& be) {
                {
                    std::lock_guard<std::mutex> lock(mu);
                    callThreads.insert(std::this_thread::get_id());
                }
                BackendParam p;
                p.Set("n", i);
                return be.Update("userdata", row, p);
            },
            [&, i](const BackendResult& r) {
                EXPECT_TRUE(r.IsSuccess()) << r.ToString();
                if (std::this_thread::get_id() == mainThread) ++onMainThread;
                done.push_back(i);
            });
    }
    // Returns once the calls have run; their completions are then still waiting in the dispatcher.
    b->WaitForQueue();
    EXPECT_TRUE(done.empty());  // completions wait for the frame
    platform::MainThreadDispatcher::Drain();
    std::vector<int> expected(30);
    for (int i = 0; i < 30; ++i) expected[i] = i;
    EXPECT_EQ(done, expected);
    EXPECT_EQ(onMainThread.load(), 30);
    ASSERT_EQ(callThreads.size(), 1u);
    EXPECT_NE(*callThreads.begin(), mainThread);
    EXPECT_EQ(b->GetMyRows("userdata").FlattenRows()[0]["n"], 29);  // the last queued value won
}

TEST_F(BackendTest, ResultsCarryTypedAndFlattenedRows) {
    auto b = Open();
    ASSERT_TRUE(b->GuestLogin("Guest Join").IsSuccess());
    BackendParam p;
    // Covers whole and fractional numbers, a boolean, arrays, a nested object and non-ASCII text,
    // each of which has to survive the trip to the store and back.
    p.Set("FishCount", 2000);
    p.Add("Speed", 1.25);
    p.Add("TermsService", true);
    p.Add("CharacterIDs", Json::array({0, 3}));
    p.Add("BADGE_NOTICE", Json::array({{{"id", "638000000000000000"}, {"isRead", false}}}));
    p.Add("Name", "고양이");
    EXPECT_TRUE(p.Contains("Speed"));
    EXPECT_EQ(p.Keys().front(), "FishCount");
    BackendResult ins = b->Insert("userdata", p);
    ASSERT_TRUE(ins.IsSuccess()) << ins.ToString();

    BackendResult rows = b->GetMyRows("userdata");
    ASSERT_TRUE(rows.IsSuccess());
    const Json& typed = rows.GetReturnValuetoJSON()["rows"][0];
    // In the typed form each value sits under a letter for its type, numbers as text: 2000 becomes
    // {"N": "2000"}. FlattenRows takes that layer off and gives the number 2000 again.
    EXPECT_EQ(typed["inDate"]["S"], ins.GetInDate());
    EXPECT_EQ(typed["FishCount"]["N"], "2000");
    Json flat = rows.FlattenRows()[0];
    // A flattened row is what was inserted plus the inDate that the service gave it.
    Json expected = Json::parse(p.ToString());
    expected["inDate"] = ins.GetInDate();
    EXPECT_EQ(flat, expected);
    EXPECT_EQ(rows.GetFlattenJSON()["rows"][0], flat);

    BackendResult bad = b->Update("nosuchtable", ins.GetInDate(), p);
    EXPECT_FALSE(bad.IsSuccess());
    EXPECT_EQ(bad.GetStatusCode(), "404");
    EXPECT_EQ(bad.GetErrorCode(), "NotFoundException");
    EXPECT_NE(bad.ToString().find("404"), std::string::npos);
}

TEST_F(BackendTest, ShippedChartsAndRankingsAreInPlace) {
    auto b = Open();
    ASSERT_TRUE(b->GuestLogin("Guest Join").IsSuccess());
    std::map<std::string, std::string> fileIds;
    // Chart contents are fetched by file id, so the names are first mapped to the ids selected for
    // them.
    for (auto& row : b->GetChartList().FlattenRows()) fileIds[row["chartName"]] = row["selectedChartFileId"];
    for (const char* name : {"UserDefault", "Operations", "MissionGroup", "MissionData"})
        ASSERT_TRUE(fileIds.count(name)) << name;
    auto chart = [&](const char* name) { return b->GetChartContents(fileIds[name]).FlattenRows(); };

    Json def = chart("UserDefault");
    ASSERT_EQ(def.size(), 1u);
    EXPECT_EQ(def[0]["FishCount"], "2000");
    EXPECT_EQ(def[0]["GoldFishCount"], "10");
    EXPECT_EQ(def[0]["CharacterIDs"], "0");

    // Every group in play exists, and every mission a group names exists with
    // a known type and a goal.
    std::set<std::string> missions;
    const std::set<std::string> types = {"RUN_ONCE", "RUN_ACC", "FISH", "BUY_CAT", "RESCUE_CAT", "SKILL_UPGRADE"};
    for (auto& m : chart("MissionData")) {
        EXPECT_TRUE(types.count(m["type"])) << m.dump();
        EXPECT_TRUE(platform::ParseInt(m["args"].get<std::string>())) << m.dump();
        EXPECT_TRUE(missions.insert(m["mid"]).second) << "duplicate mission " << m["mid"];
    }
    std::map<std::string, Json> groups;
    for (auto& g : chart("MissionGroup")) groups[g["gid"]] = g;
    Json ops = chart("Operations");
    ASSERT_EQ(ops.size(), 1u);
    // Lists inside a cell are separated by '|', so "a|b|c" gives three ids.
    auto inPlay = platform::Split(ops[0]["MissionGroupIDs"].get<std::string>(), '|');
    EXPECT_EQ(inPlay.size(), 4u);
    for (auto& gid : inPlay) {
        ASSERT_TRUE(groups.count(gid)) << gid;
        for (auto& mid : platform::Split(groups[gid]["mids"].get<std::string>(), '|'))
            EXPECT_TRUE(missions.count(mid)) << "group " << gid << " names mission " << mid;
    }

    std::string uuid = Config::Get("ranking.distance.uuid");
    ASSERT_FALSE(uuid.empty());
    // A score belongs to a row of the player, so an empty one is inserted first for
    // UpdateUserScore to fill.
    std::string row = b->Insert("distance").GetInDate();
    BackendParam score;
    score.Set("distance", 123);
    ASSERT_TRUE(b->UpdateUserScore(uuid, "distance", row, score).IsSuccess());
    Json mine = b->GetMyRank(uuid).FlattenRows();
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]["score"], 123);
    EXPECT_EQ(mine[0]["rank"], 1);
    // No score was sent to this ranking, and a player without one is reported as not found, not as
    // rank 0.
    EXPECT_TRUE(b->GetMyRank(Config::Get("ranking.rescue.uuid")).GetStatusCode() == "404");
}

// A transport over a service whose clock the test moves, counting calls.
class ClockedTransport : public platform::BackendTransport {
public:
    explicit ClockedTransport(const std::string& dbPath) : dbPath_(dbPath) {}
    bool Open(std::string& error) override {
        server::SqliteOptions o;
        o.path = dbPath_;
        server::ServiceConfig c;
        c.guestHashIterations = 1;
        // The service reads the time through this object, so moving now ages its tokens at once.
        // The captured pointer needs the transport to stay where it is.
        c.clock = [this] { return now.load(); };
        service = server::Service::Create(server::OpenSqliteStorage(o), c);
        if (!service) error = "no service";
        return service != nullptr;
    }
    platform::TransportReply Call(const std::string& op, const std::string& body, const std::string& bearer) override {
        if (op == "auth/refresh") ++refreshes;
        server::CallContext ctx;
        ctx.bearer = bearer;
        auto r = service->Handle(op, body, ctx);
        platform::TransportReply out;
        out.delivered = true;
        out.status = r.status;
        out.body = r.body;
        return out;
    }
    std::atomic<int64_t> now{1'900'000'000};
    std::atomic<int> refreshes{0};
    // Declared after now, so it is destroyed first and its clock does not read a member that is
    // gone.
    std::unique_ptr<server::Service> service;

private:
    std::string dbPath_;
};

TEST_F(BackendTest, AnExpiredAccessTokenIsRefreshedOnceForAllThreads) {
    auto transport = std::make_unique<ClockedTransport>(dir_.path() + "/clocked.db");
    // b takes over the transport; this pointer reaches the clock and the counter as long as b
    // lives.
    ClockedTransport* t = transport.get();
    platform::ServiceBackend b(std::move(transport), dir_.path() + "/clocked_store.json");
    ASSERT_TRUE(b.Initialize().IsSuccess());
    ASSERT_TRUE(b.GuestLogin("Guest Join").IsSuccess());
    std::string storeBefore = platform::ReadTextFile(dir_.path() + "/clocked_store.json");

    t->now += 3600;  // the access token has expired; the refresh token has not
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    // The four threads share one expired token. Whichever refreshes it, the others have to use the
    // new one and not refresh again, since the refresh token is replaced when used.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            if (b.GetUserInfo().IsSuccess()) ++ok;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(ok.load(), 4);
    EXPECT_EQ(t->refreshes.load(), 1);
    EXPECT_NE(platform::ReadTextFile(dir_.path() + "/clocked_store.json"), storeBefore);  // rotated and kept

    t->now += 40 * 86400;  // now the refresh token has expired as well
    BackendResult late = b.GetUserInfo();
    EXPECT_EQ(late.GetStatusCode(), "401");
    // With both tokens expired, the client gives up the session and forgets the user.
    EXPECT_TRUE(b.GetUserInDate().empty());
}

TEST_F(BackendTest, CallsFailCleanlyWithoutAService) {
    // Initialize is skipped on purpose: calls then answer 503 instead of crashing.
    EmbeddedBackend notStarted;
    BackendResult r = notStarted.GuestLogin("Guest Join");
    EXPECT_FALSE(r.IsSuccess());
    EXPECT_EQ(r.GetStatusCode(), "503");

    platform::HttpBackend far("http://127.0.0.1:9", dir_.path() + "/far.json");
    // Succeeds although nothing answers there, because no connection is needed yet; the first call
    // finds out and reports 408.
    ASSERT_TRUE(far.Initialize().IsSuccess());
    BackendResult net = far.GuestLogin("Guest Join");
    EXPECT_EQ(net.GetStatusCode(), "408");
    EXPECT_EQ(net.GetErrorCode(), "NetworkError");
    EXPECT_FALSE(far.IsGuest());

    platform::HttpBackend bad("ftp://example.invalid", dir_.path() + "/bad.json");
    // A scheme that is not HTTP is refused here, before a call is made.
    EXPECT_FALSE(bad.Initialize().IsSuccess());
}

}  // namespace
