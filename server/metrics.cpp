/*
 * Collects request counts and latencies per call and writes them out, with connection and queue
 * figures, as Prometheus text. Record files an answered request under its call name; Render walks
 * the same map and prints the totals since start. Both hold mu_, so a scrape sees a request's
 * status count, buckets and sum together. The connection figures are atomics loaded one by one and
 * may be slightly apart from the rest.
 */
#include "server/metrics.h"

#include <cstdio>

namespace server {

void Metrics::Record(std::string_view call, int status, double seconds) {
    std::lock_guard<std::mutex> lock(mu_);
    // calls_ compares with std::less<>, so a string_view is looked up without building a string;
    // one is made just for the first request of a call.
    auto it = calls_.find(call);
    if (it == calls_.end()) it = calls_.emplace(std::string(call), CallStats{}).first;
    CallStats& s = it->second;
    ++s.byStatus[status];
    ++s.count;
    s.sum += seconds;
    // Buckets are cumulative, as the format wants: 0.03 s raises the six from 0.05 to 2.5, while 3
    // s raises none and is seen in count, which Render prints as +Inf.
    for (size_t i = 0; i < kBuckets.size(); ++i)
        if (seconds <= kBuckets[i]) ++s.buckets[i];
    if (status == 503) ++storageErrors_;
}

std::string Metrics::Render(const Gauges& g) const {
    std::string out;
    char line[256];
    // Formats one line through the 256-byte buffer. snprintf cuts longer output, newline included,
    // so call names must stay short; the fixed HELP and TYPE texts go straight to out.
    auto add = [&](const char* fmt, auto... args) {
        std::snprintf(line, sizeof line, fmt, args...);
        out += line;
    };
    std::lock_guard<std::mutex> lock(mu_);
    out += "# HELP mewlark_requests_total Answered requests by call and status.\n";
    out += "# TYPE mewlark_requests_total counter\n";
    for (auto& [call, s] : calls_)
        for (auto& [status, n] : s.byStatus)
            add("mewlark_requests_total{call=\"%s\",status=\"%d\"} %lld\n", call.c_str(), status,
                static_cast<long long>(n));
    out += "# HELP mewlark_request_seconds Time from a whole request read to its answer written.\n";
    out += "# TYPE mewlark_request_seconds histogram\n";
    for (auto& [call, s] : calls_) {
        for (size_t i = 0; i < kBuckets.size(); ++i)
            add("mewlark_request_seconds_bucket{call=\"%s\",le=\"%g\"} %lld\n", call.c_str(), kBuckets[i],
                static_cast<long long>(s.buckets[i]));
        add("mewlark_request_seconds_bucket{call=\"%s\",le=\"+Inf\"} %lld\n", call.c_str(),
            static_cast<long long>(s.count));
        add("mewlark_request_seconds_sum{call=\"%s\"} %.6f\n", call.c_str(), s.sum);
        add("mewlark_request_seconds_count{call=\"%s\"} %lld\n", call.c_str(), static_cast<long long>(s.count));
    }
    out += "# HELP mewlark_storage_errors_total Calls answered 503 because the storage failed.\n";
    out += "# TYPE mewlark_storage_errors_total counter\n";
    add("mewlark_storage_errors_total %lld\n", static_cast<long long>(storageErrors_));
    out += "# TYPE mewlark_connections_open gauge\n";
    add("mewlark_connections_open %lld\n", static_cast<long long>(connectionsOpen.load()));
    out += "# TYPE mewlark_connections_accepted_total counter\n";
    add("mewlark_connections_accepted_total %lld\n", static_cast<long long>(connectionsAccepted.load()));
    out += "# HELP mewlark_connections_refused_total Connections closed at once: too many from one address or in all.\n";
    out += "# TYPE mewlark_connections_refused_total counter\n";
    add("mewlark_connections_refused_total %lld\n", static_cast<long long>(connectionsRefused.load()));
    out += "# TYPE mewlark_requests_timed_out_total counter\n";
    add("mewlark_requests_timed_out_total %lld\n", static_cast<long long>(requestsTimedOut.load()));
    out += "# TYPE mewlark_requests_refused_busy_total counter\n";
    add("mewlark_requests_refused_busy_total %lld\n", static_cast<long long>(requestsRefusedBusy.load()));
    out += "# HELP mewlark_queue_depth Requests read and waiting for a worker.\n";
    out += "# TYPE mewlark_queue_depth gauge\n";
    add("mewlark_queue_depth %lld\n", static_cast<long long>(g.queued));
    out += "# TYPE mewlark_workers_busy gauge\n";
    add("mewlark_workers_busy %lld\n", static_cast<long long>(g.running));
    // Zero is a real size and is printed; a negative value leaves the metric out, so an engine
    // without a WAL does not seem to have an empty one.
    if (g.walBytes >= 0) {
        out += "# HELP mewlark_sqlite_wal_bytes Size of the SQLite write-ahead log.\n";
        out += "# TYPE mewlark_sqlite_wal_bytes gauge\n";
        add("mewlark_sqlite_wal_bytes %lld\n", static_cast<long long>(g.walBytes));
    }
    return out;
}

}  // namespace server
