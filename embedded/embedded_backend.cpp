/*
 * Runs the backend service inside the game process behind the same transport interface a remote
 * one would use. Open builds storage, then the service on top of it, then seeds content; Call
 * hands each request straight to that service and copies the reply back. Call uses the service
 * without a check or a lock, so Open must have returned true first.
 */
#include "embedded/embedded_backend.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/base/config.h"
#include "platform/base/log.h"
#include "server/service.h"
#include "server/sqlite_storage.h"

namespace platform {
namespace {

class EmbeddedTransport : public BackendTransport {
public:
    explicit EmbeddedTransport(std::string dbPath) : dbPath_(std::move(dbPath)) {}

    bool Open(std::string& error) override {
        std::lock_guard<std::mutex> lock(mu_);
        // A repeated Open succeeds without seeding again; after a failure service_ is still null,
        // so the next Open tries afresh.
        if (service_) return true;
        server::SqliteOptions o;
        o.path = dbPath_.empty() ? Config::Get("backend.embedded.db", DataDir() + "/backend.db") : dbPath_;
        o.readConnections = 2;
        auto storage = server::OpenSqliteStorage(o);
        if (!storage) {
            error = "cannot open the embedded backend database";
            return false;
        }
        service_ = server::Service::Create(std::move(storage), server::ServiceConfig::FromSettings());
        if (!service_) {
            error = "cannot start the embedded backend service";
            return false;
        }
        service_->SeedCharts(Config::Get("server.charts.dir", ResourceDir() + "/charts"));
        service_->SeedRankings(server::SeedRankingsFromSettings());
        if (std::string posts = Config::Get("server.notices.file"); !posts.empty()) service_->SeedPosts(posts);
        delay_ = std::chrono::milliseconds(Config::GetInt("backend.embedded.delay.ms", 0));
        return true;
    }

    TransportReply Call(const std::string& op, const std::string& body, const std::string& bearer) override {
        if (delay_.count() > 0) std::this_thread::sleep_for(delay_);  // a slow backend, for tests
        TransportReply r;
        server::CallContext ctx;
        ctx.bearer = bearer;
        server::Reply reply = service_->Handle(op, body, ctx);
        // Set whatever the service answers, since no network lies between: a refused request shows
        // only in status.
        r.delivered = true;
        r.status = reply.status;
        r.body = std::move(reply.body);
        return r;
    }

private:
    std::string dbPath_;
    std::mutex mu_;
    std::unique_ptr<server::Service> service_;
    std::chrono::milliseconds delay_{0};
};

}  // namespace

// An empty dbPath is passed on and resolved in Open, while an empty storePath is replaced here, at
// construction.
EmbeddedBackend::EmbeddedBackend(std::string dbPath, std::string storePath)
    : ServiceBackend(std::make_unique<EmbeddedTransport>(std::move(dbPath)),
                     storePath.empty() ? DataDir() + "/backend_store_embedded.json" : std::move(storePath)) {}

}  // namespace platform
