// Load benchmark of mewlark-server. Starts the server on loopback, once on
// SQLite and once on PostgreSQL (a throw-away cluster from scripts/pg_cluster),
// and drives it from 64 concurrent clients, each on its own kept-alive
// connection:
//   sign-up      guest sign-up
//   row update   a 10-column update of the caller's own row
//   score        a score update of a ranking
//   rank page    a page of 10 ranks
// For each it prints requests per second and the p50/p99 latency. Then, with
// the server stopped, it runs the same single-row update on the database
// directly and prints that rate and the ratio of the two.
//
//   server_load_bench [--seconds N] [--clients N] [--sqlite-only]
#include <httplib.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pqxx/pqxx>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/json.h"

#include "bench/server/bench_server_process.h"

using platform::Json;
using Clock = std::chrono::steady_clock;

namespace {

// Puts the same four HTTP workloads through a server on each database engine and sets the
// row-update rate against raw SQL on the same rows. Drive is the shared core: it releases the
// client threads together, times each call and turns the latencies into a Figures. RunWorkloads
// chains its runs in a fixed order, since sign-up leaves the tokens, untimed inserts leave the row
// ids, and the later workloads need both. The same Player list then goes to the raw update loops.
// Client count and duration are globals that main sets before a thread starts.
int g_clients = 64;
double g_seconds = 3.0;
const char* kAdminKey = "bench-admin-key-0123456789abcdef0123";

// Port 0 lets the system pick a free port, so callers must take the real one from the returned
// BenchServer. The thread count follows the client count: 64 clients give 96.
BenchServer StartServer(const std::string& db, const std::string& dataDir) {
    // Every client comes from 127.0.0.1, so the per-address sign-up limit
    // is lifted for the benchmark.
    return StartBenchServer(
        MEWLARK_SERVER_BIN,
        {"--db", db, "--port", "0", "--data-dir", dataDir, "--set", std::string("server.admin.key=") + kAdminKey,
         "--set", "server.ratelimit.auth.burst=1000000000", "--set", "server.ratelimit.auth.perminute=1000000000",
         "--set", "server.threads=" + std::to_string(g_clients + 32), "--set", "server.limits.rows=1000000", "--set",
         "signin.local.key=bench-identity-key-0123456789abcdef01", "--set",
         "server.limits.connections.peraddress=100000"});
}


struct Figures {
    double rps = 0, p50 = 0, p99 = 0;
    long ok = 0, failed = 0;
};

// Runs `call` from every client for the given time; call(client, i) returns
// whether the request succeeded.
Figures Drive(const std::function<bool(int, long)>& call) {
    // One list per client, all created before the threads start, so each thread appends to its own
    // without a lock.
    std::vector<std::vector<double>> lat(static_cast<size_t>(g_clients));
    std::atomic<long> ok{0}, failed{0};
    std::atomic<bool> go{false};
    // The deadline is fixed before the threads exist; the extra 200 ms allows for creating them.
    // With 3 seconds it lies 3200 ms ahead.
    auto end = Clock::now() + std::chrono::milliseconds(static_cast<long>(g_seconds * 1000 + 200));
    std::vector<std::thread> threads;
    for (int c = 0; c < g_clients; ++c)
        threads.emplace_back([&, c] {
            while (!go) std::this_thread::yield();
            for (long i = 0; Clock::now() < end; ++i) {
                auto t0 = Clock::now();
                bool good = call(c, i);
                double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                if (good) {
                    // Failed calls leave no latency, so a quick error can't pull the percentiles
                    // down.
                    lat[static_cast<size_t>(c)].push_back(ms);
                    ++ok;
                } else {
                    ++failed;
                }
            }
        });
    auto start = Clock::now();
    go = true;
    for (auto& t : threads) t.join();
    // Measured from the release to the last join, so the rate divides by the time really taken,
    // including calls that overran the deadline.
    double secs = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (auto& l : lat) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    Figures f;
    f.ok = ok;
    f.failed = failed;
    f.rps = static_cast<double>(ok) / secs;
    if (!all.empty()) {
        // Percentiles are read by index from the sorted list: 200 samples give index 100 for p50
        // and 198 for p99. A single sample gives index 0 for both.
        f.p50 = all[all.size() / 2];
        f.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return f;
}

void Print(const char* engine, const char* what, const Figures& f) {
    std::printf("%-10s %-12s %10.0f req/s   p50 %7.2f ms   p99 %7.2f ms   (%ld ok, %ld failed)\n", engine, what,
                f.rps, f.p50, f.p99, f.ok, f.failed);
    std::fflush(stdout);
}

struct Player {
    std::string token, row, rankRow;
};

// Builds a whole table/update request; v = 7 gives Col0 = 7 up to Col9 = 16. Callers that need the
// columns alone parse the text back and take its param.
std::string UpdateBody(const std::string& row, long v) {
    Json p = Json::object();
    for (int k = 0; k < 10; ++k) p["Col" + std::to_string(k)] = v + k;
    return Json{{"table", "userdata"}, {"inDate", row}, {"param", p}}.dump();
}

// Drives the four workloads against a running server; returns the row-update
// rate. `rows` receives the in-dates of the players' rows.
double RunWorkloads(const char* engine, int port, std::vector<Player>& players) {
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (int c = 0; c < g_clients; ++c) {
        auto cl = std::make_unique<httplib::Client>("127.0.0.1", port);
        cl->set_keep_alive(true);
        // Without this, Nagle's algorithm could hold back small writes and add waiting time to the
        // measured latency.
        cl->set_tcp_nodelay(true);
        cl->set_read_timeout(30, 0);
        clients.push_back(std::move(cl));
    }
    // Sends one API call as client c and succeeds on status 200 alone. An empty token sends no
    // Authorization header, as for sign-up; out is left untouched on failure.
    auto post = [&](int c, const std::string& op, const std::string& body, const std::string& token, Json* out) {
        httplib::Headers h;
        if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
        auto res = clients[static_cast<size_t>(c)]->Post(("/v1/" + op).c_str(), h, body, "application/json");
        if (!res || res->status != 200) {
            static std::atomic<int> reported{0};
            if (reported++ < 3)
                std::fprintf(stderr, "bench: %s failed: %s\n", op.c_str(),
                             res ? (std::to_string(res->status) + " " + res->body).c_str()
                                 : httplib::to_string(res.error()).c_str());
            return false;
        }
        // The false argument turns parse exceptions off: a malformed body yields a discarded
        // value, and the call still counts as successful.
        if (out) *out = Json::parse(res->body, nullptr, false);
        return true;
    };

    httplib::Client admin("127.0.0.1", port);
    auto rk = admin.Post("/v1/admin/ranking/create", httplib::Headers{{"X-Admin-Key", kAdminKey}},
                         R"({"uuid":"bench-distance","table":"distance","column":"distance"})", "application/json");
    if (!rk || rk->status != 200) std::fprintf(stderr, "bench: cannot create the ranking\n");

    players.assign(static_cast<size_t>(g_clients), Player{});
    // Each round signs up another guest and overwrites the client's token, so the later workloads
    // run as the last player that signed up successfully.
    Figures signup = Drive([&](int c, long) {
        Json r;
        if (!post(c, "auth/guest/signup", "{}", "", &r)) return false;
        players[static_cast<size_t>(c)].token = r.value("accessToken", "");
        return true;
    });
    Print(engine, "sign-up", signup);

    // Runs outside Drive, so the inserts don't enter the figures. Each player gets a userdata row
    // to update and a distance row to rank.
    for (int c = 0; c < g_clients; ++c) {
        Player& p = players[static_cast<size_t>(c)];
        Json r;
        post(c, "table/insert", Json{{"table", "userdata"}, {"param", Json::parse(UpdateBody("", 0))["param"]}}.dump(),
             p.token, &r);
        p.row = r.value("inDate", "");
        post(c, "table/insert", R"({"table":"distance","param":{"distance":0}})", p.token, &r);
        p.rankRow = r.value("inDate", "");
    }

    Figures update = Drive([&](int c, long i) {
        Player& p = players[static_cast<size_t>(c)];
        return post(c, "table/update", UpdateBody(p.row, i), p.token, nullptr);
    });
    Print(engine, "row update", update);

    Figures score = Drive([&](int c, long i) {
        Player& p = players[static_cast<size_t>(c)];
        // The factor spreads the clients' scores apart and the remainder keeps them below 100000:
        // client 3 at i = 5 sends 23762, and client 63 starts at 98897.
        std::string body = Json{{"uuid", "bench-distance"}, {"table", "distance"}, {"inDate", p.rankRow},
                                {"param", {{"distance", (c * 7919 + i) % 100000}}}}.dump();
        return post(c, "rank/update", body, p.token, nullptr);
    });
    Print(engine, "score", score);

    Figures page = Drive([&](int c, long i) {
        Player& p = players[static_cast<size_t>(c)];
        std::string body = Json{{"uuid", "bench-distance"}, {"limit", 10}, {"offset", (c + i) % 50}}.dump();
        return post(c, "rank/list", body, p.token, nullptr);
    });
    Print(engine, "rank page", page);
    return update.rps;
}

// The same single-row update on the database directly: one prepared UPDATE of
// a player's row per statement, each its own transaction.
double RawSqlite(const std::string& path, const std::vector<Player>& players) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // In WAL mode with synchronous=NORMAL, SQLite doesn't sync the log at every commit, so this
    // rate doesn't include a disk sync per update.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA busy_timeout=5000;", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE user_rows SET data = ?1 WHERE table_name = 'userdata' AND in_date = ?2", -1, &st,
                       nullptr);
    long n = 0;
    auto start = Clock::now();
    auto end = start + std::chrono::milliseconds(static_cast<long>(g_seconds * 1000));
    while (Clock::now() < end) {
        // Walks through the players in turn: with 64 of them, n = 130 picks index 2.
        const Player& p = players[static_cast<size_t>(n % static_cast<long>(players.size()))];
        std::string data = Json::parse(UpdateBody(p.row, n))["param"].dump();
        // SQLITE_TRANSIENT makes SQLite copy the text, because data is gone at the end of each
        // round while the binding stays on the statement.
        sqlite3_bind_text(st, 1, data.c_str(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, p.row.c_str(), static_cast<int>(p.row.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_DONE) ++n;
        sqlite3_reset(st);
    }
    double secs = std::chrono::duration<double>(Clock::now() - start).count();
    sqlite3_finalize(st);
    sqlite3_close(db);
    return static_cast<double>(n) / secs;
}

// Runs the raw update from as many connections as there were HTTP clients, so both rates come from
// the same concurrency. Thread c updates the row of player c, which needs at least g_clients
// entries in players.
double RawPg(const std::string& url, const std::vector<Player>& players) {
    std::atomic<long> n{0};
    std::atomic<bool> go{false};
    auto end = Clock::now() + std::chrono::milliseconds(static_cast<long>(g_seconds * 1000 + 200));
    std::vector<std::thread> threads;
    for (int c = 0; c < g_clients; ++c)
        threads.emplace_back([&, c] {
            pqxx::connection conn(url);
            conn.prepare("up", "UPDATE user_rows SET data = $1 WHERE table_name = 'userdata' AND in_date = $2");
            const Player& p = players[static_cast<size_t>(c)];
            while (!go) std::this_thread::yield();
            for (long i = 0; Clock::now() < end; ++i) {
                // A transaction per update; leaving out the commit would roll the change back when
                // w is destroyed. n is raised after the commit, so it counts committed updates.
                pqxx::work w(conn);
                w.exec_prepared("up", Json::parse(UpdateBody(p.row, i))["param"].dump(), p.row);
                w.commit();
                ++n;
            }
        });
    auto start = Clock::now();
    go = true;
    for (auto& t : threads) t.join();
    return static_cast<double>(n) / std::chrono::duration<double>(Clock::now() - start).count();
}

// A server rate of 5000 against a raw 20000 prints 0.25. A raw rate of 0 prints 0 instead of
// dividing by it.
void Ratio(const char* engine, double server, double raw, const char* how) {
    std::printf("%-10s %-12s %10.0f req/s   (%s)\n", engine, "raw update", raw, how);
    std::printf("%-10s %-12s %10.2f   (server row update / raw update)\n", engine, "ratio", raw > 0 ? server / raw : 0);
    std::fflush(stdout);
}

std::string TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "mewlark-bench-XXXXXX").string();
    return mkdtemp(t.data());
}

}  // namespace

int main(int argc, char** argv) {
    bool sqliteOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc) g_seconds = std::atof(argv[++i]);
        else if (a == "--clients" && i + 1 < argc) g_clients = std::atoi(argv[++i]);
        else if (a == "--sqlite-only") sqliteOnly = true;
        else {
            std::fprintf(stderr, "usage: %s [--seconds N] [--clients N] [--sqlite-only]\n", argv[0]);
            return 2;
        }
    }
    // Writing to a connection the peer has closed would otherwise end the process by signal;
    // ignored, it shows up as a failed call.
    signal(SIGPIPE, SIG_IGN);
    std::printf("mewlark-server load: %d clients, %.1f s per workload, %u cores\n", g_clients, g_seconds,
                std::thread::hardware_concurrency());

    {
        std::string dir = TempDir();
        std::string path = dir + "/bench.db";
        BenchServer s = StartServer("sqlite:" + path, dir);
        if (s.pid <= 0) {
            std::fprintf(stderr, "bench: mewlark-server did not start on SQLite\n");
            return 1;
        }
        std::vector<Player> players;
        double update = RunWorkloads("sqlite", s.port, players);
        // The server must be gone before RawSqlite opens the same file, or both would compete for
        // SQLite's single writer lock. The directory is removed last, since RawSqlite still needs
        // the file.
        StopBenchServer(s);
        Ratio("sqlite", update, RawSqlite(path, players), "one connection, one UPDATE per transaction");
        std::filesystem::remove_all(dir);
    }

    if (sqliteOnly) return 0;
    std::string pgDir = TempDir();
    std::string script = std::string(MEWLARK_SOURCE_DIR) + "/scripts/pg_cluster";
    std::string url;
    if (FILE* p = popen((script + " start " + pgDir).c_str(), "r")) {
        char buf[512];
        if (fgets(buf, sizeof buf, p)) url = buf;
        pclose(p);
    }
    while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();
    // rfind with position 0 tests the prefix alone, so an empty line or an error text is turned
    // away too. Having no cluster isn't an error: the SQLite figures are already printed and the
    // exit code is 0.
    if (url.rfind("postgresql://", 0) != 0) {
        std::printf("postgresql: skipped (scripts/pg_cluster could not start a cluster)\n");
        std::filesystem::remove_all(pgDir);
        return 0;
    }
    {
        std::string dir = TempDir();
        BenchServer s = StartServer(url, dir);
        // Unlike the SQLite part, a failed start doesn't return here, because the cluster still
        // has to be stopped below.
        if (s.pid > 0) {
            std::vector<Player> players;
            double update = RunWorkloads("postgresql", s.port, players);
            StopBenchServer(s);
            Ratio("postgresql", update, RawPg(url, players),
                  (std::to_string(g_clients) + " connections, one UPDATE per transaction").c_str());
        } else {
            std::fprintf(stderr, "bench: mewlark-server did not start on PostgreSQL\n");
        }
        std::filesystem::remove_all(dir);
    }
    std::system((script + " stop " + pgDir).c_str());
    return 0;
}
