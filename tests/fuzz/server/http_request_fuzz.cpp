// The HTTP request handling of mewlark-server on any bytes: the request
// parser (with the service's size limits) and, for every request it
// accepts, the routes and the service over a real SQLite database. Nothing
// may crash, and every answer to a call must be a JSON object, with an
// errorCode when it is a failure.
#include <boost/asio/buffer.hpp>
#include <boost/beast/http.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "server/http_routes.h"
#include "server/service.h"
#include "server/sqlite_storage.h"

namespace http = boost::beast::http;

namespace {

struct World {
    std::unique_ptr<server::Service> service;
    server::Metrics metrics;
    std::unique_ptr<server::HttpRoutes> routes;

    World() {
        std::string dir = (std::filesystem::temp_directory_path() / "mewlark-fuzz-http-XXXXXX").string();
        if (!mkdtemp(dir.data())) std::abort();
        server::SqliteOptions o;
        o.path = dir + "/fuzz.db";
        o.readConnections = 2;
        server::ServiceConfig c;
        c.adminKey = "fuzz-admin-key-0123456789abcdef012345";
        c.guestHashIterations = 1;
        service = server::Service::Create(server::OpenSqliteStorage(o), c);
        if (!service) std::abort();
        routes = std::make_unique<server::HttpRoutes>(*service, metrics, std::vector<std::string>{"127.0.0.1"},
                                                      [] { return server::Metrics::Gauges{}; });
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    http::request_parser<http::string_body> parser;
    parser.header_limit(16 * 1024);
    parser.body_limit(world.service->MaxRequestBytes());
    parser.eager(true);
    boost::beast::error_code ec;
    size_t used = 0;
    while (used < size && !parser.is_done()) {
        size_t n = parser.put(boost::asio::buffer(data + used, size - used), ec);
        if (ec == http::error::need_more) break;
        if (ec) return 0;  // refused as the front refuses it (400, 413, 431)
        if (n == 0) break;
        used += n;
    }
    if (!parser.is_done()) return 0;
    const auto& req = parser.get();
    server::HttpRequestView view;
    view.method = req.method_string();
    view.target = req.target();
    view.authorization = req[http::field::authorization];
    view.adminKey = req["X-Admin-Key"];
    view.forwardedFor = req["X-Forwarded-For"];
    view.body = req.body();
    view.peer = "127.0.0.1";
    server::HttpAnswer a = world.routes->Answer(view);
    if (a.status < 200 || a.status > 599) __builtin_trap();
    if (a.contentType == "application/json" && a.status != 204) {
        platform::Json body = platform::Json::parse(a.body, nullptr, false);
        if (!body.is_object()) __builtin_trap();
        if (a.status >= 400 && !body.contains("errorCode")) __builtin_trap();
    }
    if ((a.status == 429 || a.status == 503) && a.call != "healthz" && a.retryAfterSeconds <= 0) __builtin_trap();
    return 0;
}
