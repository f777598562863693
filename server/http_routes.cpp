/*
 * Turns a parsed HTTP request into an answer without touching a socket. It settles the client's
 * address first, then tries the health and metrics paths for GET and the service calls for POST;
 * whatever matches none of them gets a 404. The answer also carries the address and a short call
 * name, which the connection code uses for its log and metrics.
 */
#include "server/http_routes.h"

#include <algorithm>

#include "platform/base/strings.h"

namespace server {

std::string ClientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies) {
    // The header counts only when the direct peer is in the trusted list; otherwise a client could
    // choose its own address.
    if (forwardedFor.empty() || std::find(trustedProxies.begin(), trustedProxies.end(), peer) == trustedProxies.end())
        return peer;
    size_t comma = forwardedFor.rfind(',');
    // With "a, b" this takes "b"; without a comma it takes the whole header.
    std::string last = platform::Trim(std::string(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1)));
    // An address holds hex digits, '.', ':' and nothing else; anything else
    // was not written by a proxy.
    bool sane = !last.empty() && last.size() <= 45 && std::all_of(last.begin(), last.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':';
    });
    return sane ? last : peer;
}

std::string ErrorBody(std::string_view code, std::string_view message) {
    return Json{{"errorCode", code}, {"message", message}}.dump();
}

HttpRoutes::HttpRoutes(Service& service, Metrics& metrics, std::vector<std::string> trustedProxies,
                       std::function<Metrics::Gauges()> gauges)
    : service_(service), metrics_(metrics), trustedProxies_(std::move(trustedProxies)), gauges_(std::move(gauges)) {}

namespace {
bool IsCallName(std::string_view s) {
    // [a-z]+ in 1 to 4 parts separated by '/'
    if (s.empty() || s.size() > 64) return false;
    int parts = 1;
    // Starting as if after a slash rejects a leading one. The same test rejects "a//b", and the
    // final one a trailing slash. "table/update" passes with two parts.
    char prev = '/';
    for (char c : s) {
        if (c == '/') {
            if (prev == '/') return false;
            if (++parts > 4) return false;
        } else if (c < 'a' || c > 'z') {
            return false;
        }
        prev = c;
    }
    return prev != '/';
}
}  // namespace

HttpAnswer HttpRoutes::Answer(const HttpRequestView& req) {
    HttpAnswer a;
    a.address = ClientAddress(req.peer, req.forwardedFor, trustedProxies_);
    // Without a '?' find() gives npos, and the whole target is the path.
    std::string_view path = req.target.substr(0, req.target.find('?'));
    if (req.method == "GET") {
        if (path == "/healthz/live") {
            a.call = "healthz";
            a.contentType = "text/plain";
            a.body = "ok";
            return a;
        }
        if (path == "/healthz" || path == "/healthz/ready") {
            a.call = "healthz";
            a.contentType = "text/plain";
            if (service_.Ready()) {
                a.body = "ok";
            } else {
                a.status = 503;
                a.retryAfterSeconds = 5;
                a.body = "database unavailable";
            }
            return a;
        }
        if (path == "/metrics") {
            a.call = "metrics";
            a.contentType = "text/plain; version=0.0.4";
            // Without a gauge callback the default gauges are shown.
            a.body = metrics_.Render(gauges_ ? gauges_() : Metrics::Gauges{});
            return a;
        }
    }
    if (req.method == "POST" && path.substr(0, 4) == "/v1/" && IsCallName(path.substr(4))) {
        std::string_view op = path.substr(4);
        CallContext ctx;
        // With another scheme, or none, the token stays empty and the service decides what the
        // call may do.
        if (req.authorization.substr(0, 7) == "Bearer ") ctx.bearer = std::string(req.authorization.substr(7));
        ctx.adminKey = std::string(req.adminKey);
        ctx.address = a.address;
        Reply reply = service_.Handle(op, req.body, ctx);
        // Names the service does not know share one metrics name, so made-up calls cannot add
        // endless new series.
        a.call = service_.KnowsCall(op) ? std::string(op) : "other";
        a.status = reply.status;
        a.retryAfterSeconds = reply.retryAfterSeconds;
        // Invalid UTF-8 in the reply is replaced; by default dump() would throw on it.
        if (reply.status != 204) a.body = reply.body.dump(-1, ' ', false, Json::error_handler_t::replace);
        return a;
    }
    a.call = "other";
    a.status = 404;
    a.body = ErrorBody("NotFoundException", "no such address");
    return a;
}

}  // namespace server
