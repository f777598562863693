// Index of this file:
// [SECTION] accounts and sessions
// [SECTION] tables
// [SECTION] charts, notices, events
// [SECTION] rankings
// [SECTION] federation
// [SECTION] the rest

// The service core on each storage engine (SQLite always; PostgreSQL when
// MEWLARK_TEST_PG_URL names a database): accounts and sessions, tables and
// their privacy, input checks, charts, notices, rankings, federation.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/crypto/crypto.h"
#include "platform/crypto/signed_token.h"
#include "server/service.h"
#include "service_fixture.h"
#include "tests/support/skip.h"

using namespace server::testing;

namespace {



// [SECTION] accounts and sessions

TEST_P(ServiceTest, GuestSignUpLoginRefreshAndLogout) {
    // Sign-up both creates the account and opens its first session, so u already holds working
    // tokens. The guest login below opens a second session for the same account, which lets the
    // last check tell ending one session from ending them all.
    User u = NewGuest();
    ASSERT_FALSE(u.access.empty());
    ASSERT_FALSE(u.guestSecret.empty());
    Reply info = As(u, "user/info");
    ASSERT_EQ(info.status, 200);
    EXPECT_EQ(info.body["row"]["inDate"], u.inDate);
    EXPECT_EQ(info.body["row"]["subscriptionType"], "customSignUp");
    // Indexing a non-const Json adds a missing key as null, so this holds whether the nickname is
    // sent as null or left out.
    EXPECT_TRUE(info.body["row"]["nickname"].is_null());

    // The kept guest id and secret sign in again; a wrong secret does not.
    Reply login = Call("auth/guest/login", {{"guestId", u.guestId}, {"guestSecret", u.guestSecret}});
    ASSERT_EQ(login.status, 200);
    EXPECT_EQ(login.body["inDate"], u.inDate);
    EXPECT_EQ(Call("auth/guest/login", {{"guestId", u.guestId}, {"guestSecret", u.guestSecret + "x"}}).status, 401);
    // An unknown guest id gets the same status as a wrong secret, so the status does not tell a
    // caller whether an id exists.
    EXPECT_EQ(Call("auth/guest/login", {{"guestId", "nobody"}, {"guestSecret", u.guestSecret}}).status, 401);

    // Refresh rotates: the new pair works, the old refresh token is spent.
    Reply r1 = Call("auth/refresh", {{"refreshToken", u.refresh}});
    ASSERT_EQ(r1.status, 200) << r1.body.dump();
    std::string refresh2 = r1.body["refreshToken"];
    // The new pair continues the session that u opened, so ending it through the new access token
    // below also ends what the first pair belonged to.
    EXPECT_NE(refresh2, u.refresh);
    EXPECT_EQ(Call("user/info", {}, r1.body["accessToken"]).status, 200);

    // Logout ends the session: its access token and refresh token stop working.
    EXPECT_EQ(Call("auth/logout", {}, r1.body["accessToken"]).status, 200);
    // No time has passed on the test clock, so this token has not expired. Only a look at the
    // session's state can refuse it.
    EXPECT_EQ(Call("user/info", {}, r1.body["accessToken"]).status, 401);
    EXPECT_EQ(Call("auth/refresh", {{"refreshToken", refresh2}}).status, 401);
    // The other session (from the guest login) is untouched.
    EXPECT_EQ(Call("user/info", {}, login.body["accessToken"]).status, 200);
}

TEST_P(ServiceTest, ReusedRefreshTokenClosesItsSession) {
    User u = NewGuest();
    Reply r1 = Call("auth/refresh", {{"refreshToken", u.refresh}});
    ASSERT_EQ(r1.status, 200);
    // Someone presents the spent token: refused, and the session it belongs to
    // ends for the holder of the current token too.
    Reply reuse = Call("auth/refresh", {{"refreshToken", u.refresh}});
    EXPECT_EQ(reuse.status, 401);
    EXPECT_EQ(Code(reuse), "RefreshTokenReused");
    // This token was never presented before, so its refusal comes from the closed session and not
    // from its own reuse.
    EXPECT_EQ(Call("auth/refresh", {{"refreshToken", r1.body["refreshToken"]}}).status, 401);
    EXPECT_EQ(Call("user/info", {}, r1.body["accessToken"]).status, 401);
    // An empty token counts as a malformed request, 400. A text that is not empty but matches no
    // session is 401, wherever its dot stands or if it has none.
    for (const char* bad : {"", "nodot", ".x", "x.", "abc.def"})
        EXPECT_EQ(Call("auth/refresh", {{"refreshToken", bad}}).status, std::string(bad).empty() ? 400 : 401) << bad;
}

TEST_P(ServiceTest, ExpiredTokensAskForRefreshThenSignIn) {
    User u = NewGuest();
    // 901 seconds is longer than an access token lives and far shorter than a refresh token does.
    // That gap lets the client see AccessTokenExpired, refresh, and go on without signing in
    // again.
    now_ += 901;
    Reply expired = As(u, "user/info");
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(Code(expired), "AccessTokenExpired");
    Reply fresh = Call("auth/refresh", {{"refreshToken", u.refresh}});
    ASSERT_EQ(fresh.status, 200);
    EXPECT_EQ(Call("user/info", {}, fresh.body["accessToken"]).status, 200);
    // Now the refresh token itself has run out. It was issued after the first jump, so it is
    // exactly 31 days old here. Its own error code tells the client that only a new sign-in helps.
    now_ += 31 * 86400;
    Reply late = Call("auth/refresh", {{"refreshToken", fresh.body["refreshToken"]}});
    EXPECT_EQ(late.status, 401);
    EXPECT_EQ(Code(late), "RefreshTokenExpired");
    // Forged and foreign access tokens are refused.
    EXPECT_EQ(Call("user/info", {}, "not-a-token").status, 401);
    // The token is well formed and its exp lies 60 seconds ahead, so neither its shape nor its age
    // explains the refusal. It is signed with a key the service was not given.
    std::string forged = platform::crypto::SignTokenHs256(
        Json{{"iss", "mewlark-server"}, {"aud", "mewlark-access"}, {"sub", "1"}, {"sid", "x"}, {"exp", now_ + 60}},
        "guessed-key");
    EXPECT_EQ(Call("user/info", {}, forged).status, 401);
    EXPECT_EQ(Call("user/info").status, 401);
}

TEST_P(ServiceTest, NicknamesAreUniqueAndChecked) {
    User a = NewGuest(), b = NewGuest();
    EXPECT_EQ(As(a, "user/nickname/check", {{"nickname", "나비Cat7"}}).status, 200);
    EXPECT_EQ(As(a, "user/nickname/create", {{"nickname", "나비Cat7"}}).status, 200);
    EXPECT_EQ(As(a, "user/info").body["row"]["nickname"], "나비Cat7");
    Reply taken = As(b, "user/nickname/check", {{"nickname", "나비Cat7"}});
    EXPECT_EQ(taken.status, 409);
    // A check and a create are separate calls, and another player may take the name between them.
    // So create has to refuse a taken name by itself and cannot rely on an earlier check.
    EXPECT_EQ(As(b, "user/nickname/create", {{"nickname", "나비Cat7"}}).status, 409);
    // b has no nickname yet, so update also works as a first setting. The # signs are accepted,
    // unlike the dash and underscore refused below.
    EXPECT_EQ(As(b, "user/nickname/update", {{"nickname", "#Guest12#"}}).status, 200);
    EXPECT_EQ(As(a, "user/nickname/update", {{"nickname", "Tom"}}).status, 200);
    EXPECT_EQ(As(b, "user/nickname/check", {{"nickname", "나비Cat7"}}).status, 200);  // freed by the rename
    // Besides the empty text these are a space, an underscore, a dash, 21 letters, an emoji and a
    // tab. The Hangul name accepted above shows that the rule is not simply ASCII only.
    const char* refused[] = {"", "two words", "under_score", "dash-", "abcdefghijklmnopqrstu", "cat😺", "tab\t"};
    for (const char* n : refused) {
        EXPECT_EQ(As(b, "user/nickname/check", {{"nickname", n}}).status, 400) << n;
        EXPECT_EQ(As(b, "user/nickname/update", {{"nickname", n}}).status, 400) << n;
    }
    // The refused updates left the earlier name in place.
    EXPECT_EQ(As(b, "user/info").body["row"]["nickname"], "#Guest12#");
}

// [SECTION] tables

TEST_P(ServiceTest, PrivateRowsBelongToTheirOwner) {
    User a = NewGuest(), b = NewGuest();
    std::string row = Insert(a, "userdata", {{"FishCount", 2000}, {"CharacterIDs", {0}}});
    ASSERT_FALSE(row.empty());
    Json rows = MyRows(a, "userdata");
    ASSERT_EQ(rows.size(), 1u);
    // Rows come back with each value wrapped by its kind: S holds text and N holds a number
    // written as text, so 2000 reads as N with "2000". Comparisons must use the wrapped form.
    EXPECT_EQ(rows[0]["inDate"], Json({{"S", row}}));
    EXPECT_EQ(rows[0]["FishCount"], Json({{"N", "2000"}}));

    EXPECT_TRUE(MyRows(b, "userdata").empty());
    // b sends the row's exact key and still gets 404, the same status as for a row that does not
    // exist. A 403 would confirm that the key is real.
    EXPECT_EQ(As(b, "table/update", {{"table", "userdata"}, {"inDate", row}, {"param", {{"FishCount", 1}}}}).status, 404);
    EXPECT_EQ(As(b, "table/calculate", {{"table", "userdata"}, {"inDate", row}, {"add", {{"FishCount", 5}}}}).status, 404);
    // This table is not one of the shared ones, so the public listing refuses it by name, whoever
    // owns the rows.
    EXPECT_EQ(As(b, "table/public", {{"table", "userdata"}}).status, 404);

    ASSERT_EQ(As(a, "table/update", {{"table", "userdata"}, {"inDate", row}, {"param", {{"GoldFishCount", 10}}}}).status,
              200);
    rows = MyRows(a, "userdata");
    // An update merges: columns that are not named keep their values. Were the row replaced,
    // adding GoldFishCount would drop the 2000.
    EXPECT_EQ(rows[0]["FishCount"], Json({{"N", "2000"}}));
    EXPECT_EQ(rows[0]["GoldFishCount"], Json({{"N", "10"}}));
    // Any text is kept as it was sent, NUL characters included.
    std::string odd("a\0b\"c\\", 6);
    // The text was built with an explicit length of 6: a, NUL, b, a quote, c and a backslash.
    // Without the length it would end at the NUL and hold only a, and the test would prove
    // nothing.
    ASSERT_EQ(As(a, "table/update", {{"table", "userdata"}, {"inDate", row}, {"param", {{"Name", odd}}}}).status, 200);
    // This writes a different column, so the row is stored again around the odd text. Name has to
    // survive that as well as its own write.
    ASSERT_EQ(As(a, "table/update", {{"table", "userdata"}, {"inDate", row}, {"param", {{"FishCount", 5}}}}).status, 200);
    rows = MyRows(a, "userdata");
    EXPECT_EQ(rows[0]["Name"], Json({{"S", odd}}));
    EXPECT_EQ(rows[0]["FishCount"], Json({{"N", "5"}}));
    EXPECT_EQ(rows[0]["GoldFishCount"], Json({{"N", "10"}}));
}

TEST_P(ServiceTest, BadRequestsAreRefusedAndChangeNothing) {
    User a = NewGuest();
    // Big1 leaves room for one 40000-letter column but not for two. The case that adds Big2 sends
    // a body of acceptable size, yet the merged row would hold over 80000 letters and is refused
    // with 400, not 413.
    std::string row = Insert(a, "userdata", {{"FishCount", 7}, {"Big1", std::string(40000, 'a')}});
    Json before = MyRows(a, "userdata");
    // Forty nested arrays are valid JSON, so only a depth limit can refuse them. The case inserts
    // them at position 1, just after the opening brace, which leaves the other members intact.
    std::string deep = std::string(40, '[') + std::string(40, ']');
    Json bigParam = Json::object();
    // Makes c0 to c100, 101 columns whose names and values are fine one by one, so only their
    // number is at fault.
    for (int i = 0; i < 101; ++i) bigParam["c" + std::to_string(i)] = i;
    // The body is raw text because some cases are not valid JSON and could not be built from a
    // Json value. The 70000 spaces are not JSON either, and their 413 shows that size is checked
    // before parsing.
    struct Case {
        const char* name;
        std::string op;
        std::string body;
        int status;
    } cases[] = {
        {"not json", "table/update", "{\"table\":", 400},
        {"array body", "table/update", "[1,2]", 400},
        {"too deep", "table/update",
         Json{{"table", "userdata"}, {"inDate", row}}.dump().insert(1, "\"x\":" + deep + ","), 400},
        {"too large", "table/update", std::string(70000, ' '), 413},
        {"unknown table", "table/update", Json{{"table", "nope"}, {"inDate", row}, {"param", {{"a", 1}}}}.dump(), 404},
        {"table as number", "table/update", Json{{"table", 5}, {"inDate", row}, {"param", {{"a", 1}}}}.dump(), 400},
        {"no param", "table/update", Json{{"table", "userdata"}, {"inDate", row}}.dump(), 400},
        {"empty param", "table/update", Json{{"table", "userdata"}, {"inDate", row}, {"param", Json::object()}}.dump(), 400},
        {"param not object", "table/update", Json{{"table", "userdata"}, {"inDate", row}, {"param", {1, 2}}}.dump(), 400},
        {"bad column", "table/update",
         Json{{"table", "userdata"}, {"inDate", row}, {"param", {{"FishCount", 1}, {"bad name;--", 1}}}}.dump(), 400},
        {"reserved column", "table/update",
         Json{{"table", "userdata"}, {"inDate", row}, {"param", {{"inDate", "x"}}}}.dump(), 400},
        {"too many columns", "table/update", Json{{"table", "userdata"}, {"inDate", row}, {"param", bigParam}}.dump(), 400},
        {"row would grow too large", "table/update",
         Json{{"table", "userdata"}, {"inDate", row}, {"param", {{"FishCount", 8}, {"Big2", std::string(40000, 'b')}}}}.dump(),
         400},
        {"unknown row", "table/update",
         Json{{"table", "userdata"}, {"inDate", "2000-01-01T00:00:00.0000000Z"}, {"param", {{"a", 1}}}}.dump(), 404},
        {"add text", "table/calculate", Json{{"table", "userdata"}, {"inDate", row}, {"add", {{"FishCount", "1"}}}}.dump(),
         400},
        {"limit zero", "table/mine", Json{{"table", "userdata"}, {"limit", 0}}.dump(), 400},
        {"limit huge", "table/mine", Json{{"table", "userdata"}, {"limit", 1000}}.dump(), 400},
        {"bad paging key", "table/mine", Json{{"table", "userdata"}, {"offset", "not-a-key"}}.dump(), 400},
        {"unknown call", "table/drop", "{}", 404},
    };
    for (auto& c : cases) {
        CallContext ctx;
        ctx.bearer = a.access;
        // Calls Handle directly, since Call would dump a Json and could not send a broken text.
        Reply r = svc_->Handle(c.op, c.body, ctx);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body.dump();
        // A refusal has to carry an error code as well as a status, including for an unknown call.
        EXPECT_TRUE(r.body.contains("errorCode")) << c.name;
    }
    // Comparing whole rows catches a partial write. Two of the refused updates also carry a valid
    // FishCount, 1 and 8; had either been saved before the bad column was found, the stored 7
    // would be gone.
    EXPECT_EQ(MyRows(a, "userdata"), before);
    // An insert that is refused leaves no row behind.
    EXPECT_EQ(As(a, "table/insert", {{"table", "userdata"}, {"param", {{"x", std::string(70000, 'y')}}}}).status, 413);
    // The one row is the one inserted at the start.
    EXPECT_EQ(MyRows(a, "userdata").size(), 1u);
}

TEST_P(ServiceTest, RowCountPerPlayerIsLimited) {
    ServiceConfig c = Config();
    // The limit is set to 3 so that the fourth insert below is the first one over it.
    c.maxRowsPerOwner = 3;
    Start(c);
    User a = NewGuest(), b = NewGuest();
    for (int i = 0; i < 3; ++i) Insert(a, "mission", {{"M1", i}});
    // No param is sent here. The 403 shows that the row limit is what refuses the insert, since
    // the same player's earlier ones passed.
    Reply over = As(a, "table/insert", {{"table", "mission"}});
    EXPECT_EQ(over.status, 403);
    EXPECT_EQ(MyRows(a, "mission").size(), 3u);
    Insert(b, "mission", Json::object());  // another player is not affected
    // Paging over the three rows, two at a time.
    Reply p1 = As(a, "table/mine", {{"table", "mission"}, {"limit", 2}});
    ASSERT_EQ(p1.body["rows"].size(), 2u);
    // A page that leaves rows behind carries LastEvaluatedKey, and the client passes it back as
    // offset. Three rows at two a page give pages of two and one, and the second has no key, which
    // tells the client to stop.
    std::string key = p1.body.value("LastEvaluatedKey", "");
    ASSERT_FALSE(key.empty());
    Reply p2 = As(a, "table/mine", {{"table", "mission"}, {"limit", 2}, {"offset", key}});
    ASSERT_EQ(p2.body["rows"].size(), 1u);
    // The rows were inserted with M1 set to 0, 1 and 2, so finding 2 alone on the last page shows
    // that paging keeps insertion order and neither repeats nor skips a row.
    EXPECT_EQ(p2.body["rows"][0]["M1"], Json({{"N", "2"}}));
    EXPECT_FALSE(p2.body.contains("LastEvaluatedKey"));
}

TEST_P(ServiceTest, PublicCountersMoveOnlyByTheGamesSteps) {
    User a = NewGuest(), b = NewGuest();
    std::string row = Insert(a, "public_userdata", {{"guestnumber", 0}, {"FishCount", 7}});
    Reply seen = As(b, "table/public", {{"table", "public_userdata"}});
    ASSERT_EQ(seen.status, 200);
    ASSERT_EQ(seen.body["rows"].size(), 1u);
    EXPECT_EQ(seen.body["rows"][0]["inDate"], Json({{"S", row}}));
    // Listing one's own rows stays limited to the owner even in a shared table; other players'
    // rows show up only through table/public.
    EXPECT_TRUE(MyRows(b, "public_userdata").empty());

    // The game moves the guest counter by one; nothing else in a shared row
    // may be moved by a player, the row's owner included.
    struct Case {
        const char* name;
        const User* who;
        // Maps column names to steps. Only the whole number 1 on guestnumber passes: 1.0 is
        // refused although it has the same value, and one forbidden column refuses the whole
        // request.
        Json add;
        int status;
    } cases[] = {
        {"another player, +1", &b, {{"guestnumber", 1}}, 200},
        {"the owner, +1", &a, {{"guestnumber", 1}}, 200},
        {"+2", &b, {{"guestnumber", 2}}, 403},
        {"-1", &b, {{"guestnumber", -1}}, 403},
        {"+1.0", &b, {{"guestnumber", 1.0}}, 403},
        {"a huge step", &b, {{"guestnumber", INT64_MAX}}, 403},
        {"another column", &b, {{"FishCount", 1}}, 403},
        {"a new column", &b, {{"Hacked", 1}}, 403},
        {"a good and a bad column", &b, {{"guestnumber", 1}, {"FishCount", 1}}, 403},
    };
    for (auto& c : cases)
        EXPECT_EQ(As(*c.who, "table/calculate", {{"table", "public_userdata"}, {"inDate", row}, {"add", c.add}}).status,
                  c.status)
            << c.name;
    // Setting a value stays with the row's owner.
    EXPECT_EQ(As(b, "table/update", {{"table", "public_userdata"}, {"inDate", row}, {"param", {{"guestnumber", 99}}}}).status,
              404);
    Reply after = As(b, "table/public", {{"table", "public_userdata"}});
    // Two accepted steps take the counter from 0 to 2. The mixed case also asked for +1, so a 3
    // here would mean that a refused request was applied in part.
    EXPECT_EQ(after.body["rows"][0]["guestnumber"], Json({{"N", "2"}}));
    EXPECT_EQ(after.body["rows"][0]["FishCount"], Json({{"N", "7"}}));
    EXPECT_FALSE(after.body["rows"][0].contains("Hacked"));

    // A player's own rows take any step.
    std::string mine = Insert(b, "userdata", {{"FishCount", 10}});
    // The same call that is held to +1 in the shared table takes -7 here, because the row is
    // private to b: 10 - 7 leaves 3.
    EXPECT_EQ(As(b, "table/calculate", {{"table", "userdata"}, {"inDate", mine}, {"add", {{"FishCount", -7}}}}).status, 200);
    EXPECT_EQ(MyRows(b, "userdata")[0]["FishCount"], Json({{"N", "3"}}));
}

TEST_P(ServiceTest, WholeNumberAddsNeverWrap) {
    User u = NewGuest();
    const uint64_t kMaxU = UINT64_MAX;
    // A stored whole number may lie anywhere from INT64_MIN to UINT64_MAX, and a sum may cross
    // between signed and unsigned. A sum outside that range is a 400 and the old value stays.
    // Unsigned wrapping would turn the fourth case into UINT64_MAX - 11, and INT64_MAX + 10 +
    // INT64_MIN is 9.
    struct Case {
        const char* name;
        Json start;
        Json add;
        int status;
        Json expect;  // the stored value afterwards
    } cases[] = {
        {"largest unsigned + 1", kMaxU, 1, 400, kMaxU},
        {"largest unsigned - 1", kMaxU, -1, 200, kMaxU - 1},
        {"largest signed + 1 moves into unsigned", INT64_MAX, 1, 200, static_cast<uint64_t>(INT64_MAX) + 1},
        {"unsigned + unsigned past the top", kMaxU - 5, kMaxU - 5, 400, kMaxU - 5},
        {"smallest signed - 1", INT64_MIN, -1, 400, INT64_MIN},
        {"unsigned back below zero", static_cast<uint64_t>(INT64_MAX) + 10, INT64_MIN, 200, 9},
        {"ordinary", 2000, -500, 200, 1500},
    };
    for (auto& c : cases) {
        // Each case gets a row of its own, so an earlier result cannot leak into a later one. The
        // rows pile up in the table, which is why the loop below picks out the right one by
        // inDate.
        std::string row = Insert(u, "userdata", {{"V", c.start}});
        Reply r = As(u, "table/calculate", {{"table", "userdata"}, {"inDate", row}, {"add", {{"V", c.add}}}});
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body.dump();
        Json rows = MyRows(u, "userdata");
        // Stays empty if the row is not found, which matches no expected number and so fails the
        // check.
        std::string got;
        for (auto& x : rows)
            if (x["inDate"]["S"] == row) got = x["V"]["N"];
        // N holds the number as text, and dump() writes the expected integer as plain digits, so
        // even UINT64_MAX is compared exactly.
        EXPECT_EQ(got, c.expect.dump()) << c.name;
    }
}

TEST_P(ServiceTest, ConcurrentAddsAreNotLost) {
    User owner = NewGuest();
    std::string row = Insert(owner, "public_userdata", {{"guestnumber", 0}});
    std::vector<User> users;
    for (int i = 0; i < 6; ++i) users.push_back(NewGuest());
    // The threads only count their failures here; the total is checked on the main thread after
    // they have been joined.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Each thread gets its own copy of the user but shares the service and the row, so the six
    // players compete for one counter.
    for (auto& u : users)
        threads.emplace_back([&, u] {
            for (int i = 0; i < 40; ++i)
                if (As(u, "table/calculate", {{"table", "public_userdata"}, {"inDate", row}, {"add", {{"guestnumber", 1}}}})
                        .status != 200)
                    ++failures;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    // Six players times 40 steps is 240. If an add read the value and wrote it back without
    // guarding against other writers, two threads could both turn 7 into 8, and the total would
    // fall short.
    EXPECT_EQ(MyRows(owner, "public_userdata")[0]["guestnumber"], Json({{"N", "240"}}));
}

// [SECTION] charts, notices, events

TEST_P(ServiceTest, ChartsAreImportedByOperatorsAndReadByPlayers) {
    User u = NewGuest();
    // The note is quoted because it contains a comma; without the quotes the row would split into
    // five fields under four column names.
    std::string csv = "FishCount,GoldFishCount,CharacterIDs,note\n2000,10,0|3,\"물고기, 많이\"\n";
    // Three callers are turned away with the same 403: one without a key, one with a wrong key and
    // one with a valid player token. Being signed in as a player gives no operator rights.
    EXPECT_EQ(Call("admin/chart/import", {{"chartName", "UserDefault"}, {"csv", csv}}).status, 403);
    EXPECT_EQ(Call("admin/chart/import", {{"chartName", "UserDefault"}, {"csv", csv}}, "", "wrong").status, 403);
    EXPECT_EQ(Call("admin/chart/import", {{"chartName", "UserDefault"}, {"csv", csv}}, u.access).status, 403);
    Reply imp = Admin("admin/chart/import", {{"chartName", "UserDefault"}, {"csv", csv}});
    ASSERT_EQ(imp.status, 200) << imp.body.dump();

    Reply list = As(u, "chart/list");
    ASSERT_EQ(list.body["rows"].size(), 1u);
    EXPECT_EQ(list.body["rows"][0]["chartName"], Json({{"S", "UserDefault"}}));
    // Players reach a chart in two steps: the list gives the selected file's id, and chart/get
    // takes that id.
    std::string fileId = list.body["rows"][0]["selectedChartFileId"]["S"];
    Reply chart = As(u, "chart/get", {{"fileId", fileId}});
    ASSERT_EQ(chart.status, 200);
    ASSERT_EQ(chart.body["rows"].size(), 1u);
    // Chart cells come back as text under S, even when they look like numbers: the 3000 imported
    // below reads as S, while the same number in a player's row would be N.
    EXPECT_EQ(chart.body["rows"][0]["CharacterIDs"], Json({{"S", "0|3"}}));
    EXPECT_EQ(chart.body["rows"][0]["note"], Json({{"S", "물고기, 많이"}}));

    // Bad chart texts are refused and the selected file stays.
    const char* bad[] = {"a,b\n1\n", "a,a\n1,2\n", "a,\"b\n", "", "bad name,x\n1,2\n"};
    // In turn: a row shorter than its header, a column named twice, a quote that is not closed, an
    // empty text, and a column name with a space in it.
    for (const char* b : bad)
        EXPECT_EQ(Admin("admin/chart/import", {{"chartName", "UserDefault"}, {"csv", b}}).status, 400) << b;
    // The csv is valid here, so the refusal is about the chart name alone.
    EXPECT_EQ(Admin("admin/chart/import", {{"chartName", "../x"}, {"csv", csv}}).status, 400);
    // The same id as before shows that none of the refused imports replaced the selected file.
    EXPECT_EQ(As(u, "chart/list").body["rows"][0]["selectedChartFileId"]["S"], fileId);

    // A new import becomes the selected file.
    ASSERT_EQ(Admin("admin/chart/import", {{"chartName", "UserDefault"}, {"csv", "FishCount\n3000\n"}}).status, 200);
    std::string newId = As(u, "chart/list").body["rows"][0]["selectedChartFileId"]["S"];
    EXPECT_NE(newId, fileId);
    EXPECT_EQ(As(u, "chart/get", {{"fileId", newId}}).body["rows"][0]["FishCount"], Json({{"S", "3000"}}));
    // An id that matches no file is a 404 and does not fall back to the selected chart.
    EXPECT_EQ(As(u, "chart/get", {{"fileId", "999999"}}).status, 404);
}

TEST_P(ServiceTest, NoticesComeNewestFirstAPageAtATime) {
    std::vector<std::string> inDates;
    // 23 notices at ten a page leave a short last page. The clock stands still while they are
    // added, so newest first has to hold even between notices from the same second of the test
    // clock.
    for (int i = 0; i < 23; ++i) {
        Reply r = Admin("admin/notice/add", {{"title", std::to_string(i) + "#공지 " + std::to_string(i)},
                                              {"content", "본문"},
                                              {"imageKey", i % 2 ? "" : "notice/a.png"}});
        ASSERT_EQ(r.status, 200) << r.body.dump();
        inDates.push_back(r.body["inDate"]);
    }
    User u = NewGuest();
    std::vector<std::string> seen;
    std::string key;
    std::vector<size_t> pageSizes;
    // The first request goes out without an offset, and later ones pass the key from the page
    // before. The loop ends when a page brings no key, so a service that always sent one would
    // hang the test.
    do {
        Json body{{"limit", 10}};
        if (!key.empty()) body["offset"] = key;
        Reply r = As(u, "notice/list", body);
        ASSERT_EQ(r.status, 200);
        pageSizes.push_back(r.body["rows"].size());
        for (auto& row : r.body["rows"]) {
            seen.push_back(row["inDate"]["S"]);
            EXPECT_EQ(row["content"], Json({{"S", "본문"}}));
            EXPECT_TRUE(row.contains("uuid") && row.contains("postingDate") && row.contains("title"));
        }
        key = r.body.value("LastEvaluatedKey", "");
    } while (!key.empty());
    EXPECT_EQ(pageSizes, (std::vector<size_t>{10, 10, 3}));
    std::vector<std::string> expected(inDates.rbegin(), inDates.rend());
    // Compares the full sequence across pages with the reverse of the order of insertion, so a
    // notice repeated or lost at a page boundary fails here even if the page sizes are right.
    EXPECT_EQ(seen, expected);

    EXPECT_EQ(Admin("admin/notice/remove", {{"inDate", inDates[5]}}).status, 200);
    // Removing the same notice twice is a 404 the second time and takes nothing else away: 23 less
    // one leaves the 22 counted next.
    EXPECT_EQ(Admin("admin/notice/remove", {{"inDate", inDates[5]}}).status, 404);
    EXPECT_EQ(As(u, "notice/list", {{"limit", 100}}).body["rows"].size(), 22u);
    // The title is fine; the link is refused because a javascript: address would run as code if a
    // client opened it.
    EXPECT_EQ(Admin("admin/notice/add", {{"title", "x"}, {"linkUrl", "javascript:alert(1)"}}).status, 400);
    EXPECT_EQ(Admin("admin/notice/add", {{"content", "no title"}}).status, 400);

    Reply ev = Admin("admin/event/add", {{"title", "1#이벤트"}, {"startDate", "2024-05-01"}, {"endDate", "2024-05-31T23:59:59Z"},
                                         {"popUpImageKey", "event/p.png"}});
    ASSERT_EQ(ev.status, 200) << ev.body.dump();
    // Both dates are valid on their own, but the end lies before the start. The refused event is
    // not stored, so the list below holds only one.
    EXPECT_EQ(Admin("admin/event/add", {{"title", "x"}, {"startDate", "2024-06-01"}, {"endDate", "2024-05-01"}}).status, 400);
    Reply events = As(u, "event/list", {{"limit", 10}});
    ASSERT_EQ(events.body["rows"].size(), 1u);
    // A date without a time is taken as midnight UTC, and both dates come back in one form with
    // seven fraction digits, whichever form was sent.
    EXPECT_EQ(events.body["rows"][0]["startDate"], Json({{"S", "2024-05-01T00:00:00.0000000Z"}}));
    EXPECT_EQ(events.body["rows"][0]["endDate"], Json({{"S", "2024-05-31T23:59:59.0000000Z"}}));
}

// [SECTION] rankings

TEST_P(ServiceTest, RanksFollowScoresWithOffsetPaging) {
    ASSERT_EQ(Admin("admin/ranking/create", {{"uuid", "rank-distance"}, {"table", "distance"}, {"column", "distance"}}).status,
              200);
    // The uuid alone makes a ranking unique, so naming another column does not get round the
    // conflict.
    EXPECT_EQ(Admin("admin/ranking/create", {{"uuid", "rank-distance"}, {"table", "distance"}, {"column", "x"}}).status, 409);
    // A shared table cannot back a ranking. This is a 400 about the table and not a conflict, as
    // no uuid is given.
    EXPECT_EQ(Admin("admin/ranking/create", {{"table", "public_userdata"}, {"column", "x"}}).status, 400);

    // Two players share 300 to test how ties are ordered, and one has 0 to show that a zero score
    // is still ranked.
    const int scores[] = {50, 300, 120, 300, 0, 999, 75};
    std::vector<User> users;
    std::vector<std::string> rows;
    for (size_t i = 0; i < std::size(scores); ++i) {
        User u = NewGuest();
        ASSERT_EQ(As(u, "user/nickname/create", {{"nickname", "P" + std::to_string(i)}}).status, 200);
        std::string row = Insert(u, "distance", {{"distance", 0}});
        // rank/update writes the score into the player's row and enters it in the ranking in one
        // call, so the row must exist first; it starts at 0.
        Reply up = As(u, "rank/update", {{"uuid", "rank-distance"}, {"table", "distance"}, {"inDate", row},
                                         {"param", {{"distance", scores[i]}}}});
        ASSERT_EQ(up.status, 200) << up.body.dump();
        users.push_back(u);
        rows.push_back(row);
    }
    // Order: 999 (P5), 300 (P1, first to reach it), 300 (P3), 120, 75, 50, 0.
    std::vector<std::pair<std::string, int64_t>> expected = {{"P5", 999}, {"P1", 300}, {"P3", 300}, {"P2", 120},
                                                             {"P6", 75},  {"P0", 50},  {"P4", 0}};
    std::vector<std::pair<std::string, int64_t>> got;
    // Offsets 0, 3 and 6 with three rows a page give pages of three, three and one.
    for (int offset = 0; offset < 7; offset += 3) {
        Reply page = As(users[0], "rank/list", {{"uuid", "rank-distance"}, {"limit", 3}, {"offset", offset}});
        ASSERT_EQ(page.status, 200);
        EXPECT_EQ(page.body["totalCount"], 7);
        // Ranks count on across pages: the page at offset 3 starts with rank 4, not 1.
        int rank = offset;
        for (auto& r : page.body["rows"]) {
            EXPECT_EQ(r["rank"], Json({{"N", std::to_string(++rank)}}));
            got.push_back({r["nickname"]["S"], std::stoll(r["score"]["N"].get<std::string>())});
        }
    }
    EXPECT_EQ(got, expected);

    Reply mine = As(users[3], "rank/my", {{"uuid", "rank-distance"}});
    ASSERT_EQ(mine.status, 200);
    // Tied with P1 at 300 but later to reach it, so third and not a shared second.
    EXPECT_EQ(mine.body["rows"][0]["rank"], Json({{"N", "3"}}));
    // Posting the same score again keeps the place; a higher one moves up.
    ASSERT_EQ(As(users[1], "rank/update", {{"uuid", "rank-distance"}, {"table", "distance"}, {"inDate", rows[1]},
                                           {"param", {{"distance", 300}}}})
                  .status,
              200);
    // Had the repeated 300 counted as newly reached, P1 would now stand behind P3 and read 3.
    EXPECT_EQ(As(users[1], "rank/my", {{"uuid", "rank-distance"}}).body["rows"][0]["rank"], Json({{"N", "2"}}));
    ASSERT_EQ(As(users[3], "rank/update", {{"uuid", "rank-distance"}, {"table", "distance"}, {"inDate", rows[3]},
                                           {"param", {{"distance", 1000}}}})
                  .status,
              200);
    // 1000 passes the 999 that led so far, which takes P3 from third place straight to first.
    EXPECT_EQ(As(users[3], "rank/my", {{"uuid", "rank-distance"}}).body["rows"][0]["rank"], Json({{"N", "1"}}));
    // The score is also the row's column.
    EXPECT_EQ(MyRows(users[3], "distance")[0]["distance"], Json({{"N", "1000"}}));

    User late = NewGuest();
    // A player who has posted no score has no rank; the answer is 404 and not a last place with
    // zero.
    EXPECT_EQ(As(late, "rank/my", {{"uuid", "rank-distance"}}).status, 404);
    // The caller is late, but the rows belong to the first player. The cases with a wrong table or
    // a bad score still get 400 and not 404, so those parts are checked before the row's owner.
    struct Case {
        const char* name;
        Json body;
        int status;
    } bad[] = {
        {"other's row", {{"uuid", "rank-distance"}, {"table", "distance"}, {"inDate", rows[0]}, {"param", {{"distance", 5}}}}, 404},
        {"wrong table", {{"uuid", "rank-distance"}, {"table", "rescue"}, {"inDate", rows[0]}, {"param", {{"distance", 5}}}}, 400},
        {"no score", {{"uuid", "rank-distance"}, {"table", "distance"}, {"inDate", rows[0]}, {"param", {{"x", 5}}}}, 400},
        {"text score", {{"uuid", "rank-distance"}, {"table", "distance"}, {"inDate", rows[0]}, {"param", {{"distance", "5"}}}}, 400},
        {"unknown ranking", {{"uuid", "nope"}, {"table", "distance"}, {"inDate", rows[0]}, {"param", {{"distance", 5}}}}, 404},
    };
    for (auto& c : bad) EXPECT_EQ(As(late, "rank/update", c.body).status, c.status) << c.name;
    // Still seven: no refused update entered late in the ranking.
    EXPECT_EQ(As(late, "rank/list", {{"uuid", "rank-distance"}, {"limit", 10}, {"offset", 0}}).body["totalCount"], 7);
}

// [SECTION] federation

TEST_P(ServiceTest, FederatedSignUpAndGuestConversion) {
    std::string token = IdpToken("google-user-1");
    Reply check = Call("auth/federation/check", {{"federationType", "google"}, {"federationToken", token}});
    // 204 means that the token is good but no account is linked to it yet. The login below still
    // reports a new account, so the check itself created nothing.
    EXPECT_EQ(check.status, 204);
    Reply signup = Call("auth/federation/login", {{"federationType", "google"}, {"federationToken", token}});
    ASSERT_EQ(signup.status, 200) << signup.body.dump();
    EXPECT_EQ(signup.body["isNewAccount"], true);
    EXPECT_EQ(signup.body["subscriptionType"], "google");
    // The provider may also be given as a number; 0 finds the account made under "google". The
    // status is now 200 because that account exists.
    EXPECT_EQ(Call("auth/federation/check", {{"federationType", 0}, {"federationToken", token}}).status, 200);
    Reply again = Call("auth/federation/login", {{"federationType", "google"}, {"federationToken", IdpToken("google-user-1")}});
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.body["isNewAccount"], false);
    // The token's subject decides which account is meant, so the second login lands on the same
    // inDate and does not make another account.
    EXPECT_EQ(again.body["inDate"], signup.body["inDate"]);
    Reply info = Call("user/info", {}, again.body["accessToken"]);
    EXPECT_EQ(info.body["row"]["federationId"], "google-user-1");

    // A guest becomes a federated account and keeps its rows.
    User g = NewGuest();
    std::string row = Insert(g, "userdata", {{"FishCount", 42}});
    std::string fb = IdpToken("fb-user-9", "game-facebook");
    Reply conv = As(g, "auth/federation/convert", {{"federationType", "facebook"}, {"federationToken", fb}});
    ASSERT_EQ(conv.status, 200) << conv.body.dump();
    // The guest's access token goes on working after the conversion, so the player is not signed
    // out by it.
    EXPECT_EQ(As(g, "user/info").body["row"]["subscriptionType"], "facebook");
    // The guest id and secret stop working once the account is federated, leaving the provider as
    // the way in.
    EXPECT_EQ(Call("auth/guest/login", {{"guestId", g.guestId}, {"guestSecret", g.guestSecret}}).status, 401);
    Reply fbLogin = Call("auth/federation/login", {{"federationType", "facebook"}, {"federationToken", fb}});
    ASSERT_EQ(fbLogin.status, 200);
    // Signing in through the provider reaches the former guest's account, and the next check finds
    // the row inserted before the conversion.
    EXPECT_EQ(fbLogin.body["inDate"], g.inDate);
    EXPECT_EQ(Call("table/mine", {{"table", "userdata"}}, fbLogin.body["accessToken"]).body["rows"][0]["inDate"]["S"], row);

    // A provider account links once; only guests convert.
    User g2 = NewGuest();
    // The token is valid, but its subject is already linked to g, so this is a conflict and not a
    // 401.
    EXPECT_EQ(As(g2, "auth/federation/convert", {{"federationType", "facebook"}, {"federationToken", fb}}).status, 409);
    User fed{again.body["accessToken"], "", "", "", ""};
    // This provider account is unused, so the 403 is about the caller: the account is already
    // federated and no longer a guest.
    EXPECT_EQ(As(fed, "auth/federation/convert",
                 {{"federationType", "facebook"}, {"federationToken", IdpToken("fb-other", "game-facebook")}})
                  .status,
              403);
    // The failed conversion left g2 a guest.
    EXPECT_EQ(As(g2, "user/info").body["row"]["subscriptionType"], "customSignUp");
}

TEST_P(ServiceTest, ProviderTokensAreVerified) {
    // A token that fails verification for a configured provider is a 401; a type with no provider
    // set up is a 400. The tokens in the first five cases are complete and differ from a good one
    // in a single point, such as an expiry two minutes in the past.
    struct Case {
        const char* name;
        std::string type;
        std::string token;
        int status;
    } cases[] = {
        {"other key", "google", IdpToken("u", "game-google", 600, "idp-test", "a-different-signing-key-0000"), 401},
        {"wrong audience", "google", IdpToken("u", "game-facebook"), 401},
        {"wrong issuer", "google", IdpToken("u", "game-google", 600, "evil"), 401},
        {"expired", "google", IdpToken("u", "game-google", -120), 401},
        {"no subject", "google", IdpToken("", "game-google"), 401},
        {"garbage", "google", "abc", 401},
        {"unconfigured provider", "apple", IdpToken("u", "game-apple"), 400},
        {"unknown type", "myspace", IdpToken("u"), 400},
    };
    for (auto& c : cases) {
        // Both calls take a provider token, so both have to verify it. Checking only at login
        // would let the check answer for forged tokens.
        for (const char* op : {"auth/federation/check", "auth/federation/login"}) {
            Reply r = Call(op, {{"federationType", c.type}, {"federationToken", c.token}});
            EXPECT_EQ(r.status, c.status) << c.name << " " << op << ": " << r.body.dump();
        }
    }
    // None of them created an account.
    EXPECT_EQ(Call("auth/federation/check", {{"federationType", "google"}, {"federationToken", IdpToken("u")}}).status, 204);
}

TEST_P(ServiceTest, SignOutClosesTheAccountAndItsData) {
    ASSERT_EQ(Admin("admin/ranking/create", {{"uuid", "r1"}, {"table", "rescue"}, {"column", "rescue"}}).status, 200);
    User a = NewGuest(), b = NewGuest();
    ASSERT_EQ(As(a, "user/nickname/create", {{"nickname", "Leaving"}}).status, 200);
    Insert(a, "userdata", {{"FishCount", 1}});
    std::string pub = Insert(a, "public_userdata", {{"guestnumber", 5}});
    std::string rr = Insert(a, "rescue", {{"rescue", 0}});
    ASSERT_EQ(As(a, "rank/update", {{"uuid", "r1"}, {"table", "rescue"}, {"inDate", rr}, {"param", {{"rescue", 4}}}}).status, 200);
    // Registered so that the last check of the test has a push token whose removal it can see.
    ASSERT_EQ(As(a, "push/register", {{"deviceToken", "device-token-1"}}).status, 200);

    ASSERT_EQ(As(a, "auth/signout", {{"reason", "기존 계정 사용(Google)"}}).status, 200);
    EXPECT_EQ(As(a, "user/info").status, 401);
    EXPECT_EQ(Call("auth/refresh", {{"refreshToken", a.refresh}}).status, 401);
    // The old credentials get 401, as for an unknown guest, and not the 403 that a banned account
    // gets.
    EXPECT_EQ(Call("auth/guest/login", {{"guestId", a.guestId}, {"guestSecret", a.guestSecret}}).status, 401);
    // The nickname is free for other players as soon as its owner has left.
    EXPECT_EQ(As(b, "user/nickname/check", {{"nickname", "Leaving"}}).status, 200);
    // The score of 4 was the only entry, so the ranking is now empty.
    EXPECT_EQ(As(b, "rank/list", {{"uuid", "r1"}, {"limit", 10}, {"offset", 0}}).body["totalCount"], 0);
    // The shared counter row stays for everyone else.
    Reply shared = As(b, "table/public", {{"table", "public_userdata"}});
    ASSERT_EQ(shared.body["rows"].size(), 1u);
    EXPECT_EQ(shared.body["rows"][0]["inDate"]["S"], pub);
    // a is the first account in this test's database and so has id 1. The device must get no more
    // messages for a closed account.
    EXPECT_FALSE(svc_->storage().PushToken(1).has_value());
}

// [SECTION] the rest

TEST_P(ServiceTest, SignInLimitsStopGuessersAndNotTheInnocent) {
    ServiceConfig c = Config();
    // Burst 30 with 60 a minute means that a bucket holds 30 calls and regains one a second. The
    // lock is separate: ten failures on one account close it for 900 seconds. The clock moves only
    // once below, so the counts come out exact.
    c.authBurst = 30;
    c.authPerMinute = 60;
    c.lockoutFailures = 10;
    c.lockoutSeconds = 900;
    Start(c);
    User victim = NewGuest(), other = NewGuest();
    const char* x = "10.0.0.1";
    auto login = [&](const User& u, const std::string& secret, const char* from) {
        return Call("auth/guest/login", {{"guestId", u.guestId}, {"guestSecret", secret}}, "", "", from);
    };
    // Ten wrong secrets for one account lock that account (from any address)
    // and say for how long.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(login(victim, "wrong", x).status, 401) << i;
    // The secret is right and the address is new, yet the call is refused: the lock belongs to the
    // account and also holds for its owner.
    Reply locked = login(victim, victim.guestSecret, "10.0.0.9");
    EXPECT_EQ(locked.status, 429);
    EXPECT_GT(locked.retryAfterSeconds, 0);
    // The same address still signs up, signs in other accounts and refreshes.
    EXPECT_EQ(Call("auth/guest/signup", {}, "", "", x).status, 200);
    // Ten failures and this login make 11 calls from one address, well inside its bucket of 30, so
    // only the victim's account is closed.
    EXPECT_EQ(login(other, other.guestSecret, x).status, 200);
    EXPECT_EQ(Call("auth/refresh", {{"refreshToken", other.refresh}}, "", "", x).status, 200);
    // The lock passes with its window; a right secret then clears the count.
    now_ += 901;
    EXPECT_EQ(login(victim, victim.guestSecret, x).status, 200);
    // One more failure after a good login. Had the earlier ten still counted, this would lock the
    // account again and the right secret on the next line would get 429.
    EXPECT_EQ(login(victim, "wrong", x).status, 401);
    EXPECT_EQ(login(victim, victim.guestSecret, x).status, 200);

    // Each kind of call has its own bucket per address; a full one says when
    // to come back.
    for (int i = 0; i < 30; ++i) ASSERT_EQ(Call("auth/guest/signup", {}, "", "", x).status, 200) << i;
    // The jump of 901 seconds had filled this address's sign-up bucket back to 30. The loop took
    // all of them while the clock stood still, so this is the 31st call.
    Reply full = Call("auth/guest/signup", {}, "", "", x);
    EXPECT_EQ(full.status, 429);
    EXPECT_GT(full.retryAfterSeconds, 0);
    // The sign-up bucket of this address is empty, but logins draw on another one, so a flood of
    // sign-ups does not keep players from signing in.
    EXPECT_EQ(login(other, other.guestSecret, x).status, 200);
    EXPECT_EQ(Call("auth/guest/signup", {}, "", "", "10.0.0.2").status, 200);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Call("auth/guest/signup").status, 200);  // in-process calls have no address

    // Wrong admin keys: refused, then 429 with Retry-After past ten from one
    // address; the right key is always taken, and is checked before the body.
    Json body{{"version", "1.0.0"}};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Call("admin/version/set", body, "", "guess", "10.0.0.3").status, 403);
    Reply slow = Call("admin/version/set", body, "", "guess", "10.0.0.3");
    EXPECT_EQ(slow.status, 429);
    EXPECT_GT(slow.retryAfterSeconds, 0);
    // This address is already over its limit for wrong keys, and the right key still works.
    // Guesses from a shared address therefore cannot shut the operator out.
    EXPECT_EQ(Call("admin/version/set", body, "", kAdminKey, "10.0.0.3").status, 200);
    CallContext ctx;
    ctx.adminKey = "guess";
    // An address with no wrong keys so far, so the expected status is 403; the one used above
    // would answer 429.
    ctx.address = "10.0.0.5";
    // The body is broken JSON, but the answer is 403 and not 400: a caller without the key learns
    // nothing about how the body was read.
    EXPECT_EQ(svc_->Handle("admin/version/set", "{not json", ctx).status, 403);
}

TEST_P(ServiceTest, LogsPushVersionAndSupport) {
    User u = NewGuest();
    Reply log = As(u, "gamelog/insert", {{"logType", "GameOver"}, {"param", {{"distance", 123}, {"JoinTime", u.inDate}}}});
    EXPECT_EQ(log.status, 200);
    EXPECT_EQ(As(u, "gamelog/insert", {{"logType", "bad type"}}).status, 400);
    // 9000 letters are well within what a request body may hold, so this is a 400 from the log's
    // own, smaller limit and not a 413.
    EXPECT_EQ(As(u, "gamelog/insert", {{"logType", "Big"}, {"param", {{"x", std::string(9000, 'x')}}}}).status, 400);

    EXPECT_EQ(As(u, "push/register", {{"deviceToken", "tok-1"}}).status, 200);
    EXPECT_EQ(As(u, "push/register", {{"deviceToken", "tok-2"}}).status, 200);
    // An account keeps one push token. u is the first account in this test's database, hence id 1.
    EXPECT_EQ(svc_->storage().PushToken(1).value_or(""), "tok-2");  // the newer token replaces the older
    EXPECT_EQ(As(u, "push/register", {{"deviceToken", "bad token\n"}}).status, 400);
    EXPECT_EQ(As(u, "push/delete").status, 200);
    EXPECT_FALSE(svc_->storage().PushToken(1).has_value());

    Reply v0 = As(u, "version/latest");
    // With no version set yet the call still succeeds and gives 0.0.0, so clients need no special
    // case for a new server.
    EXPECT_EQ(v0.body["version"], "0.0.0");
    ASSERT_EQ(Admin("admin/version/set", {{"version", "1.2.10"}, {"type", 2}}).status, 200);
    // Fails on a part that is not a number; the next call has a readable version but a type that
    // is not accepted.
    EXPECT_EQ(Admin("admin/version/set", {{"version", "1.x"}, {"type", 2}}).status, 400);
    EXPECT_EQ(Admin("admin/version/set", {{"version", "1.3"}, {"type", 3}}).status, 400);
    Reply v = As(u, "version/latest");
    // Still the first value set, so neither refused call replaced it.
    EXPECT_EQ(v.body["version"], "1.2.10");
    EXPECT_EQ(v.body["type"], 2);

    Reply auth = As(u, "support/authorize");
    ASSERT_EQ(auth.status, 200);
    EXPECT_FALSE(auth.body["authorize"].get<std::string>().empty());
}

// GoogleTest adds this text to the test names, so the entries of kEngines must differ from each
// other and hold only letters, digits and underscores.
std::string EngineName(const ::testing::TestParamInfo<const char*>& info) { return info.param; }
// Runs the ServiceTest cases once for each engine. GoogleTest matches them by suite, so cases from
// other source files linked into the same program are covered too, and a second instantiation
// there would run them twice.
INSTANTIATE_TEST_SUITE_P(Engines, ServiceTest, ::testing::ValuesIn(server::testing::kEngines), EngineName);

}  // namespace
