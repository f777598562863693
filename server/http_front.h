#pragma once
// HTTP+JSON front of the service (Boost.Beast on Asio). A few I/O threads
// serve every connection without blocking; a connection holds no thread while
// it is idle or while a slow client trickles its request in. A whole request
// must arrive within requestSeconds of its first byte, a kept-alive
// connection may stay idle for idleSeconds, and each address may hold at
// most connectionsPerAddress connections. Whole requests go to a bounded
// pool of workers that run the service (and wait on the database); when its
// queue is full the call is answered 503 with Retry-After at once.
// Routes: server/http_routes.h.
#include <memory>
#include <string>
#include <vector>

#include "server/metrics.h"
#include "server/service.h"

namespace server {

struct HttpFrontOptions {
    std::string host = "127.0.0.1";
    int port = 0;                       // 0: a free port, see Bind()
    int ioThreads = 2;                  // threads that read and write sockets
    int workers = 32;                   // threads that run calls (database work)
    int queue = 4096;                   // whole requests waiting for a worker
    int requestSeconds = 10;            // whole-request deadline, from its first byte
    int idleSeconds = 60;               // a kept-alive connection with no request
    int writeSeconds = 10;              // writing one answer
    int connectionsPerAddress = 256;    // open connections per client address
    int connections = 50000;            // open connections in all
    std::vector<std::string> trustedProxies;  // peers whose X-Forwarded-For is used
    std::string accessLog;              // JSON-lines access log: a path, "-" for stdout, "" for none
};

class HttpFront {
public:
    HttpFront(Service& service, HttpFrontOptions options);
    ~HttpFront();
    // Binds the socket; returns the port, or -1 on failure.
    int Bind();
    // Serves until Stop(); returns false if it could not run.
    bool Run();
    // Safe from any thread.
    void Stop();
    Metrics& metrics();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
