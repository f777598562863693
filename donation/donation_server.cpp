/*
 * Puts a DonationService behind an HTTPS listener. The constructor registers one handler for all
 * paths, and Serve translates between httplib's types and the service's own. Start binds on the
 * caller's thread and listens on a thread of its own, while Run listens on the caller's. Requests
 * run on a pool and share one service, so its Handle can be entered by several threads at once.
 */
#include "donation/donation_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace donation {
namespace {

void Serve(DonationService& service, const httplib::Request& req, httplib::Response& res) {
    ServiceRequest r;
    r.method = req.method;
    r.path = req.path;
    for (auto& [k, v] : req.headers) r.headers.emplace(k, v);
    ServiceReply reply = service.Handle(r);
    res.status = reply.status;
    for (auto& [k, v] : reply.headers) res.set_header(k, v);
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(std::move(reply.body), reply.contentType.c_str());
}

}  // namespace

DonationServer::DonationServer(std::shared_ptr<DonationService> service, const std::string& certFile,
                               const std::string& keyFile, int threads)
    : service_(std::move(service)), server_(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())) {
    // At least one worker, so a setting of 0 or below still serves requests.
    size_t n = static_cast<size_t>(std::max(1, threads));
    server_->new_task_queue = [n] { return new httplib::ThreadPool(n); };
    // The handler holds its own shared_ptr, which keeps the service alive as long as the handler
    // exists.
    auto handler = [svc = service_](const httplib::Request& req, httplib::Response& res) { Serve(*svc, req, res); };
    server_->Get(".*", handler);  // also answers HEAD
    server_->Post(".*", handler);
    server_->set_payload_max_length(4096);
    server_->set_read_timeout(10, 0);
    server_->set_write_timeout(10, 0);
    // Short: an idle kept-alive connection holds a worker, and stopping waits for it.
    server_->set_keep_alive_timeout(1);
}

DonationServer::~DonationServer() { Stop(); }

bool DonationServer::Valid(std::string& error) const {
    if (server_->is_valid()) return true;
    error = "the certificate or its key cannot be used";
    return false;
}

int DonationServer::Start(const std::string& host, int port) {
    if (!server_->is_valid()) return -1;
    // Port 0 lets the system pick a free port and port_ takes its number; a fixed port gives
    // itself, or -1 when binding fails.
    port_ = port == 0 ? server_->bind_to_any_port(host.c_str()) : (server_->bind_to_port(host.c_str(), port) ? port : -1);
    if (port_ < 0) return -1;
    // Set when listening returns, so that the wait below also finishes if the loop ends early.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([this, ended] {
        server_->listen_after_bind();
        *ended = true;
    });
    // Stop() before the loop runs would not reach it: wait until it does.
    while (!server_->is_running() && !*ended) std::this_thread::sleep_for(std::chrono::microseconds(200));
    return *ended ? -1 : port_;
}

bool DonationServer::Run(const std::string& host, int port) {
    if (!server_->is_valid()) return false;
    port_ = port;
    return server_->listen(host.c_str(), port);
}

void DonationServer::Stop() {
    if (server_) server_->stop();
    // The thread must be joined before it is destroyed, or std::terminate is called. The joinable
    // test allows repeated calls, as from the destructor, and a server that was never started.
    if (thread_.joinable()) thread_.join();
}

}  // namespace donation
