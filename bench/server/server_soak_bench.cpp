// Soak benchmark of mewlark-server on SQLite: a mixed load (sign-ups, row
// updates, inserts, game logs, score updates, reads of rows and rank pages)
// from many kept-alive clients for a long time, printing the size of the
// write-ahead log, the database file and the server's resident memory at
// the start, in the middle and at the end (and every tenth of the run).
//
//   server_soak_bench [--seconds N] [--clients N] [--server PATH]
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/json.h"

#include "bench/server/bench_server_process.h"

using platform::Json;
using Clock = std::chrono::steady_clock;

namespace {

// The program under test (--server PATH: another build of it, to compare).
std::string g_server = MEWLARK_SERVER_BIN;

const char* kAdminKey = "bench-admin-key-0123456789abcdef0123";

// The sign-up and game-log limits are set so high that the load shouldn't run into them, and the
// threads exceed the clients by 8: 32 clients give 40. Port 0 leaves the choice to the system; the
// real port is in the returned BenchServer.
BenchServer StartServer(const std::string& dir, int clients) {
    return StartBenchServer(
        g_server, {"--db", "sqlite:" + dir + "/soak.db", "--port", "0", "--data-dir", dir, "--set",
                   std::string("server.admin.key=") + kAdminKey, "--set",
                   "signin.local.key=bench-identity-key-0123456789abcdef01", "--set",
                   "server.ratelimit.auth.burst=1000000000", "--set", "server.ratelimit.auth.perminute=1000000000",
                   "--set", "server.ratelimit.gamelog.burst=1000000000", "--set",
                   "server.ratelimit.gamelog.perminute=1000000000", "--set", "server.guest.hash.iterations=1", "--set",
                   "server.threads=" + std::to_string(clients + 8)});
}

// A missing file counts as 0 bytes, so a log that SQLite hasn't created or has removed doesn't
// stop the sampling.
long long FileBytes(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

// Reads the VmRSS line of the process's status file under Linux's /proc. atoll starts after the
// six characters of the label, skips the blanks and stops at the unit: "VmRSS:   20480 kB" gives
// 20480. The result is 0 if the file or the line isn't there.
long long RssKb(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    int clients = 32;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (a == "--clients" && i + 1 < argc) {
            clients = std::atoi(argv[++i]);
        } else if (a == "--server" && i + 1 < argc) {
            g_server = argv[++i];
        } else {
            std::fprintf(stderr, "usage: server_soak_bench [--seconds N] [--clients N] [--server PATH]\n");
            return 2;
        }
    }
    std::string dir = (std::filesystem::temp_directory_path() / "mewlark-soak-XXXXXX").string();
    if (!mkdtemp(dir.data())) return 1;
    BenchServer s = StartServer(dir, clients);
    if (s.pid <= 0) {
        std::fprintf(stderr, "bench: mewlark-server did not start\n");
        return 1;
    }
    std::string db = dir + "/soak.db";
    {
        // The ranking has to exist before the clients send scores to it. The block closes the
        // admin connection before the load begins.
        httplib::Client admin("127.0.0.1", s.port);
        admin.Post("/v1/admin/ranking/create", httplib::Headers{{"X-Admin-Key", kAdminKey}},
                   R"({"uuid":"soak-distance","table":"distance","column":"distance"})", "application/json");
    }
    std::printf("mewlark-server (SQLite) on port %d, %d clients, %.0f s\n", s.port, clients, seconds);
    std::printf("%8s %12s %12s %10s %12s\n", "t (s)", "WAL bytes", "db bytes", "RSS KiB", "calls");
    std::fflush(stdout);

    std::atomic<bool> stop{false};
    std::atomic<long> calls{0}, failed{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            httplib::Client cl("127.0.0.1", s.port);
            cl.set_keep_alive(true);
            cl.set_tcp_nodelay(true);
            cl.set_read_timeout(30, 0);
            auto post = [&](const std::string& op, const std::string& body, const std::string& token, Json* out) {
                httplib::Headers h;
                if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
                auto r = cl.Post(("/v1/" + op).c_str(), h, body, "application/json");
                bool ok = r && r->status == 200;
                ++(ok ? calls : failed);
                if (ok && out) *out = Json::parse(r->body, nullptr, false);
                return ok;
            };
            std::string token, row, rankRow;
            for (long i = 0; !stop; ++i) {
                // True at i = 0 as well, so each client starts with a sign-up and its two row
                // inserts before the first mixed call. At i = 20000 it moves on to a fresh player,
                // and the later calls use the new token and rows.
                if (i % 20000 == 0) {  // a new player now and then
                    Json r;
                    if (!post("auth/guest/signup", "{}", "", &r)) continue;
                    token = r.value("accessToken", "");
                    Json ins;
                    post("table/insert", R"({"table":"userdata","param":{"FishCount":0}})", token, &ins);
                    row = ins.value("inDate", "");
                    post("table/insert", R"({"table":"distance","param":{"distance":0}})", token, &ins);
                    rankRow = ins.value("inDate", "");
                }
                Json param = Json::object();
                // i = 12 sends Col0 = 12 up to Col9 = 21, so successive updates write different
                // values.
                for (int k = 0; k < 10; ++k) param["Col" + std::to_string(k)] = i + k;
                // Six rounds make one cycle: two row updates, then one each of row read, score,
                // rank page and game log, so a third of the mix is updates.
                switch (i % 6) {
                    case 0:
                    case 1:
                        post("table/update", Json{{"table", "userdata"}, {"inDate", row}, {"param", param}}.dump(), token,
                             nullptr);
                        break;
                    case 2:
                        post("table/mine", R"({"table":"userdata","limit":10})", token, nullptr);
                        break;
                    case 3:
                        // The factor makes scores jump about within 0 to 99999 instead of rising
                        // steadily: client 2 sends 23759 at i = 3 and 71273 at i = 9.
                        post("rank/update",
                             Json{{"uuid", "soak-distance"}, {"table", "distance"}, {"inDate", rankRow},
                                  {"param", {{"distance", (i * 7919 + c) % 100000}}}}
                                 .dump(),
                             token, nullptr);
                        break;
                    case 4:
                        post("rank/list", R"({"uuid":"soak-distance","limit":10,"offset":0})", token, nullptr);
                        break;
                    case 5:
                        post("gamelog/insert",
                             Json{{"logType", "GameOver"}, {"param", {{"distance", i}, {"pad", std::string(512, 'x')}}}}.dump(),
                             token, nullptr);
                        break;
                }
            }
        });

    struct Sample {
        double t;
        long long wal, dbBytes, rss;
        long calls;
    };
    std::vector<Sample> samples;
    auto start = Clock::now();
    auto sample = [&] {
        Sample x{std::chrono::duration<double>(Clock::now() - start).count(), FileBytes(db + "-wal"), FileBytes(db),
                 RssKb(s.pid), calls.load()};
        samples.push_back(x);
        std::printf("%8.0f %12lld %12lld %10lld %12ld\n", x.t, x.wal, x.dbBytes, x.rss, x.calls);
        std::fflush(stdout);
    };
    // The first sample waits two seconds, so that the start line shows a server already under
    // load.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    sample();
    long long maxWal = 0, maxRss = 0;
    for (int k = 1; k <= 10; ++k) {
        // Each mark counts from start, so late samples don't push later ones back: with 60
        // seconds, k = 3 falls at 18 s. In a run of 10 seconds the marks at 1 s and 2 s have
        // already passed, and those samples follow at once.
        auto until = start + std::chrono::milliseconds(static_cast<long>(seconds * 1000 * k / 10));
        while (Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            // Polling every half second catches peaks that rise and fall between the printed
            // samples.
            maxWal = std::max(maxWal, FileBytes(db + "-wal"));
            maxRss = std::max(maxRss, RssKb(s.pid));
        }
        sample();
    }
    // Clients look at stop between rounds, so the joins wait for the calls in progress. The server
    // is stopped after that, or those calls could be counted as failures.
    stop = true;
    for (auto& t : threads) t.join();
    const Sample& a = samples.front();
    // Eleven samples are held, the first one plus ten marks, so index 5 is the mark at half the
    // run.
    const Sample& m = samples[samples.size() / 2];
    const Sample& e = samples.back();
    std::printf("start  %6.0f s: WAL %lld bytes, RSS %lld KiB\n", a.t, a.wal, a.rss);
    std::printf("middle %6.0f s: WAL %lld bytes, RSS %lld KiB\n", m.t, m.wal, m.rss);
    std::printf("end    %6.0f s: WAL %lld bytes, RSS %lld KiB\n", e.t, e.wal, e.rss);
    // calls and t come from the same sample, so the rate fits together, while failed is read after
    // the joins and includes the last calls.
    std::printf("largest WAL seen %lld bytes, largest RSS %lld KiB; %ld calls (%.0f/s), %ld failed\n", maxWal, maxRss,
                e.calls, static_cast<double>(e.calls) / e.t, failed.load());
    StopBenchServer(s);
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing after the results are printed.
    std::filesystem::remove_all(dir, ec);
    return 0;
}
