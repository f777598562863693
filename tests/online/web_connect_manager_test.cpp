// The donation service client against the real service on loopback and
// against servers that answer badly: the gauge and add commands, missing
// headers, the X-Auth clock, and the certificate checks.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <thread>

#include "donation/auth_text.h"
#include "donation/donation_server.h"
#include "donation/tls_certificate.h"
#include "online/web_connect_manager.h"
#include "platform/base/config.h"
#include "platform/base/log.h"
#include "platform/core/test_harness.h"
#include "playerdata/util.h"

namespace Mewlark {
namespace {

// Used for the game's cipher and for the service alike; the service can read the client's X-Auth
// only when both hold the same key.
constexpr const char* kKey = "k3yForTests-0123";

// A temporary folder of its own for each test, removed with all its files when the test ends.
struct Folder {
    Folder() {
        std::string t = (std::filesystem::temp_directory_path() / "mewlark-wcm-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in the buffer it is given, so it needs a
        // writable string and not a literal.
        path = mkdtemp(t.data());
    }
    ~Folder() {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

class WebConnectTest : public ::testing::Test {
protected:
    WebConnectTest() {
        platform::Config::Clear();
        platform::Config::Set("cipher.key", kKey);
        std::string err;
        // Two certificates cover the trust cases: "good" names the loopback address the tests
        // connect to, "other" names a different host.
        EXPECT_TRUE(donation::WriteSelfSignedCertificate(dir.path + "/good.crt", dir.path + "/good.key", "loopback",
                                                         "IP:127.0.0.1,DNS:localhost", 1, err));
        EXPECT_TRUE(donation::WriteSelfSignedCertificate(dir.path + "/other.crt", dir.path + "/other.key", "elsewhere",
                                                         "DNS:elsewhere.invalid", 1, err));
        WebConnectManager::utcNow = nullptr;
    }
    // The address, the clock and the configuration are static and outlive the fixture, so they are
    // reset for the next test.
    ~WebConnectTest() override {
        WebConnectManager::ConnectAddress.clear();
        WebConnectManager::utcNow = nullptr;
        platform::Config::Clear();
    }
    // Starts the real service with this certificate; the client trusts `trusted`.
    void StartService(const std::string& served, const std::string& trusted) {
        // `served` and `trusted` are base names of certificate files in the folder. Repeated calls
        // in one test open the same database, so a total carries over from one service to the
        // next.
        donation::ServiceSettings s;
        s.cipherKey = kKey;
        s.foodPerDonation = 1250;
        s.goal = 50000;
        s.pagesDir = std::string(MEWLARK_SOURCE_DIR) + "/data/web";
        std::string err;
        auto store = donation::OpenFoodStore("sqlite:" + dir.path + "/d.db", err);
        ASSERT_TRUE(store) << err;
        service = std::make_shared<donation::DonationService>(s, std::move(store));
        server = std::make_unique<donation::DonationServer>(service, dir.path + "/" + served + ".crt",
                                                            dir.path + "/" + served + ".key");
        // Port 0 lets the system pick a free one, and the client's address is then built from the
        // port that comes back.
        int port = server->Start("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        WebConnectManager::ConnectAddress = "127.0.0.1:" + std::to_string(port);
        platform::Config::Set("donation.ca_file", dir.path + "/" + trusted + ".crt");
    }
    // Frames until every request came back (requests take real time).
    void WaitForReplies() {
        // A reply may start another request (a popup laid out again refreshes
        // its gauge): quiet means no request for a few frames in a row.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Any frame with a request in flight sets the count back to 0, so only three quiet frames
        // in a row end the wait. The deadline keeps a lost reply from hanging the test.
        for (int quiet = 0; quiet < 3 && std::chrono::steady_clock::now() < until;) {
            h.Frame();
            quiet = WebConnectManager::InFlight() == 0 ? quiet + 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Tells a real quiet from a loop that ran into its deadline.
        ASSERT_EQ(WebConnectManager::InFlight(), 0);
    }
    struct Gauge {
        // Counts the replies, so a callback that runs twice or not at all is noticed.
        int calls = 0;
        bool ok = false;
        std::string amount, goal, percent;
    };
    Gauge ReadGauge() {
        Gauge g;
        // The callback writes into the local g, so the replies have to be awaited before g is
        // returned.
        WebConnectManager::GetInstance()->Cmd_Donate_Value_Get(
            [&g](bool ok, std::string a, std::string goal, std::string p) {
                ++g.calls;
                g.ok = ok;
                g.amount = a;
                g.goal = goal;
                g.percent = p;
            });
        WaitForReplies();
        return g;
    }

    platform::TestHarness h;
    // Declared before the service and the server and so destroyed after them: the database and
    // certificate files stay until the server is gone.
    Folder dir;
    std::shared_ptr<donation::DonationService> service;
    std::unique_ptr<donation::DonationServer> server;
};

TEST_F(WebConnectTest, GaugeAndAddAgainstTheService) {
    StartService("good", "good");
    EXPECT_EQ(WebConnectManager::GetInstance()->GetWebURL(WebConnectManager::WebCmd::Donate_Value_Add),
              "https://" + WebConnectManager::ConnectAddress + "/api/addFoodAmount");
    // A command outside the known ones gets the bare address with no API path.
    EXPECT_EQ(WebConnectManager::GetInstance()->GetWebURL(static_cast<WebConnectManager::WebCmd>(7)),
              "https://" + WebConnectManager::ConnectAddress + "/");

    Gauge g = ReadGauge();
    EXPECT_EQ(g.calls, 1);
    EXPECT_TRUE(g.ok);
    EXPECT_EQ(g.amount, "0");
    EXPECT_EQ(g.goal, "50000");
    EXPECT_EQ(g.percent, "0");

    // Adds sent in different seconds each count once.
    std::vector<std::string> seen;
    // Read once, so the ages below are offsets from one fixed second and two different ages cannot
    // fall on the same stamp.
    const int64_t base = std::time(nullptr);
    // Sends one add stamped each of `ages` seconds ago; each reply must say `wantOk`.
    auto addsSentAgo = [&](std::initializer_list<int64_t> ages, bool wantOk) {
        seen.clear();
        for (int64_t t : ages) {
            // The clock is replaced on each turn, before any reply is awaited, so each request has
            // to take its stamp while the command is being called.
            WebConnectManager::utcNow = [base, t] { return base - t; };
            WebConnectManager::GetInstance()->Cmd_Donate_Value_Add([&, wantOk](bool ok, std::string amount) {
                EXPECT_EQ(ok, wantOk);
                seen.push_back(amount);
            });
        }
        WaitForReplies();
    };
    // Stale by 1000 s: both refused, nothing changed.
    addsSentAgo({1000, 1001}, false);
    // A refused add hands "0" to the callback in place of a total.
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "0"}));
    addsSentAgo({1, 2}, true);
    // The two requests may be answered in either order. Sorted, the totals show that each add
    // raised the amount by 1250 exactly once.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"1250", "2500"}));
    WebConnectManager::utcNow = nullptr;
    g = ReadGauge();
    EXPECT_EQ(g.amount, "2500");
    // 2500 of the goal of 50000 is 5 percent.
    EXPECT_EQ(g.percent, "5");
}

TEST_F(WebConnectTest, AuthIsTheEncryptedUtcSecond) {
    int64_t t = 1798761600;  // 2027-01-01 00:00:00 UTC
    // The clock reads t by reference, so the increment further down moves it by exactly one
    // second.
    WebConnectManager::utcNow = [&t] { return t; };
    std::string a = WebConnectManager::GetAuth();
    EXPECT_EQ(Util::Decrypt(a), "20270101000000");
    // The service decrypts what the game's cipher made.
    EXPECT_EQ(donation::DecryptText(kKey, a), "20270101000000");
    // The text depends on the key and the second alone: the same second gives the same text, and
    // the next second gives a different one.
    EXPECT_EQ(WebConnectManager::GetAuth(), a);
    ++t;
    EXPECT_NE(WebConnectManager::GetAuth(), a);
    EXPECT_EQ(Util::Decrypt(WebConnectManager::GetAuth()), "20270101000001");

    platform::Json h;
    WebConnectManager::MakeBaseHeader(h);
    EXPECT_EQ(h["Content-Type"], "application/json");
    EXPECT_EQ(h["X-Auth"], WebConnectManager::GetAuth());
}

// Servers that answer 200 but not as the service does.
TEST_F(WebConnectTest, MissingStateFailsAndMissingValuesDefaultToZero) {
    // Stands in for the service with the trusted certificate, so the connection succeeds and only
    // the headers decide the outcome.
    httplib::SSLServer s((dir.path + "/good.crt").c_str(), (dir.path + "/good.key").c_str());
    s.Get("/api/getFoodAmount", [](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-State", "success");
        res.set_header("x-foodamount", "2500");  // names are case-insensitive
        res.set_header("X-FoodAchievePercent", "2.5");
    });
    s.Get("/api/addFoodAmount", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-FoodAmount", "999");  // no X-State
    });
    // Keeps an idle connection from holding up the stop and join at the end for long.
    s.set_keep_alive_timeout(1);
    // Bound before the thread starts, so the port is known when the client's address is set.
    int port = s.bind_to_any_port("127.0.0.1");
    std::thread t([&] { s.listen_after_bind(); });
    WebConnectManager::ConnectAddress = "127.0.0.1:" + std::to_string(port);
    platform::Config::Set("donation.ca_file", dir.path + "/good.crt");

    Gauge g = ReadGauge();
    EXPECT_TRUE(g.ok);
    EXPECT_EQ(g.amount, "2500");
    // The goal header was not sent. The reading still succeeds, as X-State says success, and the
    // absent value becomes "0".
    EXPECT_EQ(g.goal, "0");
    EXPECT_EQ(g.percent, "2.5");

    long errors = platform::Log::Count(platform::LogLevel::Error);
    int calls = 0;
    // Status 200 is not enough: without X-State the add fails, and the 999 in the reply is not
    // passed on.
    WebConnectManager::GetInstance()->Cmd_Donate_Value_Add([&](bool ok, std::string amount) {
        ++calls;
        EXPECT_FALSE(ok);
        EXPECT_EQ(amount, "0");
    });
    WaitForReplies();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(platform::Log::Count(platform::LogLevel::Error), errors + 1);
    EXPECT_EQ(platform::Log::LastMessage(platform::LogLevel::Error), "WebReq Error / State Failed");
    // Stopping makes the listening call return; the thread has to be joined before s, which it
    // uses, is destroyed.
    s.stop();
    t.join();
}

TEST_F(WebConnectTest, UntrustedHostsAreRefusedAndNothingIsAdded) {
    const struct {
        const char* name;
        const char* served;
        const char* trusted;
        bool pinServed;
        bool pinOther;
    } cases[] = {
        {"a certificate for another host", "other", "other", false, false},
        {"a certificate nobody trusts", "good", "other", false, false},
        {"a trusted certificate with another pinned key", "good", "good", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartService(c.served, c.trusted);
        if (c.pinOther) platform::Config::Set("donation.pin", donation::PublicKeyPin(dir.path + "/other.crt"));
        int calls = 0;
        WebConnectManager::GetInstance()->Cmd_Donate_Value_Add([&](bool ok, std::string amount) {
            ++calls;
            EXPECT_FALSE(ok);
            EXPECT_EQ(amount, "0");
        });
        WaitForReplies();
        EXPECT_EQ(calls, 1);
        // All three end as a connection error, not as a failed state in a reply.
        EXPECT_NE(platform::Log::LastMessage(platform::LogLevel::Error).find("WebReq Error / Res : [ ConnectionError ]"),
                  std::string::npos);
        // The store is opened afresh after the server has stopped. A total of 0 shows that the
        // refused add did not reach it.
        server->Stop();
        std::string err;
        EXPECT_EQ(donation::OpenFoodStore("sqlite:" + dir.path + "/d.db", err)->Total(), 0);
        // Taken away again so that the pin of one case does not decide the next.
        platform::Config::Set("donation.pin", "");
    }
    // The right pin passes.
    StartService("good", "good");
    // The pin comes from the very certificate being served, which shows that the third case above
    // failed on the key and not on pinning as such.
    platform::Config::Set("donation.pin", donation::PublicKeyPin(dir.path + "/good.crt"));
    EXPECT_TRUE(ReadGauge().ok);
}

}  // namespace
}  // namespace Mewlark
