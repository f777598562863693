// The donation service: X-Auth checks (time window, forgery, replay) that
// leave the total alone, exact totals under concurrent adds on each storage,
// the gauge headers and the pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/skip.h"
#include "donation/donation_server.h"
#include "donation/donation_service.h"
#include "donation_fixture.h"
#include "platform/http/http_client.h"

namespace donation {
namespace {

using namespace donation::testing;

// Drives the donation code at three depths: the X-Auth text helpers alone, DonationService::Handle
// with requests built in memory, and two HTTPS servers under 64 client threads. The StorageTest
// cases run once per storage engine, and a store opened anew on the same database checks what was
// really kept. The in-memory tests inject a clock fixed at kNow, so the edges of the time window
// are exact. An accepted add uses up its X-Auth text for further adds but not for reads, so the
// order of requests within a test matters.
constexpr int64_t kNow = 1798761600;  // 2027-01-01 00:00:00 UTC

// One add of 750 against a goal of 100000 is 0.75 percent, so the gauge needs both decimals. The
// key must equal the default one in Auth().
ServiceSettings Settings() {
    ServiceSettings s;
    s.cipherKey = kKey;
    s.foodPerDonation = 750;
    s.goal = 100000;
    s.pagesDir = std::string(MEWLARK_SOURCE_DIR) + "/data/web";
    return s;
}

// An empty auth leaves the X-Auth header out instead of sending it blank, which is how the
// "missing" case is made.
ServiceRequest Head(const std::string& path, const std::string& auth) {
    ServiceRequest r;
    r.method = "HEAD";
    r.path = path;
    if (!auth.empty()) r.headers["X-Auth"] = auth;
    return r;
}

class StorageTest : public ::testing::TestWithParam<const char*> {
protected:
    // TestDb does not throw when the PostgreSQL address is unset: it keeps a reason and an empty
    // url, so this check must come before a test calls Open().
    void SetUp() override {
        db = std::make_unique<TestDb>(GetParam());
        if (!db->skipReason().empty()) MEWLARK_SKIP_OR_FAIL(db->skipReason());
    }
    // Outlives the services and stores that a test body creates, so they are gone before its
    // destructor drops the schema or removes the folder.
    std::unique_ptr<TestDb> db;
};

TEST(AuthText, TimesRoundTripAndBadTextsDoNotParse) {
    EXPECT_EQ(FormatUtc(kNow), "20270101000000");
    EXPECT_EQ(ParseUtc("20270101000000"), kNow);
    EXPECT_EQ(ParseUtc("20280229235959"), 1835481599);  // a leap day
    // Besides wrong lengths and a stray letter, the list has 14-digit texts that are no real time:
    // 31 February, month 13, hour 24 and minute 60. The leading minus keeps the length at 14, so a
    // parser that accepts signed numbers would be caught.
    for (const char* bad : {"", "2027010100000", "202701010000000", "2027013100000x", "20270231120000",
                            "20271301000000", "20270101240000", "20270101006000", "-0270101000000"})
        EXPECT_EQ(ParseUtc(bad), std::nullopt) << bad;
    // The game's cipher of one key does not open with another.
    auto t = EncryptText(kKey, "20270101000000");
    ASSERT_TRUE(t);
    EXPECT_EQ(DecryptText(kKey, *t), "20270101000000");
    EXPECT_NE(DecryptText("another-key-0123", *t), std::optional<std::string>("20270101000000"));
    EXPECT_EQ(EncryptText("short", "x"), std::nullopt);
}

TEST_P(StorageTest, RefusedAuthChangesNothing) {
    DonationService svc(Settings(), db->Open(), [] { return kNow; });
    // Must come first: it spends the text for kNow - 10 that the "replayed" case sends again.
    ASSERT_EQ(svc.Handle(Head("/api/addFoodAmount", Auth(kNow - 10))).Header("X-FoodAmount"), "750");

    auto encrypted = [](const std::string& plain) { return EncryptText(kKey, plain).value(); };
    // 301 seconds is one past the 300 allowed either way. "hello, cats!!!" has the 14 characters
    // of a real time and is encrypted with the right key, so it gets through decryption and fails
    // at parsing.
    const struct {
        const char* name;
        std::string auth;
        const char* reason;
    } cases[] = {
        {"missing", "", "missing"},
        {"stale", Auth(kNow - 301), "stale"},
        {"future", Auth(kNow + 301), "future"},
        {"forged with another key", Auth(kNow, "another-key-0123"), "undecryptable"},
        {"not Base64", "%%%not-base64%%%", "undecryptable"},
        {"not a time", encrypted("hello, cats!!!"), "bad time"},
        {"local-time form with separators", encrypted("2027-01-01 00:00:00"), "bad time"},
        {"replayed", Auth(kNow - 10), "replayed"},
    };
    for (const auto& c : cases) {
        for (const char* cmd : {"/api/addFoodAmount", "/api/getFoodAmount"}) {
            // A used text is still good for reading, so the replay is tried with the add command
            // alone.
            if (std::string(c.name) == "replayed" && std::string(cmd) == "/api/getFoodAmount") continue;
            ServiceReply r = svc.Handle(Head(cmd, c.auth));
            EXPECT_EQ(r.status, 401) << c.name << " " << cmd;
            EXPECT_EQ(r.Header("X-State"), "fail") << c.name;
            EXPECT_EQ(r.Header("X-Reason"), c.reason) << c.name;
            EXPECT_EQ(r.Header("X-FoodAmount"), "") << c.name;
        }
    }
    EXPECT_EQ(db->Open()->Total(), 750);

    // The edges of the window are inside it; each text pays once.
    for (int64_t t : {kNow - 300, kNow + 300}) {
        ServiceReply r = svc.Handle(Head("/api/addFoodAmount", Auth(t)));
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.Header("X-State"), "success");
    }
    EXPECT_EQ(db->Open()->Total(), 3 * 750);
    // The same text sent to another process on the same database is a replay too.
    DonationService other(Settings(), db->Open(), [] { return kNow + 1; });
    // The second clock is one second ahead, which puts this text 299 seconds in its future: inside
    // the window, so the reason must be the replay and not the time. The used text has to be
    // recorded in the database for this service to know of it.
    EXPECT_EQ(other.Handle(Head("/api/addFoodAmount", Auth(kNow + 300))).Header("X-Reason"), "replayed");
    EXPECT_EQ(db->Open()->Total(), 3 * 750);
}

TEST_P(StorageTest, GaugeHeadersFollowTheTotal) {
    DonationService svc(Settings(), db->Open(), [] { return kNow; });
    ServiceReply g = svc.Handle(Head("/api/getFoodAmount", Auth(kNow)));
    EXPECT_EQ(g.status, 200);
    EXPECT_EQ(g.Header("X-State"), "success");
    EXPECT_EQ(g.Header("X-FoodAmount"), "0");
    EXPECT_EQ(g.Header("X-FoodAchieve"), "100000");
    EXPECT_EQ(g.Header("X-FoodAchievePercent"), "0");
    ServiceReply a = svc.Handle(Head("/api/addFoodAmount", Auth(kNow)));
    EXPECT_EQ(a.Header("X-FoodAmount"), "750");
    EXPECT_EQ(a.Header("X-FoodAddAmount"), "750");
    EXPECT_EQ(a.Header("X-FoodAchievePercent"), "0.75");
    // Reading does not use up the text.
    EXPECT_EQ(svc.Handle(Head("/api/getFoodAmount", Auth(kNow))).Header("X-FoodAmount"), "750");
    EXPECT_EQ(svc.Handle(Head("/api/getFoodAmount", Auth(kNow))).Header("X-FoodAmount"), "750");
}

// 64 adds at once over HTTPS, shared between two service processes on one
// database: the total is exact and every add got its own answer.
TEST_P(StorageTest, ConcurrentAddsKeepAnExactTotal) {
    TempFolder certs;
    std::string err;
    ASSERT_TRUE(WriteSelfSignedCertificate(certs.path() + "/s.crt", certs.path() + "/s.key", "test",
                                           "IP:127.0.0.1", 1, err))
        << err;
    // These services get no injected clock, so the texts must be built around the real time.
    int64_t now = platform::crypto::UnixNow();
    std::vector<std::unique_ptr<DonationServer>> servers;
    for (int i = 0; i < 2; ++i) {
        // Each service opens its own store, so an exact total cannot rest on a lock inside one
        // service.
        auto svc = std::make_shared<DonationService>(Settings(), db->Open());
        servers.push_back(std::make_unique<DonationServer>(svc, certs.path() + "/s.crt", certs.path() + "/s.key"));
        ASSERT_GT(servers.back()->Start("127.0.0.1", 0), 0);
    }
    constexpr int kAdds = 64;
    std::vector<std::string> totals(kAdds);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    platform::HttpClient client;
    client.SetCaFile(certs.path() + "/s.crt");
    for (int i = 0; i < kAdds; ++i) {
        // i is captured by value because the loop goes on changing it; the rest is captured by
        // reference and stays alive until the joins below.
        threads.emplace_back([&, i] {
            // Distinct seconds inside the window: 64 different players.
            std::string url = "https://127.0.0.1:" + std::to_string(servers[i % 2]->port()) + "/api/addFoodAmount";
            platform::HttpResponse r = client.Head(url, {{"X-Auth", Auth(now - i)}});
            if (!r.ok || r.status != 200 || r.Header("X-State") != "success") ++failures;
            totals[i] = r.Header("X-FoodAmount");
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(db->Open()->Total(), kAdds * 750);
    // Each add saw a different total: none was lost or counted twice.
    std::sort(totals.begin(), totals.end(), [](auto& a, auto& b) { return std::stoll(a) < std::stoll(b); });
    // Sorted as numbers, since as text "1500" would come before "750". The answers must then run
    // 750, 1500 and so on up to 48000.
    for (int i = 0; i < kAdds; ++i) EXPECT_EQ(totals[i], std::to_string((i + 1) * 750));
}

INSTANTIATE_TEST_SUITE_P(Storages, StorageTest, ::testing::Values("sqlite", "postgresql"));

// Decimals are cut, not rounded, and trailing zeros dropped: the largest amount gives a fraction
// of .807, shown as .8. Multiplying that amount by 100 would overflow int64_t, so the row also
// guards the arithmetic. A share over 100 is not capped, and a goal of 0 gives "0" instead of a
// division by zero.
TEST(DonationService, PercentTextHasAtMostTwoDecimals) {
    const struct {
        int64_t amount, goal;
        const char* text;
    } cases[] = {{0, 100000, "0"},     {2500, 100000, "2.5"},   {750, 100000, "0.75"},
                 {1, 100000, "0"},     {100000, 100000, "100"}, {250000, 100000, "250"},
                 {1, 3, "33.33"},      {5, 0, "0"},             {9223372036854775807LL, 100000, "9223372036854775.8"}};
    for (auto& c : cases) EXPECT_EQ(DonationService::PercentText(c.amount, c.goal), c.text) << c.amount;
}

class PagesTest : public ::testing::Test {
protected:
    ServiceReply Get(const std::string& path, std::map<std::string, std::string> headers = {}) {
        ServiceRequest r;
        r.path = path;
        for (auto& [k, v] : headers) r.headers[k] = v;
        return svc.Handle(r);
    }
    TestDb db{"sqlite"};
    // Declared after db because it opens a store on it, and so destroyed before it: the store is
    // gone when the folder is removed.
    DonationService svc{Settings(), db.Open(), [] { return kNow; }};
};

TEST_F(PagesTest, CardNewsByKindAndNumber) {
    ServiceReply card = Get("/news", {{"X-NewsKind", "1"}, {"X-NewsNum", "3"}});
    EXPECT_EQ(card.status, 200);
    EXPECT_EQ(card.contentType, "text/html; charset=utf-8");
    EXPECT_NE(card.body.find("오늘의 카드뉴스: 입양"), std::string::npos);
    EXPECT_NE(card.body.find("id=\"donate\""), std::string::npos);
    EXPECT_NE(card.body.find("/pictures/card_3.svg"), std::string::npos);
    ServiceReply story = Get("/news", {{"X-NewsKind", "0"}, {"X-NewsNum", "0"}});
    EXPECT_EQ(story.status, 200);
    EXPECT_NE(story.body.find("길 위의 고양이들"), std::string::npos);
    EXPECT_EQ(story.body.find("id=\"donate\""), std::string::npos);  // a story has nothing to donate
    EXPECT_NE(story.body.find("toApp('close')"), std::string::npos);
    // No headers, a number with no card, kinds outside 0 and 1, and a number with a trailing
    // space.
    for (auto h : std::vector<std::map<std::string, std::string>>{
             {}, {{"X-NewsKind", "1"}, {"X-NewsNum", "5"}}, {{"X-NewsKind", "2"}, {"X-NewsNum", "0"}},
             {{"X-NewsKind", "-1"}, {"X-NewsNum", "0"}}, {{"X-NewsKind", "1"}, {"X-NewsNum", "1 "}}}) {
        ServiceReply r = Get("/news", h);
        EXPECT_EQ(r.status, 404);
        EXPECT_NE(r.body.find("toApp('close')"), std::string::npos);  // the reader can still leave
    }
    // Adds are never made by reading pages.
    EXPECT_EQ(db.Open()->Total(), 0);
}

TEST_F(PagesTest, JoinPageNeedsAValidAuthAndADifficulty) {
    ServiceReply ok = Get("/", {{"X-Auth", Auth(kNow)}, {"X-Diff", "3"}});
    EXPECT_EQ(ok.status, 200);
    EXPECT_NE(ok.body.find("미션 그룹 3의 이벤트"), std::string::npos);
    EXPECT_NE(ok.body.find("id=\"join\""), std::string::npos);
    EXPECT_EQ(Get("/", {{"X-Auth", Auth(kNow - 400)}, {"X-Diff", "3"}}).status, 401);
    EXPECT_EQ(Get("/", {{"X-Diff", "3"}}).status, 401);
    // The auth is valid here, so 400 shows that the difficulty itself was refused.
    EXPECT_EQ(Get("/", {{"X-Auth", Auth(kNow)}, {"X-Diff", "<script>"}}).status, 400);
}

TEST_F(PagesTest, TermsAndPrivacyPages) {
    ServiceReply terms = Get("/terms");
    EXPECT_EQ(terms.status, 200);
    EXPECT_NE(terms.body.find("서비스 이용약관"), std::string::npos);
    EXPECT_NE(terms.body.find("&quot;게임&quot;"), std::string::npos);  // texts are escaped
    EXPECT_NE(terms.body.find("toApp('close')"), std::string::npos);
    EXPECT_NE(Get("/privacy").body.find("개인정보 처리방침"), std::string::npos);
    EXPECT_EQ(Get("/cards").status, 404);
}

// The bad paths try to climb out with .. both plain and percent-encoded, then a dot file, a
// missing picture, a file of another type and an empty name.
TEST_F(PagesTest, PicturesOnlyFromThePictureFolder) {
    ServiceReply pic = Get("/pictures/card_0.svg");
    EXPECT_EQ(pic.status, 200);
    EXPECT_EQ(pic.contentType, "image/svg+xml");
    EXPECT_NE(pic.body.find("<svg"), std::string::npos);
    for (const char* bad : {"/pictures/../page.html", "/pictures/..%2fpage.html", "/pictures/.hidden.svg",
                            "/pictures/missing.svg", "/pictures/cards.json", "/pictures/"})
        EXPECT_EQ(Get(bad).status, 404) << bad;
}

}  // namespace
}  // namespace donation
