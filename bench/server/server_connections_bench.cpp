// Connection-pressure benchmark of mewlark-server: what a normal player's
// calls cost while the server holds many connections that do nothing useful.
//   1. baseline: one kept-alive client alone (user/info and a row update, in turn)
//   2. load: the same client while the server also holds
//        --idle N   kept-alive connections that sent one call and stay silent
//        --slow N   clients that send their request one byte a second
//      (the slow ones are reopened when the server ends them at its request
//      deadline, so N of them are always trickling)
// and prints the client's p50/p99/max latency for both, how many idle
// connections the server still holds at the end, and how many slow clients
// it cut off. Connections come from many loopback addresses (127.0.x.y), so
// the server's per-address cap stays at its default.
//
//   server_connections_bench [--seconds N] [--idle N] [--slow N] [--server PATH]
#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
const char* kIdpKey = "bench-identity-key-0123456789abcdef01";

BenchServer StartServer(const std::string& dir) {
    // Idle connections are kept for the whole measurement.
    return StartBenchServer(g_server, {"--db", "sqlite:" + dir + "/bench.db", "--port", "0", "--data-dir", dir,
                                       "--set", std::string("server.admin.key=") + kAdminKey, "--set",
                                       std::string("signin.local.key=") + kIdpKey, "--set",
                                       "server.limits.idle.seconds=3600"});
}

// A blocking socket from 127.0.<a>.<b> to the server.
int Connect(int port, int index) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl((127u << 24) | (1u << 16) | static_cast<unsigned>(10 + index / 200));
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        return -1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Sends one kept-alive call and reads its whole answer.
bool OneCall(int fd) {
    const char* req = "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: keep-alive\r\n\r\n";
    if (send(fd, req, std::strlen(req), MSG_NOSIGNAL) < 0) return false;
    std::string got;
    char buf[1024];
    while (got.find("\r\n\r\n") == std::string::npos || got.size() < got.find("\r\n\r\n") + 6) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return false;
        got.append(buf, static_cast<size_t>(n));
    }
    return got.rfind("HTTP/1.1 200", 0) == 0;
}

bool StillOpen(int fd) {
    char c;
    ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

struct Latency {
    double p50 = 0, p99 = 0, max = 0;
    long calls = 0, failed = 0;
};

// A normal player on a kept-alive connection: user/info and a row update in
// turn, as fast as answers come, for `seconds`.
Latency Player(int port, double seconds) {
    httplib::Client c("127.0.0.1", port);
    c.set_keep_alive(true);
    c.set_tcp_nodelay(true);
    c.set_read_timeout(30, 0);
    Latency l;
    auto signup = c.Post("/v1/auth/guest/signup", "{}", "application/json");
    if (!signup || signup->status != 200) {
        std::fprintf(stderr, "bench: sign-up failed\n");
        l.failed = 1;
        return l;
    }
    std::string token = Json::parse(signup->body).value("accessToken", "");
    httplib::Headers h{{"Authorization", "Bearer " + token}};
    auto ins = c.Post("/v1/table/insert", h, R"({"table":"userdata","param":{"FishCount":0}})", "application/json");
    std::string row = ins && ins->status == 200 ? Json::parse(ins->body).value("inDate", "") : "";
    std::vector<double> ms;
    auto end = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    for (long i = 0; Clock::now() < end; ++i) {
        auto t0 = Clock::now();
        httplib::Result r = i % 2 ? c.Post("/v1/user/info", h, "{}", "application/json")
                                  : c.Post("/v1/table/update", h,
                                           Json{{"table", "userdata"}, {"inDate", row}, {"param", {{"FishCount", i}}}}.dump(),
                                           "application/json");
        double took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (r && r->status == 200)
            ms.push_back(took);
        else
            ++l.failed;
    }
    std::sort(ms.begin(), ms.end());
    l.calls = static_cast<long>(ms.size());
    if (!ms.empty()) {
        l.p50 = ms[ms.size() / 2];
        l.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        l.max = ms.back();
    }
    return l;
}

void Print(const char* what, const Latency& l) {
    std::printf("%-34s p50 %7.2f ms   p99 %7.2f ms   max %8.2f ms   (%ld calls, %ld failed)\n", what, l.p50, l.p99,
                l.max, l.calls, l.failed);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 20;
    int idle = 10000, slow = 1000;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (a == "--idle" && i + 1 < argc) {
            idle = std::atoi(argv[++i]);
        } else if (a == "--slow" && i + 1 < argc) {
            slow = std::atoi(argv[++i]);
        } else if (a == "--server" && i + 1 < argc) {
            g_server = argv[++i];
        } else {
            std::fprintf(stderr, "usage: server_connections_bench [--seconds N] [--idle N] [--slow N] [--server PATH]\n");
            return 2;
        }
    }
    signal(SIGPIPE, SIG_IGN);
    rlimit rl{};
    getrlimit(RLIMIT_NOFILE, &rl);
    rl.rlim_cur = rl.rlim_max;
    setrlimit(RLIMIT_NOFILE, &rl);
    if (rl.rlim_cur < static_cast<rlim_t>(idle + slow + 100)) {
        std::fprintf(stderr, "bench: the descriptor limit (%ld) is below %d; lower --idle/--slow\n",
                     static_cast<long>(rl.rlim_cur), idle + slow + 100);
        return 1;
    }

    std::string dir = (std::filesystem::temp_directory_path() / "mewlark-conn-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) return 1;
    BenchServer s = StartServer(dir);
    if (s.pid <= 0) {
        std::fprintf(stderr, "bench: mewlark-server did not start\n");
        return 1;
    }
    std::printf("mewlark-server on port %d; %d idle kept-alive connections, %d one-byte-a-second clients, %.0f s\n",
                s.port, idle, slow, seconds);

    Print("alone", Player(s.port, std::min(5.0, seconds)));

    std::vector<int> idleFds;
    auto t0 = Clock::now();
    for (int i = 0; i < idle; ++i) {
        int fd = Connect(s.port, i);
        if (fd < 0 || !OneCall(fd)) {
            std::fprintf(stderr, "bench: idle connection %d failed (%s)\n", i, std::strerror(errno));
            if (fd >= 0) close(fd);
            break;
        }
        idleFds.push_back(fd);
    }
    std::printf("opened %zu idle connections in %.1f s\n", idleFds.size(),
                std::chrono::duration<double>(Clock::now() - t0).count());

    // The slow clients: each second, one more byte of a request that would
    // take minutes to arrive whole.
    std::atomic<bool> stop{false};
    std::atomic<long> cutOff{0};
    std::thread trickler([&] {
        const std::string req =
            "POST /v1/auth/guest/signup HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
            "X-Padding: " + std::string(400, 'p') + "\r\nContent-Length: 2\r\n\r\n{}";
        struct Slow {
            int fd;
            size_t sent;
        };
        std::vector<Slow> clients;
        for (int i = 0; i < slow; ++i) clients.push_back({Connect(s.port, 60 * 200 + i), 0});
        while (!stop) {
            auto tick = Clock::now();
            for (size_t i = 0; i < clients.size(); ++i) {
                Slow& c = clients[i];
                if (c.fd >= 0 && c.sent < req.size() && send(c.fd, &req[c.sent], 1, MSG_NOSIGNAL) == 1) {
                    ++c.sent;
                    continue;
                }
                // Cut off by the server (or never opened): take its place.
                if (c.fd >= 0) {
                    close(c.fd);
                    ++cutOff;
                }
                c = {Connect(s.port, 60 * 200 + static_cast<int>(i)), 0};
            }
            std::this_thread::sleep_until(tick + std::chrono::seconds(1));
        }
        for (auto& c : clients)
            if (c.fd >= 0) close(c.fd);
    });
    std::this_thread::sleep_for(std::chrono::seconds(2));  // every slow client has begun

    Print("with the idle and slow connections", Player(s.port, seconds));
    stop = true;
    trickler.join();

    long open = std::count_if(idleFds.begin(), idleFds.end(), StillOpen);
    std::printf("idle connections still open: %ld of %zu; slow clients cut off by the request deadline: %ld\n", open,
                idleFds.size(), cutOff.load());
    httplib::Client m("127.0.0.1", s.port);
    if (auto r = m.Get("/metrics")) {
        std::regex line(R"((mewlark_(connections_open|connections_refused_total|requests_timed_out_total) \d+))");
        for (std::sregex_iterator it(r->body.begin(), r->body.end(), line), e; it != e; ++it)
            std::printf("  %s\n", (*it)[1].str().c_str());
    }
    for (int fd : idleFds) close(fd);
    StopBenchServer(s);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
