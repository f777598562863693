// What the service owes its operators, on each storage engine: honest
// answers while the database is down, sessions ended everywhere at once,
// bounded tables, bans, and schema versions.
#include <gtest/gtest.h>

#include "server/http_routes.h"
#include "server/schema.h"
#include "server/sql_storage.h"
#include "service_fixture.h"

using namespace server::testing;

namespace {

TEST_P(ServiceTest, AStorageFailureIsA503NeverAnAnswer) {
    auto engine = db_->OpenEngine();
    ASSERT_TRUE(engine);
    // SqlStorage takes ownership of the engine, so sw is only a borrowed pointer for switching it
    // off and on under the running service. It must not be used after svc_ is replaced.
    auto* sw = new SwitchableEngine(std::move(engine));
    StartWith(std::make_unique<server::SqlStorage>(std::unique_ptr<server::SqlEngine>(sw)), Config());
    // What the later calls ask for is created while the engine still works, so their 503 cannot be
    // put down to missing data.
    ASSERT_EQ(Admin("admin/chart/import", {{"chartName", "UserDefault"}, {"csv", "FishCount\n2000\n"}}).status, 200);
    User u = NewGuest();
    ASSERT_EQ(As(u, "user/nickname/create", {{"nickname", "Taken1"}}).status, 200);
    std::string row = Insert(u, "userdata", {{"FishCount", 5}});

    server::Metrics metrics;
    server::HttpRoutes routes(*svc_, metrics, {}, {});
    auto http = [&](const char* method, const char* path) {
        server::HttpRequestView v;
        v.method = method;
        v.target = path;
        v.peer = "127.0.0.1";
        return routes.Answer(v);
    };
    EXPECT_EQ(http("GET", "/healthz/ready").status, 200);

    sw->SetDown(true);
    // With the database up these calls would get other answers: the right secret signs in, and the
    // taken nickname is a 409. A 503 shows that a failed read is not mistaken for "no such
    // account" or "name is free".
    struct Case {
        const char* name;
        std::string op;
        Json body;
        bool signedIn;
    } cases[] = {
        {"guest login with the right secret", "auth/guest/login",
         {{"guestId", u.guestId}, {"guestSecret", u.guestSecret}}, false},
        {"sign-up", "auth/guest/signup", Json::object(), false},
        {"refresh", "auth/refresh", {{"refreshToken", u.refresh}}, false},
        {"nickname check", "user/nickname/check", {{"nickname", "Taken1"}}, true},
        {"latest version", "version/latest", Json::object(), true},
        {"chart list", "chart/list", Json::object(), true},
        {"user info", "user/info", Json::object(), true},
        {"my rows", "table/mine", {{"table", "userdata"}}, true},
        {"row update", "table/update", {{"table", "userdata"}, {"inDate", row}, {"param", {{"FishCount", 1}}}}, true},
        {"rank list", "rank/list", {{"uuid", "x"}}, true},
        {"support", "support/authorize", Json::object(), true},
    };
    for (auto& c : cases) {
        Reply r = c.signedIn ? As(u, c.op, c.body) : Call(c.op, c.body);
        EXPECT_EQ(r.status, 503) << c.name << ": " << r.body.dump();
        // A 503 also has to tell the client how long to wait before it tries again.
        EXPECT_GT(r.retryAfterSeconds, 0) << c.name;
    }
    Reply admin = Admin("admin/ranking/list", Json::object());
    EXPECT_EQ(admin.status, 503) << admin.body.dump();
    server::HttpAnswer ready = http("GET", "/healthz/ready");
    EXPECT_EQ(ready.status, 503);
    EXPECT_GT(ready.retryAfterSeconds, 0);
    // /healthz follows the database as /healthz/ready does, while /healthz/live stays 200 because
    // the process itself still answers.
    EXPECT_EQ(http("GET", "/healthz").status, 503);
    EXPECT_EQ(http("GET", "/healthz/live").status, 200);

    // Back up: the same credentials and values are all still there.
    sw->SetDown(false);
    EXPECT_EQ(http("GET", "/healthz/ready").status, 200);
    EXPECT_EQ(Call("auth/guest/login", {{"guestId", u.guestId}, {"guestSecret", u.guestSecret}}).status, 200);
    // Here 409 is the good outcome: the name is still held. A 200 would mean the nickname was
    // lost.
    EXPECT_EQ(As(u, "user/nickname/check", {{"nickname", "Taken1"}}).status, 409);
    EXPECT_EQ(MyRows(u, "userdata")[0]["FishCount"], Json({{"N", "5"}}));
}

TEST_P(ServiceTest, AnEndedSessionIsRefusedByEveryProcessAtOnce) {
    // A second service on the same database stands for another process.
    auto other = Service::Create(db_->Open(), Config());
    ASSERT_TRUE(other);
    auto onOther = [&](const User& u, const std::string& op, const Json& body = Json::object()) {
        CallContext ctx;
        ctx.bearer = u.access;
        return other->Handle(op, body.dump(), ctx);
    };
    User a = NewGuest(), b = NewGuest();
    std::string row = Insert(a, "userdata", {{"FishCount", 1}});
    ASSERT_EQ(onOther(a, "user/info").status, 200);  // seen (and remembered) there first
    ASSERT_EQ(onOther(b, "user/info").status, 200);

    ASSERT_EQ(As(a, "auth/logout").status, 200);
    // The clock has not moved, so the access token is still within its life. The 401 has to come
    // from the ended session and not from expiry.
    EXPECT_EQ(onOther(a, "user/info").status, 401);
    EXPECT_EQ(onOther(a, "table/update", {{"table", "userdata"}, {"inDate", row}, {"param", {{"FishCount", 9}}}}).status,
              401);
    // The operator names the player by inDate and needs none of the player's tokens.
    ASSERT_EQ(Admin("admin/account/endsessions", {{"inDate", b.inDate}}).status, 200);
    EXPECT_EQ(onOther(b, "user/info").status, 401);
    Reply again = Call("auth/guest/login", {{"guestId", a.guestId}, {"guestSecret", a.guestSecret}});
    ASSERT_EQ(again.status, 200);
    // The value is still 1: the refused update that asked for 9 wrote nothing.
    EXPECT_EQ(MyRows(User{again.body["accessToken"], "", "", "", ""}, "userdata")[0]["FishCount"], Json({{"N", "1"}}));
}

TEST_P(ServiceTest, GameLogsAndSessionsStayBounded) {
    ServiceConfig c = Config();
    // Three separate limits: five stored logs per player, a burst of eight inserts, and a refill
    // of 60 a minute, which is one a second. Eight inserts pass, the ninth is refused, and five
    // remain stored.
    c.maxGameLogsPerOwner = 5;
    c.gameLogBurst = 8;
    c.gameLogPerMinute = 60;
    Start(c);
    User a = NewGuest(), b = NewGuest();
    int64_t idA = 0;
    {
        // GameLogCount takes the numeric account id, which User does not hold, so it is looked up
        // from inDate.
        auto acc = svc_->storage().FindAccountByInDate(a.inDate);
        ASSERT_TRUE(acc);
        idA = acc->id;
    }
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(As(a, "gamelog/insert", {{"logType", "GameOver"}, {"param", {{"n", i}}}}).status, 200) << i;
    Reply flood = As(a, "gamelog/insert", {{"logType", "GameOver"}});
    EXPECT_EQ(flood.status, 429);
    EXPECT_GT(flood.retryAfterSeconds, 0);
    EXPECT_EQ(svc_->storage().GameLogCount(idA), 5);  // the newest five
    EXPECT_EQ(As(b, "gamelog/insert", {{"logType", "GameOver"}}).status, 200);  // another player is not affected
    // One minute at 60 a minute makes room for new inserts. The count below still reads five,
    // because an accepted log pushes out an older one.
    now_ += 60;
    EXPECT_EQ(As(a, "gamelog/insert", {{"logType", "GameOver"}}).status, 200);
    EXPECT_EQ(svc_->storage().GameLogCount(idA), 5);

    // Ended and expired sessions are purged; live ones stay.
    User ended = NewGuest();
    ASSERT_EQ(As(ended, "auth/logout").status, 200);
    // Only the logged-out session goes; the sessions of a and b are still live and must not be
    // counted.
    EXPECT_EQ(svc_->PurgeSessions(), 1);
    now_ += 31 * 86400;  // every refresh token so far has expired
    // Signed up after the jump, so this session is fresh when the purge runs and is not among the
    // two removed.
    User live = NewGuest();
    EXPECT_EQ(svc_->PurgeSessions(), 2);  // a's and b's
    EXPECT_EQ(As(live, "user/info").status, 200);
    EXPECT_EQ(svc_->PurgeSessions(), 0);
}

TEST_P(ServiceTest, ABannedPlayerIsOutEverywhereUntilUnbanned) {
    auto other = Service::Create(db_->Open(), Config());
    ASSERT_TRUE(other);
    User a = NewGuest(), b = NewGuest();
    Insert(a, "userdata", {{"FishCount", 42}});
    CallContext ctx;
    ctx.bearer = a.access;
    // The second service accepts the token once before the ban, so the 401 from the same ctx below
    // shows that an earlier acceptance does not outlast the ban.
    ASSERT_EQ(other->Handle("user/info", "{}", ctx).status, 200);

    struct Case {
        const char* name;
        Json body;
        int status;
    } bad[] = {
        {"no player", Json::object(), 400},
        {"unknown player", {{"inDate", "2000-01-01T00:00:00.0000000Z"}}, 404},
    };
    for (auto& c : bad) EXPECT_EQ(Admin("admin/account/ban", c.body).status, c.status) << c.name;
    // A valid player token is no substitute for the admin key, even when players name their own
    // account.
    EXPECT_EQ(Call("admin/account/ban", {{"inDate", a.inDate}}, a.access).status, 403);  // players cannot ban

    ASSERT_EQ(Admin("admin/account/ban", {{"inDate", a.inDate}, {"reason", "cheating"}}).status, 200);
    EXPECT_EQ(other->Handle("user/info", "{}", ctx).status, 401);
    EXPECT_EQ(As(a, "user/info").status, 401);
    EXPECT_EQ(Call("auth/refresh", {{"refreshToken", a.refresh}}).status, 401);
    Reply login = Call("auth/guest/login", {{"guestId", a.guestId}, {"guestSecret", a.guestSecret}});
    // Old tokens get a plain 401, but a login with the right secret gets 403 and its own error
    // code, so the client can tell a ban from wrong credentials.
    EXPECT_EQ(login.status, 403);
    EXPECT_EQ(Code(login), "AccountBanned");
    EXPECT_EQ(As(b, "user/info").status, 200);  // others play on

    ASSERT_EQ(Admin("admin/account/unban", {{"inDate", a.inDate}}).status, 200);
    // The player signs in anew after the unban and does not go back to the earlier tokens.
    Reply back = Call("auth/guest/login", {{"guestId", a.guestId}, {"guestSecret", a.guestSecret}});
    ASSERT_EQ(back.status, 200);
    EXPECT_EQ(MyRows(User{back.body["accessToken"], "", "", "", ""}, "userdata")[0]["FishCount"], Json({{"N", "42"}}));
}

TEST_P(ServiceTest, SchemaMigratesOnceAndANewerDatabaseIsRefused) {
    // The fixture has opened the database once; opening it again migrates nothing.
    auto engine = db_->OpenEngine();
    ASSERT_TRUE(engine);
    EXPECT_EQ(server::SchemaVersion(*engine), server::LatestSchemaVersion());
    std::vector<int64_t> applied;
    engine->Read([&](server::SqlTx& tx) {
        for (auto& r : tx.Query("SELECT version FROM schema_migrations ORDER BY version", {})) applied.push_back(r.Int(0));
    });
    std::vector<int64_t> expected;
    // The table must list 1 up to the latest version, once each. A migration run twice or skipped
    // would show as an extra or a missing number.
    for (int v = 1; v <= server::LatestSchemaVersion(); ++v) expected.push_back(v);
    EXPECT_EQ(applied, expected);

    // A database written by a newer program is left alone.
    engine->Write([](server::SqlTx& tx) { tx.Exec("UPDATE schema_version SET version = 99", {}); });
    // Both holders of the database are let go before it is opened again. From here on svc_ is
    // null, so the request helpers cannot be used.
    engine.reset();
    svc_.reset();
    // Opening as a storage and opening as a bare engine both report the refusal with a null
    // pointer. The 99 must stay above LatestSchemaVersion() for this to test anything.
    EXPECT_EQ(db_->Open(), nullptr);
    auto again = db_->OpenEngine();
    EXPECT_EQ(again, nullptr);
}

}  // namespace
