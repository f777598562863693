// mewlark-server as a program: started on a free loopback port with a fresh
// database (SQLite, and PostgreSQL when MEWLARK_TEST_PG_URL is set), driven
// through the HTTP backend SDK, raw HTTP and its admin commands.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/backend/http_backend.h"
#include "platform/base/config.h"
#include "platform/http/http_client.h"
#include "platform/signin/local_identity_provider.h"
#include "server_process.h"
#include "test_storage.h"
#include "tests/support/skip.h"

using platform::BackendParam;
using platform::BackendResult;
using platform::Config;
using platform::HttpBackend;
using platform::Json;

namespace {

// SetUp exports this as MEWLARK_SERVER_ADMIN_KEY, so neither the server nor the admin commands get
// it on their command line.
const char* kAdminKey = "e2e-admin-key-0123456789abcdef01234567";
// Goes both into this process's Config and onto the server's command line, so that tokens issued
// here are signed with a key the server was given.
const char* kIdpKey = "e2e-identity-provider-key-0123456789abcdef";

// The parameter names a database engine. Each test gets its own fixture object, and with it a new
// TestDatabase and a new server process, so accounts and rows do not carry over between tests.
class ServerE2E : public ::testing::TestWithParam<const char*> {
protected:
    // The order matters: the database comes first because its folder and URL feed the later steps,
    // and the environment and Config are filled before StartServer because the child process takes
    // its environment at launch. A fatal failure here keeps gtest from running the test body.
    void SetUp() override {
        db_ = std::make_unique<server::testing::TestDatabase>(GetParam());
        if (!db_->available()) MEWLARK_SKIP_OR_FAIL(db_->skipReason());
        setenv("XDG_CONFIG_HOME", db_->folder().c_str(), 1);  // no user settings from this machine
        // No key is shipped: the test and the server it starts share one.
        setenv("MEWLARK_SIGNIN_LOCAL_KEY", "server-e2e-local-identity-key-0123456789", 1);
        Config::Clear();
        Config::Load(MEWLARK_SOURCE_DIR "/data");
        Config::Set("signin.local.key", kIdpKey);  // the test's identity provider signs with it
        platform::SetDataDir(db_->folder());
        setenv("MEWLARK_SERVER_ADMIN_KEY", kAdminKey, 1);
        StartServer();
    }
    // Ends the server while db_ still exists, so the database is not taken away under a running
    // process.
    void TearDown() override { server_.reset(); }

    // Also used by the kill test to start again on the same database. Port 0 lets the system
    // choose a free port, so the address can change with each start: take it from server_->url()
    // afterwards, and build new clients, since existing ones keep the URL they were built with.
    void StartServer() {
        server_ = std::make_unique<e2e::ServerProcess>(std::vector<std::string>{
            "--db", db_->url(), "--port", "0", "--data-dir", db_->folder(), "--set",
            std::string("signin.local.key=") + kIdpKey, "--set", "server.ratelimit.auth.burst=100000", "--set",
            "server.guest.hash.iterations=1"});
        ASSERT_TRUE(server_->ok()) << "mewlark-server did not start:\n" << server_->output();
    }

    // The name stands for a device: it selects the store file, so two clients with the same name
    // share stored tokens and guest credentials, while different names start apart. It uses EXPECT
    // because ASSERT needs a void function.
    std::unique_ptr<HttpBackend> Client(const std::string& name) {
        auto b = std::make_unique<HttpBackend>(server_->url(), db_->folder() + "/store_" + name + ".json");
        EXPECT_TRUE(b->Initialize().IsSuccess());
        return b;
    }
    // Creates an account on a fresh store. A failed login is recorded, but the client is still
    // returned, so the test goes on to its own checks.
    std::unique_ptr<HttpBackend> Guest(const std::string& name) {
        auto b = Client(name);
        BackendResult r = b->GuestLogin("Guest Join");
        EXPECT_TRUE(r.IsSuccess()) << r.ToString();
        return b;
    }
    // Puts the subcommand and the current server address in front of the caller's arguments.
    e2e::RunResult Admin(std::vector<std::string> args) {
        args.insert(args.begin(), {"admin", "--url", server_->url()});
        return e2e::RunServerCommand(args);
    }
    // Bypasses the SDK so that a test can send bodies the SDK would not build. An empty bearer
    // leaves the Authorization header out altogether, which is how the "no token" case is made.
    platform::HttpResponse Raw(const std::string& path, const std::string& body, const std::string& bearer = "") {
        platform::HttpClient c;
        platform::HttpHeaders h;
        if (!bearer.empty()) h.emplace_back("Authorization", "Bearer " + bearer);
        return c.PostJson(server_->url() + path, body, h);
    }

    // Declared before server_ because members are destroyed in reverse order: the server goes
    // first even without TearDown.
    std::unique_ptr<server::testing::TestDatabase> db_;
    std::unique_ptr<e2e::ServerProcess> server_;
};

// The clients called "a" are successive runs on one device. Each finds in the shared store file
// what the one before it left there, so the order of the logins is part of the test.
TEST_P(ServerE2E, GuestSignUpTokenLoginRefreshAndLogout) {
    std::string inDate;
    {
        // The inner scope destroys the first client before the next one opens the same store file.
        auto a = Guest("a");
        inDate = a->GetUserInDate();
        ASSERT_FALSE(inDate.empty());
    }
    auto again = Client("a");  // the next run of the game on the same device
    BackendResult login = again->LoginWithStoredToken();
    ASSERT_TRUE(login.IsSuccess()) << login.ToString();
    EXPECT_EQ(again->GetUserInDate(), inDate);
    EXPECT_EQ(again->GetUserInfo().GetReturnValuetoJSON()["row"]["inDate"], inDate);
    // The refresh token was rotated: the one before it is spent.
    auto third = Client("a");
    ASSERT_TRUE(third->LoginWithStoredToken().IsSuccess());
    EXPECT_EQ(again->GetUserInfo().GetStatusCode(), "200");  // access tokens live on until they expire

    ASSERT_TRUE(third->Logout().IsSuccess());
    EXPECT_EQ(third->GetUserInfo().GetStatusCode(), "401");
    // A new client on the same store is refused too, so the logout holds beyond the object that
    // made it.
    EXPECT_EQ(Client("a")->LoginWithStoredToken().GetStatusCode(), "401");
    // Logging out ends the session, not the account: the guest login on this device leads back to
    // the same inDate.
    EXPECT_TRUE(third->GuestLogin("Guest Join").IsSuccess());
    EXPECT_EQ(third->GetUserInDate(), inDate);
}

// Creation has to refuse a taken name by itself, since another player may take it between the
// check and the create. A name of the wrong form gets 400, which keeps it apart from a taken one.
TEST_P(ServerE2E, TakenNicknameAnswers409) {
    auto a = Guest("a"), b = Guest("b");
    ASSERT_TRUE(a->CreateNickname("Neko1").IsSuccess());
    EXPECT_EQ(b->CheckNicknameDuplication("Neko1").GetStatusCode(), "409");
    EXPECT_EQ(b->CreateNickname("Neko1").GetStatusCode(), "409");
    EXPECT_EQ(b->CheckNicknameDuplication("Neko2").GetStatusCode(), "200");
    EXPECT_EQ(b->CheckNicknameDuplication("has space").GetStatusCode(), "400");
}

// Player b is handed the real row id, so the refusals must come from ownership and not from an id
// that is hard to find.
TEST_P(ServerE2E, OnePlayerCannotReadOrChangeAnothersRow) {
    auto a = Guest("a"), b = Guest("b");
    BackendParam p;
    p.Set("FishCount", 2000);
    std::string row = a->Insert("userdata", p).GetInDate();
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(b->GetMyRows("userdata").FlattenRows().size(), 0u);
    BackendParam steal;
    steal.Set("FishCount", 0);
    EXPECT_EQ(b->Update("userdata", row, steal).GetStatusCode(), "404");
    BackendParam add;
    add.Set("FishCount", -2000);
    EXPECT_EQ(b->UpdateWithCalculation("userdata", row, add).GetStatusCode(), "404");
    EXPECT_EQ(b->GetPublicRows("userdata").GetStatusCode(), "404");
    // Either write would have left 0 here, the first by setting it and the second by adding -2000
    // to 2000, so the untouched 2000 rules out both.
    EXPECT_EQ(a->GetMyRows("userdata").FlattenRows()[0]["FishCount"], 2000);
}

TEST_P(ServerE2E, NoticesPostedByTheAdminCommandArriveInPages) {
    auto unauthorised = e2e::RunServerCommand({"admin", "--url", server_->url(), "--set", "server.admin.key=wrong",
                                               "add-notice", "--title", "x"});
    EXPECT_NE(unauthorised.exitCode, 0);
    for (int i = 0; i < 23; ++i) {
        // The number before '#' cycles through 0 to 4 and the last number is unique: i = 22 gives
        // "2#공지 22". An image goes with every third notice, the others pass an empty one.
        auto r = Admin({"add-notice", "--title", std::to_string(i % 5) + "#공지 " + std::to_string(i), "--content",
                        "내용", "--image", i % 3 ? "" : "notice/n.png"});
        ASSERT_EQ(r.exitCode, 0) << r.out;
    }
    auto u = Guest("u");
    std::vector<size_t> pages;
    std::vector<std::string> titles;
    // Empty asks for the first page. Each answer supplies the key for the next, and an empty key
    // ends the loop, here after the third page of 23 notices.
    std::string key;
    do {
        BackendResult r = u->GetNoticeList(10, key);
        ASSERT_TRUE(r.IsSuccess()) << r.ToString();
        Json flat = r.GetFlattenJSON();
        pages.push_back(flat["rows"].size());
        for (auto& row : flat["rows"]) titles.push_back(row["title"]);
        key = r.LastEvaluatedKeyString();
    } while (!key.empty());
    EXPECT_EQ(pages, (std::vector<size_t>{10, 10, 3}));
    // Must be fatal: front() and back() below are undefined on an empty vector.
    ASSERT_EQ(titles.size(), 23u);
    EXPECT_EQ(titles.front(), "2#공지 22");  // newest first
    EXPECT_EQ(titles.back(), "0#공지 0");
}

// Player i ends up with 10 * i points, so player 11 leads with 110 and player 0 is last with 0. No
// two scores are equal, which leaves a single correct order.
TEST_P(ServerE2E, RanksComeInOrderWithOffsetPaging) {
    auto created = Admin({"create-ranking", "--table", "distance", "--column", "distance", "--uuid", "e2e-distance"});
    ASSERT_EQ(created.exitCode, 0) << created.out;
    std::vector<std::unique_ptr<HttpBackend>> players;
    for (int i = 0; i < 12; ++i) {
        auto p = Guest("p" + std::to_string(i));
        ASSERT_TRUE(p->CreateNickname("#Guest" + std::to_string(i) + "#").IsSuccess());
        std::string row = p->Insert("distance").GetInDate();
        BackendParam s;
        s.Set("distance", (i * 37) % 12 * 10);  // every score 0..110 once, in a scrambled order
        ASSERT_TRUE(p->UpdateUserScore("e2e-distance", "distance", row, s).IsSuccess());
        players.push_back(std::move(p));
    }
    std::vector<int64_t> scores, ranks;
    // Offsets 0, 5 and 10 give pages of 5, 5 and 2 rows. A row repeated or dropped at a page
    // border would upset the count or the sequence checked below.
    for (int offset = 0; offset < 12; offset += 5) {
        BackendResult page = players[0]->GetRankList("e2e-distance", 5, offset);
        ASSERT_TRUE(page.IsSuccess()) << page.ToString();
        for (auto& r : page.FlattenRows()) {
            scores.push_back(r["score"]);
            ranks.push_back(r["rank"]);
            EXPECT_EQ(r["nickname"].get<std::string>().front(), '#');
        }
    }
    ASSERT_EQ(scores.size(), 12u);
    // The expected score is computed unsigned, but i stops at 11, where 110 - 110 is 0, so it
    // cannot wrap.
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(scores[i], static_cast<int64_t>(110 - 10 * i));
        EXPECT_EQ(ranks[i], static_cast<int64_t>(i + 1));
    }
    // Ten players, with 20 to 110 points, are ahead, hence rank 11.
    Json mine = players[1]->GetMyRank("e2e-distance").FlattenRows();  // player 1 has 37 % 12 * 10 = 10
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]["score"], 10);
    EXPECT_EQ(mine[0]["rank"], 11);
}

TEST_P(ServerE2E, FederatedSignUpAndGuestConversion) {
    platform::signin::LocalIdentityOptions o = platform::signin::LocalIdentityOptions::FromSettings();
    o.statePath = db_->folder() + "/signin_local.json";
    platform::signin::LocalIdentityProvider idp(o);

    auto fed = Client("fed");
    std::string google = idp.IssueToken("google");
    // 204 means that no account exists for this identity yet; after the sign-up the same question
    // gets 200.
    EXPECT_EQ(fed->CheckUserInBackend(google, platform::FederationType::Google).GetStatusCode(), "204");
    BackendResult signup = fed->AuthorizeFederation(google, platform::FederationType::Google);
    ASSERT_TRUE(signup.IsSuccess()) << signup.ToString();
    EXPECT_EQ(fed->GetSubscriptionType(), "google");
    // Asks with a newly issued token, so the account has to be found by the identity in it and not
    // by the token text.
    EXPECT_EQ(fed->CheckUserInBackend(idp.IssueToken("google"), platform::FederationType::Google).GetStatusCode(), "200");

    auto g = Guest("g");
    BackendParam p;
    p.Set("FishCount", 77);
    g->Insert("userdata", p);
    std::string apple = idp.IssueToken("apple");
    // Turns the guest account itself into an Apple one: its inDate and its FishCount row must
    // survive, as the second device checks.
    BackendResult conv = g->ChangeCustomToFederation(apple, platform::FederationType::Apple);
    ASSERT_TRUE(conv.IsSuccess()) << conv.ToString();
    EXPECT_EQ(g->GetUserInfo().GetReturnValuetoJSON()["row"]["subscriptionType"], "apple");
    // Signing in with Apple on another device reaches the same account and rows.
    auto other = Client("other");
    ASSERT_TRUE(other->AuthorizeFederation(idp.IssueToken("apple"), platform::FederationType::Apple).IsSuccess());
    EXPECT_EQ(other->GetUserInDate(), g->GetUserInDate());
    EXPECT_EQ(other->GetMyRows("userdata").FlattenRows()[0]["FishCount"], 77);
    auto h = Guest("h");
    // The identity already belongs to g, so another guest cannot claim it.
    EXPECT_EQ(h->ChangeCustomToFederation(apple, platform::FederationType::Apple).GetStatusCode(), "409");
}

TEST_P(ServerE2E, MalformedAndOversizedRequestsAreRefusedWithNothingStored) {
    auto a = Guest("a");
    // This sign-up creates a second account, separate from a's, whose bare access token the raw
    // calls use.
    Json first = Json::parse(Raw("/v1/auth/guest/signup", "{}").body);
    std::string token = first["accessToken"];
    auto rowsOf = [&] { return Json::parse(Raw("/v1/table/mine", R"({"table":"userdata","limit":100})", token).body)["rows"]; };
    // One good insert first: it proves that the token and the body form work, and gives the
    // comparison at the end a row that could be damaged.
    ASSERT_EQ(Raw("/v1/table/insert", R"({"table":"userdata","param":{"FishCount":1}})", token).status, 200);
    Json before = rowsOf();

    // Each case breaks one thing. Bad bodies travel with the good token, and the two 401 cases
    // carry a well-formed body, so the status can be traced to the intended cause.
    struct Case {
        const char* name;
        std::string path, body;
        std::string bearer;
        long status;
    } cases[] = {
        {"broken json", "/v1/table/insert", R"({"table":"userdata","param":{"FishCount":)", token, 400},
        {"not an object", "/v1/table/insert", R"(["userdata"])", token, 400},
        {"oversized", "/v1/table/insert",
         Json{{"table", "userdata"}, {"param", {{"x", std::string(200000, 'x')}}}}.dump(), token, 413},
        {"nested", "/v1/table/insert", "{\"table\":\"userdata\",\"param\":{\"x\":" + std::string(500, '[') +
                                           std::string(500, ']') + "}}", token, 400},
        {"bad utf-8", "/v1/table/insert", "{\"table\":\"userdata\",\"param\":{\"x\":\"\xff\xfe\"}}", token, 400},
        {"sql in a column", "/v1/table/insert",
         R"({"table":"userdata","param":{"x'); DROP TABLE user_rows;--":1}})", token, 400},
        {"sql in a table", "/v1/table/mine", R"({"table":"userdata' OR '1'='1"})", token, 404},
        {"no token", "/v1/table/insert", R"({"table":"userdata","param":{"a":1}})", "", 401},
        {"bad token", "/v1/table/insert", R"({"table":"userdata","param":{"a":1}})", "abc.def.ghi", 401},
        {"unknown call", "/v1/table/truncate", "{}", token, 404},
        {"unknown path", "/v2/anything", "{}", token, 404},
    };
    for (auto& c : cases) {
        platform::HttpResponse r = Raw(c.path, c.body, c.bearer);
        // Tells whether an answer arrived at all: even the oversized body must get a proper 413
        // and not just a dropped connection.
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
        // The false turns off exceptions, so a body that is not JSON fails the check below with
        // the case's name instead of ending the test.
        Json body = Json::parse(r.body, nullptr, false);
        EXPECT_TRUE(body.is_object() && body.contains("errorCode")) << c.name << ": " << r.body;
    }
    EXPECT_EQ(rowsOf(), before);
    EXPECT_EQ(a->GetMyRows("userdata").FlattenRows().size(), 0u);
    // The service is still answering.
    EXPECT_TRUE(a->GetUserInfo().IsSuccess());
}

// Six clients write while the server is killed, then the database is compared with what each was
// told. An acknowledged write must be there; the one call in flight per writer may have gone
// either way.
TEST_P(ServerE2E, AKilledServerKeepsEveryAcknowledgedWrite) {
    constexpr int kWriters = 6;
    struct Writer {
        std::unique_ptr<HttpBackend> client;
        std::string counterRow;
        std::vector<std::string> inserted;  // acknowledged inserts
        // The last counter value confirmed and the last one sent. They differ by at most one once
        // the first update is sent, because a writer stops at its first failure.
        int64_t acked = -1, attempted = -1;
    };
    std::vector<Writer> writers(kWriters);
    for (int i = 0; i < kWriters; ++i) {
        writers[i].client = Guest("w" + std::to_string(i));
        BackendParam p;
        p.Set("counter", 0);
        writers[i].counterRow = writers[i].client->Insert("userdata", p).GetInDate();
        ASSERT_FALSE(writers[i].counterRow.empty());
        writers[i].acked = 0;
    }
    std::atomic<int> ackedTotal{0};
    std::atomic<int> running{kWriters};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    // Each thread works on its own Writer through a copied pointer, and the vector is not resized
    // after this, so the pointers stay valid. Only the atomics are shared; the plain fields are
    // read by the main thread after the join.
    for (auto& w : writers)
        threads.emplace_back([&, wp = &w] {
            Writer& w = *wp;
            for (int64_t v = 1; !stop && v < 100000; ++v) {
                // Set before the call, so a lost reply still leaves a trace: if update 57 goes
                // unanswered, acked is 56 and attempted 57.
                w.attempted = v;
                BackendParam p;
                p.Set("counter", v);
                if (!w.client->Update("userdata", w.counterRow, p).IsSuccess()) break;
                w.acked = v;
                ++ackedTotal;
                // The cap keeps a writer's mission rows at 60 or fewer, within the 100 that the
                // check after the restart asks for.
                if (v % 4 == 0 && w.inserted.size() < 60) {
                    BackendParam m;
                    m.Set("v", v);
                    BackendResult ins = w.client->Insert("mission", m);
                    if (!ins.IsSuccess()) break;
                    w.inserted.push_back(ins.GetInDate());
                }
            }
            --running;
        });
    // 400 acknowledged writes, within a deadline, while a writer still writes.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Checking running ends the wait early when all writers have given up.
    while (ackedTotal < 400 && running > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The threads are joined before FAIL returns, since destroying a joinable std::thread
    // terminates the program.
    if (ackedTotal < 400) {
        stop = true;
        for (auto& t : threads) t.join();
        FAIL() << "only " << ackedTotal << " writes were acknowledged (" << running << " writers still writing)";
    }
    server_->Stop(SIGKILL);  // mid-flight: some calls are lost on the way
    // Set only after the kill, so that the writers are still busy when the server dies.
    stop = true;
    for (auto& t : threads) t.join();

    StartServer();
    for (size_t i = 0; i < writers.size(); ++i) {
        Writer& w = writers[i];
        // The same account, signed in again through the guest id and secret
        // its device keeps.
        auto again = Client("w" + std::to_string(i));
        ASSERT_TRUE(again->GuestLogin("Guest Join").IsSuccess());
        Json rows = again->GetMyRows("userdata").FlattenRows();
        ASSERT_EQ(rows.size(), 1u);
        int64_t counter = rows[0]["counter"];
        // Continuing the example, 56 and 57 are both right. A lower value would be a lost
        // acknowledged write.
        EXPECT_TRUE(counter == w.acked || counter == w.attempted)
            << "counter " << counter << ", acknowledged " << w.acked << ", attempted " << w.attempted;
        Json missions = again->GetMyRows("mission", 100).FlattenRows();
        std::set<std::string> have;
        for (auto& m : missions) have.insert(m["inDate"]);
        for (auto& d : w.inserted) EXPECT_TRUE(have.count(d)) << "acknowledged insert " << d << " is lost";
        // The extra one is an insert that was stored but whose answer never arrived.
        EXPECT_LE(missions.size(), w.inserted.size() + 1);
    }
}

// gtest appends this to the test names, so an engine name may hold only letters, digits and
// underscores.
std::string EngineName(const ::testing::TestParamInfo<const char*>& info) { return info.param; }
INSTANTIATE_TEST_SUITE_P(Engines, ServerE2E, ::testing::ValuesIn(server::testing::kEngines), EngineName);

}  // namespace
