// Three mewlark-server processes on one PostgreSQL database behave as one
// service: they start together and migrate the schema once, 64 players
// spread over them lose no counter adds and see the same ranks, and a
// logout or a ban made through one is in force on the others at once.
// Needs MEWLARK_TEST_PG_URL (scripts/test starts a cluster and sets it).
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "tests/support/skip.h"
#include "platform/base/json.h"
#include "platform/http/http_client.h"
#include "server/schema.h"
#include "server_process.h"
#include "test_storage.h"

using platform::Json;

namespace {

const char* kAdminKey = "scaleout-e2e-admin-key-0123456789abcdef";
// The test names processes 0, 1 and 2 directly, so fewer than three would index past the end of
// servers_.
constexpr int kProcesses = 3;
// Must share no factor with 37, or the score formula below gives two players the same score and
// the rank check fails.
constexpr int kPlayers = 64;
constexpr int kAddsEach = 10;

// What a player needs to act through any process: the one it signed up on, its bearer token, its
// guest credentials for a new login, and the inDate of the row its score is posted from.
struct Player {
    int process = 0;
    std::string access, inDate, guestId, guestSecret, scoreRow;
};

class ScaleOut : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = std::make_unique<server::testing::TestDatabase>("postgresql");
        if (!db_->available()) MEWLARK_SKIP_OR_FAIL(db_->skipReason());
        // Set before the threads start: the servers inherit this environment when they are forked.
        setenv("XDG_CONFIG_HOME", db_->folder().c_str(), 1);
        unsetenv("MEWLARK_SERVER_ADMIN_KEY");
        // All three start at the same moment on an empty database.
        std::vector<std::thread> starting;
        // Sized before the threads run, so each one fills its own slot without a lock and no
        // element moves under another.
        servers_.resize(kProcesses);
        for (int i = 0; i < kProcesses; ++i)
            starting.emplace_back([this, i] {
                std::string dir = db_->folder() + "/p" + std::to_string(i);
                // The constructor blocks until its server listens or gives up, so only separate
                // threads let the three starts overlap. The database and keys are shared; the data
                // folder and the port are each process's own.
                servers_[static_cast<size_t>(i)] = std::make_unique<e2e::ServerProcess>(std::vector<std::string>{
                    "--db", db_->url(), "--port", "0", "--data-dir", dir, "--set",
                    std::string("server.admin.key=") + kAdminKey, "--set",
                    "signin.local.key=scaleout-e2e-identity-key-0123456789abcdef", "--set",
                    "server.guest.hash.iterations=1", "--set", "server.ratelimit.auth.burst=1000", "--set",
                    "server.threads=16"});
            });
        for (auto& t : starting) t.join();
        for (auto& s : servers_) ASSERT_TRUE(s->ok()) << s->output();
    }

    // Uses a new HttpClient for each call, so the player threads share no connection state. A
    // request that got no answer sets the status to -1, and a body that is not JSON comes back as
    // a discarded value instead of throwing.
    Json Call(int process, const std::string& op, const Json& body, const std::string& access = "",
              long* status = nullptr, const std::string& adminKey = "") {
        platform::HttpClient c;
        platform::HttpHeaders h;
        if (!access.empty()) h.emplace_back("Authorization", "Bearer " + access);
        if (!adminKey.empty()) h.emplace_back("X-Admin-Key", adminKey);
        platform::HttpResponse r = c.PostJson(servers_[static_cast<size_t>(process)]->url() + "/v1/" + op, body.dump(), h);
        if (status) *status = r.ok ? r.status : -1;
        return Json::parse(r.body, nullptr, false);
    }
    long Status(int process, const std::string& op, const Json& body, const std::string& access) {
        long st = 0;
        Call(process, op, body, access, &st);
        return st;
    }

    std::unique_ptr<server::testing::TestDatabase> db_;
    // Declared after db_ and so destroyed first: the servers stop before the database object goes
    // away.
    std::vector<std::unique_ptr<e2e::ServerProcess>> servers_;
};

TEST_F(ScaleOut, ThreeProcessesOnOneDatabaseActAsOne) {
    // The schema was migrated once: one row per migration, one process that says so.
    {
        auto engine = db_->OpenEngine();
        ASSERT_TRUE(engine);
        std::vector<int64_t> versions;
        engine->Read([&](server::SqlTx& tx) {
            for (auto& r : tx.Query("SELECT version FROM schema_migrations ORDER BY version", {}))
                versions.push_back(r.Int(0));
        });
        std::vector<int64_t> expected;
        // With a latest version of 3 this is 1, 2, 3, so a skipped or twice recorded migration
        // breaks the equality.
        for (int v = 1; v <= server::LatestSchemaVersion(); ++v) expected.push_back(v);
        EXPECT_EQ(versions, expected);
        // Adds up the messages of all three processes. Their captured output ends around the
        // listening line, so a migration is counted only if it was reported by then.
        int said = 0;
        std::regex migrated("schema migrated to version");
        for (auto& s : servers_)
            said += static_cast<int>(std::distance(
                std::sregex_iterator(s->output().begin(), s->output().end(), migrated), std::sregex_iterator()));
        EXPECT_EQ(said, server::LatestSchemaVersion());
    }

    long st = 0;
    Call(0, "admin/ranking/create", {{"uuid", "scale-distance"}, {"table", "distance"}, {"column", "distance"}}, "", &st,
         kAdminKey);
    ASSERT_EQ(st, 200);

    // 64 players, each on the process its number picks.
    std::vector<Player> players(kPlayers);
    for (int i = 0; i < kPlayers; ++i) {
        Player& p = players[static_cast<size_t>(i)];
        // Players 0, 3, 6 and so on go to process 0, which gets 22 of the 64; the other two get 21
        // each.
        p.process = i % kProcesses;
        Json r = Call(p.process, "auth/guest/signup", Json::object(), "", &st);
        ASSERT_EQ(st, 200) << r.dump();
        p.access = r["accessToken"];
        p.inDate = r["inDate"];
        p.guestId = r["guestId"];
        p.guestSecret = r["guestSecret"];
        ASSERT_EQ(Status(p.process, "user/nickname/create", {{"nickname", "P" + std::to_string(i)}}, p.access), 200);
        // Starts at 0 only so that rank/update has a row to name later.
        Json row = Call(p.process, "table/insert", {{"table", "distance"}, {"param", {{"distance", 0}}}}, p.access, &st);
        ASSERT_EQ(st, 200);
        p.scoreRow = row["inDate"];
    }
    // Player 0 creates the one row that all the players then add to, found by its inDate.
    Json counter = Call(0, "table/insert", {{"table", "public_userdata"}, {"param", {{"guestnumber", 0}}}},
                        players[0].access, &st);
    ASSERT_EQ(st, 200);
    std::string counterRow = counter["inDate"];

    // Every player adds to the shared counter and posts a score, all at once.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kPlayers; ++i)
        threads.emplace_back([&, i] {
            const Player& p = players[static_cast<size_t>(i)];
            for (int k = 0; k < kAddsEach; ++k) {
                // Over ten adds a player calls its own process four times and each of the others
                // three times, so the same row is changed through all three at once.
                int process = (p.process + k) % kProcesses;  // a load balancer sends each call anywhere
                if (Status(process, "table/calculate",
                           {{"table", "public_userdata"}, {"inDate", counterRow}, {"add", {{"guestnumber", 1}}}},
                           p.access) != 200)
                    ++failures;
            }
            // Evaluated left to right: player 2 gets 74 % 64 = 10, times 10 = 100. As 37 and 64
            // share no factor, the scores are 0, 10, up to 630 with no ties.
            int64_t score = (i * 37) % kPlayers * 10;  // every score once
            if (Status((p.process + 1) % kProcesses, "rank/update",
                       {{"uuid", "scale-distance"}, {"table", "distance"}, {"inDate", p.scoreRow},
                        {"param", {{"distance", score}}}},
                       p.access) != 200)
                ++failures;
        });
    for (auto& t : threads) t.join();
    ASSERT_EQ(failures.load(), 0);

    for (int process = 0; process < kProcesses; ++process) {
        Json rows = Call(process, "table/public", {{"table", "public_userdata"}}, players[0].access, &st);
        ASSERT_EQ(st, 200);
        // Numbers come back as strings under "N", so 64 players with ten adds each must read
        // "640". One lost update on any process makes it smaller.
        EXPECT_EQ(rows["rows"][0]["guestnumber"], Json({{"N", std::to_string(kPlayers * kAddsEach)}})) << process;
    }
    // The same ranks from every process, in score order, and each player's
    // own rank agrees with the list.
    std::vector<std::vector<std::string>> lists(kProcesses);
    for (int process = 0; process < kProcesses; ++process) {
        // Two pages: offset 0 brings 50 rows and offset 50 the remaining 14, while totalCount
        // stays 64 on both.
        for (int offset = 0; offset < kPlayers; offset += 50) {
            Json page = Call(process, "rank/list", {{"uuid", "scale-distance"}, {"limit", 50}, {"offset", offset}},
                             players[0].access, &st);
            ASSERT_EQ(st, 200);
            EXPECT_EQ(page["totalCount"], kPlayers);
            for (auto& r : page["rows"])
                lists[static_cast<size_t>(process)].push_back(r["nickname"]["S"].get<std::string>() + "=" +
                                                              r["score"]["N"].get<std::string>());
        }
    }
    // Stops the test here on a short list, since the loop below indexes it by rank.
    ASSERT_EQ(lists[0].size(), static_cast<size_t>(kPlayers));
    EXPECT_EQ(lists[1], lists[0]);
    EXPECT_EQ(lists[2], lists[0]);
    for (int i = 0; i < kPlayers; i += 7) {
        const Player& p = players[static_cast<size_t>(i)];
        // The third process for this player: neither the one it signed up on nor the one that took
        // its score.
        Json mine = Call((p.process + 2) % kProcesses, "rank/my", {{"uuid", "scale-distance"}}, p.access, &st);
        ASSERT_EQ(st, 200);
        int64_t rank = std::stoll(mine["rows"][0]["rank"]["N"].get<std::string>());
        int64_t score = (i * 37) % kPlayers * 10;
        // The best score, 630, is rank 64 - 63 = 1. Player 7 has 259 % 64 = 3, so score 30 and
        // rank 61, and the zero-based list must hold "P7=30" at index 60.
        EXPECT_EQ(rank, kPlayers - score / 10) << "player " << i;
        EXPECT_EQ(lists[0][static_cast<size_t>(rank - 1)], "P" + std::to_string(i) + "=" + std::to_string(score));
    }

    // A logout through one process, and a ban through another, hold on all
    // three at once.
    const Player& leaving = players[1];
    // Player 1 signed up on process 1, so this logout goes through a different one.
    ASSERT_EQ(Status(0, "auth/logout", Json::object(), leaving.access), 200);
    for (int process = 0; process < kProcesses; ++process)
        EXPECT_EQ(Status(process, "user/info", Json::object(), leaving.access), 401) << process;
    const Player& cheat = players[2];
    // Each process accepts the token first, so the 401 after the ban can't come from a token that
    // never worked there, and a process that remembered this answer would be caught.
    for (int process = 0; process < kProcesses; ++process)
        ASSERT_EQ(Status(process, "user/info", Json::object(), cheat.access), 200);
    Call(1, "admin/account/ban", {{"inDate", cheat.inDate}}, "", &st, kAdminKey);
    ASSERT_EQ(st, 200);
    for (int process = 0; process < kProcesses; ++process) {
        EXPECT_EQ(Status(process, "user/info", Json::object(), cheat.access), 401) << process;
        // The ban ends the old token with 401 and also refuses a new login with 403, although the
        // guest credentials are the right ones.
        EXPECT_EQ(Status(process, "auth/guest/login", {{"guestId", cheat.guestId}, {"guestSecret", cheat.guestSecret}}, ""),
                  403)
            << process;
    }
    // Player 3 was neither logged out nor banned, so its token must still work.
    EXPECT_EQ(Status(2, "user/info", Json::object(), players[3].access), 200);  // the others play on
}

}  // namespace
