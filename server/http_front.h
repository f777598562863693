#pragma once
// HTTP+JSON front of the service (cpp-httplib):
//   POST /v1/<call>   body: JSON object; "Authorization: Bearer <access token>";
//                     admin calls: "X-Admin-Key: <key>"
//   GET  /healthz     200 "ok"
// Replies are JSON with the service's status code.
#include <memory>
#include <string>

#include "server/service.h"

namespace httplib {
class Server;
}

namespace server {

struct HttpFrontOptions {
    std::string host = "127.0.0.1";
    int port = 0;                    // 0: a free port, see Bind()
    int threads = 64;                // connections served at once (keep-alive holds one)
    bool trustForwardedFor = false;  // behind a proxy: rate-limit by X-Forwarded-For
};

class HttpFront {
public:
    HttpFront(Service& service, HttpFrontOptions options);
    ~HttpFront();
    // Binds the socket; returns the port, or -1 on failure.
    int Bind();
    // Serves until Stop(); returns false if it could not run.
    bool Run();
    void Stop();

private:
    Service& service_;
    HttpFrontOptions options_;
    std::unique_ptr<httplib::Server> server_;
    int listenSocket_ = -1;
};

}  // namespace server
