#pragma once
// What the HTTP front answers, apart from the connection handling: the
// routes, the client address behind trusted proxies, and the JSON replies.
//   POST /v1/<call>      body: JSON object; "Authorization: Bearer <access token>";
//                        admin calls: "X-Admin-Key: <key>"
//   GET  /healthz/live   200 while the process answers
//   GET  /healthz/ready  200 when the database answers, else 503 (also GET /healthz)
//   GET  /metrics        Prometheus text
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server/metrics.h"
#include "server/service.h"

namespace server {

struct HttpRequestView {
    std::string_view method;  // "GET", "POST", ...
    std::string_view target;  // "/v1/table/update"
    std::string_view authorization;
    std::string_view adminKey;
    std::string_view forwardedFor;
    std::string_view body;
    std::string peer;  // the socket's remote address
};

struct HttpAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    int retryAfterSeconds = 0;
    std::string call;     // the metrics name of what was asked
    std::string address;  // the client address used for limits and logs
};

// The client's address: the socket's, or, when the socket's is one of the
// trusted proxies, the last entry of X-Forwarded-For (the one the proxy
// appended; earlier entries are written by the client and prove nothing).
std::string ClientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies);

// An error body in the service's form.
std::string ErrorBody(std::string_view code, std::string_view message);

class HttpRoutes {
public:
    HttpRoutes(Service& service, Metrics& metrics, std::vector<std::string> trustedProxies,
               std::function<Metrics::Gauges()> gauges);
    // Answers one whole request (run on a worker; may call the database).
    HttpAnswer Answer(const HttpRequestView& request);

private:
    Service& service_;
    Metrics& metrics_;
    std::vector<std::string> trustedProxies_;
    std::function<Metrics::Gauges()> gauges_;
};

}  // namespace server
