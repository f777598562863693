// mewlark-server as its operators run it: the keys it refuses to start with,
// client addresses behind a proxy, metrics, the access and audit logs,
// bans from the command line, and a backup that restores.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <regex>
#include <sstream>

#include "platform/base/json.h"
#include "platform/http/http_client.h"
#include "server/http_routes.h"
#include "server_process.h"
#include "test_storage.h"

using platform::Json;

namespace {

const char* kAdminKey = "operator-e2e-admin-key-0123456789abcdef";
const char* kIdpKey = "operator-e2e-identity-key-0123456789abcdef";
const char* kShippedIdpKey = "mewlark-dev-local-identity-key-not-for-production";

std::string ReadAll(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class ServerOperators : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = db_.folder();
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);  // no user settings from this machine
        unsetenv("MEWLARK_SERVER_ADMIN_KEY");
    }
    std::vector<std::string> Args(std::vector<std::string> extra) {
        std::vector<std::string> a{"--db", db_.url(), "--port", "0", "--data-dir", dir_, "--set",
                                   "server.guest.hash.iterations=1"};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
    std::vector<std::string> GoodKeys() {
        return {"--set", std::string("server.admin.key=") + kAdminKey, "--set", std::string("signin.local.key=") + kIdpKey};
    }
    platform::HttpResponse Post(const std::string& url, const std::string& path, const std::string& body,
                                platform::HttpHeaders h = {}) {
        return http_.PostJson(url + path, body, h);
    }
    e2e::RunResult AdminCmd(std::vector<std::string> args) {
        std::vector<std::string> a{"admin", "--data-dir", dir_, "--set", std::string("server.admin.key=") + kAdminKey};
        a.insert(a.end(), args.begin(), args.end());
        return e2e::RunServerCommand(a);
    }

    server::testing::TestDatabase db_{"sqlite"};
    std::string dir_;
    platform::HttpClient http_;
};

TEST_F(ServerOperators, ShippedWeakOrMissingKeysStopTheStartAndNameTheSetting) {
    std::string admin = std::string("server.admin.key=") + kAdminKey;
    std::string idp = std::string("signin.local.key=") + kIdpKey;
    std::string shippedIdp = std::string("signin.local.key=") + kShippedIdpKey;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {"no admin key", {"--set", idp}, "server.admin.key"},
        {"a shipped admin key", {"--set", "server.admin.key=ax9Orudp9SM9aSEL", "--set", idp}, "server.admin.key"},
        {"a short admin key", {"--set", "server.admin.key=short-key", "--set", idp}, "server.admin.key"},
        {"the shipped identity key", {"--set", admin, "--set", shippedIdp}, "server.idp.google.key"},
        {"a provider with no key", {"--set", admin, "--set", "signin.local.key=", "--set", "server.idp.apple.key="},
         "server.idp.apple.publickeyfile"},
    };
    for (auto& c : cases) {
        e2e::RunResult r = e2e::RunServerCommand(Args(c.args), 20);
        EXPECT_EQ(r.exitCode, 2) << c.name << ":\n" << r.out;
        EXPECT_NE(r.out.find(c.mentions), std::string::npos) << c.name << ":\n" << r.out;
        EXPECT_NE(r.out.find("--dev"), std::string::npos) << c.name;
    }
    // On a development machine the shipped keys may be allowed, loudly.
    e2e::ServerProcess dev(Args({"--dev", "--set", shippedIdp}));
    ASSERT_TRUE(dev.ok()) << dev.output();
    EXPECT_NE(dev.output().find("development mode"), std::string::npos);
    e2e::ServerProcess good(Args(GoodKeys()));
    ASSERT_TRUE(good.ok()) << good.output();
    EXPECT_EQ(good.output().find("development mode"), std::string::npos);
}

TEST_F(ServerOperators, ForwardedForIsTakenFromTheTrustedProxysEntryOnly) {
    auto args = GoodKeys();
    for (const char* s : {"server.trustedproxies=127.0.0.1", "server.ratelimit.signup.burst=2",
                          "server.ratelimit.signup.perminute=1"}) {
        args.push_back("--set");
        args.push_back(s);
    }
    e2e::ServerProcess srv(Args(args));
    ASSERT_TRUE(srv.ok()) << srv.output();
    // The client writes whatever it likes before the proxy's own entry; only
    // the last entry, appended by the proxy, says who called.
    struct Case {
        const char* forwarded;
        long status;
    } cases[] = {
        {"1.1.1.1, 10.0.0.7", 200},
        {"2.2.2.2, 10.0.0.7", 200},
        {"3.3.3.3, 10.0.0.7", 429},
        {"10.0.0.7", 429},
        {"10.0.0.7, 10.0.0.8", 200},
    };
    for (auto& c : cases) {
        platform::HttpResponse r = Post(srv.url(), "/v1/auth/guest/signup", "{}", {{"X-Forwarded-For", c.forwarded}});
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.status, c.status) << c.forwarded << ": " << r.body;
        if (r.status == 429) EXPECT_FALSE(r.Header("Retry-After").empty()) << c.forwarded;
    }
}

int Connect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Seconds until the server closes the socket (reads what it sends), or -1
// when it is still open after `limit` seconds.
double SecondsUntilClosed(int fd, double limit) {
    auto start = std::chrono::steady_clock::now();
    char buf[512];
    for (;;) {
        double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (spent > limit) return -1;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>((limit - spent) * 1000) + 1) <= 0) continue;
        if (read(fd, buf, sizeof buf) <= 0)
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
}

TEST_F(ServerOperators, SlowAndIdleConnectionsHoldNoWorker) {
    auto args = GoodKeys();
    for (const char* s : {"server.threads=1", "server.limits.request.seconds=1",
                          "server.limits.connections.peraddress=6"}) {
        args.push_back("--set");
        args.push_back(s);
    }
    e2e::ServerProcess srv(Args(args));
    ASSERT_TRUE(srv.ok()) << srv.output();
    // With one worker: an idle connection and a client that sent half a
    // request still leave it free for everyone else.
    int idle = Connect(srv.port());
    int slow = Connect(srv.port());
    ASSERT_GE(idle, 0);
    ASSERT_GE(slow, 0);
    const char* half = "POST /v1/auth/guest/signup HTTP/1.1\r\nHost: x\r\nContent-Le";
    ASSERT_GT(send(slow, half, std::strlen(half), MSG_NOSIGNAL), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Post(srv.url(), "/v1/auth/guest/signup", "{}").status, 200) << i;
    // The slow one is cut off at the whole-request deadline; the idle one
    // (no request begun) stays.
    double cut = SecondsUntilClosed(slow, 5);
    EXPECT_GT(cut, 0.5);
    EXPECT_LT(cut, 4.0);
    EXPECT_EQ(SecondsUntilClosed(idle, 0.2), -1);
    // No address holds more than its share of connections: past the cap (6)
    // the server closes new ones at once. The idle one and this client's
    // own kept-alive connection hold one slot each.
    std::vector<int> extra;
    for (int i = 0; i < 8; ++i) extra.push_back(Connect(srv.port()));
    int open = 0;
    for (int fd : extra)
        if (fd >= 0 && SecondsUntilClosed(fd, 0.3) < 0) ++open;
    EXPECT_GE(open, 3);
    EXPECT_LE(open, 5);
    for (int fd : extra) close(fd);
    close(idle);
    close(slow);
    platform::HttpResponse metrics = http_.Get(srv.url() + "/metrics");
    EXPECT_NE(metrics.body.find("mewlark_requests_timed_out_total 1\n"), std::string::npos) << metrics.body;
    EXPECT_TRUE(std::regex_search(metrics.body, std::regex("mewlark_connections_refused_total [1-9]"))) << metrics.body;
}

TEST(ClientAddress, OnlyATrustedPeersLastForwardedEntryCounts) {
    std::vector<std::string> proxies{"10.0.0.1", "::1"};
    struct Case {
        const char* peer;
        const char* forwarded;
        const char* expect;
    } cases[] = {
        {"10.0.0.1", "6.6.6.6, 203.0.113.5", "203.0.113.5"},
        {"10.0.0.1", "203.0.113.5", "203.0.113.5"},
        {"::1", "2001:db8::7", "2001:db8::7"},
        {"192.0.2.9", "203.0.113.5", "192.0.2.9"},  // not a proxy: its header proves nothing
        {"10.0.0.1", "", "10.0.0.1"},
        {"10.0.0.1", "203.0.113.5, not an address", "10.0.0.1"},
        {"10.0.0.1", "203.0.113.5,", "10.0.0.1"},
    };
    for (auto& c : cases) EXPECT_EQ(server::ClientAddress(c.peer, c.forwarded, proxies), c.expect) << c.peer << " / " << c.forwarded;
}

TEST_F(ServerOperators, MetricsLogsBansAndABackupThatRestores) {
    std::string accessLog = dir_ + "/access.log";
    auto args = GoodKeys();
    args.push_back("--set");
    args.push_back("server.log.access=" + accessLog);
    auto srv = std::make_unique<e2e::ServerProcess>(Args(args));
    ASSERT_TRUE(srv->ok()) << srv->output();

    platform::HttpResponse signup = Post(srv->url(), "/v1/auth/guest/signup", "{}");
    ASSERT_EQ(signup.status, 200);
    Json tokens = Json::parse(signup.body);
    std::string bearer = "Bearer " + tokens["accessToken"].get<std::string>();
    std::string inDate = tokens["inDate"];
    ASSERT_EQ(Post(srv->url(), "/v1/table/insert", R"({"table":"userdata","param":{"FishCount":111}})",
                   {{"Authorization", bearer}}).status, 200);

    // Every answer carries its request id, and the access log line has it.
    std::string requestId = signup.Header("X-Request-Id");
    ASSERT_FALSE(requestId.empty());
    bool found = false;
    std::istringstream lines(ReadAll(accessLog));
    for (std::string line; std::getline(lines, line);) {
        Json j = Json::parse(line, nullptr, false);
        ASSERT_TRUE(j.is_object()) << line;
        if (j.value("id", "") == requestId) {
            found = true;
            EXPECT_EQ(j["path"], "/v1/auth/guest/signup");
            EXPECT_EQ(j["status"], 200);
        }
    }
    EXPECT_TRUE(found) << ReadAll(accessLog);

    platform::HttpResponse metrics = http_.Get(srv->url() + "/metrics");
    ASSERT_EQ(metrics.status, 200);
    for (const char* want : {"mewlark_requests_total{call=\"auth/guest/signup\",status=\"200\"} 1",
                             "mewlark_request_seconds_bucket{call=\"table/insert\",le=\"+Inf\"} 1",
                             "mewlark_storage_errors_total 0", "mewlark_connections_open ", "mewlark_queue_depth ",
                             "mewlark_sqlite_wal_bytes "})
        EXPECT_NE(metrics.body.find(want), std::string::npos) << want << "\n" << metrics.body;

    // A backup taken while the server runs.
    std::string backup = dir_ + "/backup.db";
    e2e::RunResult b = AdminCmd({"--db", db_.url(), "backup", backup});
    ASSERT_EQ(b.exitCode, 0) << b.out;
    EXPECT_NE(AdminCmd({"--db", db_.url(), "backup", backup}).exitCode, 0);  // never over an existing file

    // Ban from the command line: the player is out at once, and the audit log says so.
    e2e::RunResult ban = AdminCmd({"--url", srv->url(), "ban", "--player", inDate, "--reason", "cheating"});
    ASSERT_EQ(ban.exitCode, 0) << ban.out;
    EXPECT_EQ(Post(srv->url(), "/v1/user/info", "{}", {{"Authorization", bearer}}).status, 401);
    platform::HttpResponse login = Post(srv->url(), "/v1/auth/guest/login",
                                        Json{{"guestId", tokens["guestId"]}, {"guestSecret", tokens["guestSecret"]}}.dump());
    EXPECT_EQ(login.status, 403);
    EXPECT_NE(AdminCmd({"--url", srv->url(), "ban"}).exitCode, 0);
    std::string audit = ReadAll(dir_ + "/admin_audit.log");
    EXPECT_NE(audit.find("\"op\":\"admin/account/ban\""), std::string::npos) << audit;
    EXPECT_NE(audit.find(inDate), std::string::npos) << audit;
    EXPECT_NE(audit.find("\"op\":\"admin/backup\""), std::string::npos) << audit;

    // Stop, restore the backup: the ban (taken after it) is gone, the row is back.
    srv.reset();
    e2e::RunResult restore = AdminCmd({"--db", db_.url(), "restore", backup});
    ASSERT_EQ(restore.exitCode, 0) << restore.out;
    srv = std::make_unique<e2e::ServerProcess>(Args(GoodKeys()));
    ASSERT_TRUE(srv->ok()) << srv->output();
    login = Post(srv->url(), "/v1/auth/guest/login",
                 Json{{"guestId", tokens["guestId"]}, {"guestSecret", tokens["guestSecret"]}}.dump());
    ASSERT_EQ(login.status, 200) << login.body;
    platform::HttpResponse rows =
        Post(srv->url(), "/v1/table/mine", R"({"table":"userdata"})",
             {{"Authorization", "Bearer " + Json::parse(login.body)["accessToken"].get<std::string>()}});
    EXPECT_EQ(Json::parse(rows.body)["rows"][0]["FishCount"], Json({{"N", "111"}}));
    // A file that is not a database of this service is refused and changes nothing.
    std::ofstream(dir_ + "/junk.db") << "not a database";
    EXPECT_NE(AdminCmd({"--db", db_.url(), "restore", dir_ + "/junk.db"}).exitCode, 0);
    EXPECT_NE(AdminCmd({"--db", "postgresql://nowhere/db", "backup", dir_ + "/x"}).out.find("pg_dump"), std::string::npos);
}

}  // namespace
