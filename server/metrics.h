#pragma once
// Counters the HTTP front keeps for GET /metrics (Prometheus text format):
// requests by call and status, a latency histogram per call, storage errors
// (503 answers), connections, queued work and, on SQLite, the WAL size.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace server {

class Metrics {
public:
    // Bucket upper bounds of the latency histogram, seconds.
    static constexpr std::array<double, 11> kBuckets{0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                     0.1,   0.25,   0.5,   1.0,  2.5};

    // One answered request; `call` is the API call ("table/update"), or a
    // fixed name for other paths ("healthz", "metrics", "other").
    void Record(std::string_view call, int status, double seconds);

    std::atomic<int64_t> connectionsOpen{0};
    std::atomic<int64_t> connectionsAccepted{0};
    std::atomic<int64_t> connectionsRefused{0};   // over the per-address or total cap
    std::atomic<int64_t> requestsTimedOut{0};     // whole-request deadline passed
    std::atomic<int64_t> requestsRefusedBusy{0};  // work queue full

    struct Gauges {
        int64_t queued = 0;
        int64_t running = 0;
        int64_t walBytes = -1;  // -1: the engine has no WAL file
    };
    std::string Render(const Gauges& gauges) const;

private:
    struct CallStats {
        std::map<int, int64_t> byStatus;
        std::array<int64_t, kBuckets.size()> buckets{};
        int64_t count = 0;
        double sum = 0;
    };
    mutable std::mutex mu_;
    std::map<std::string, CallStats, std::less<>> calls_;
    int64_t storageErrors_ = 0;
};

}  // namespace server
