#include "server/http_front.h"

#include <httplib.h>
#include <sys/socket.h>

#include "platform/base/log.h"
#include "platform/base/strings.h"

namespace server {

HttpFront::HttpFront(Service& service, HttpFrontOptions options)
    : service_(service), options_(std::move(options)), server_(std::make_unique<httplib::Server>()) {
    int threads = std::max(4, options_.threads);
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server_->set_payload_max_length(service_.MaxRequestBytes());
    server_->set_keep_alive_max_count(100000);
    server_->set_keep_alive_timeout(10);
    server_->set_read_timeout(10, 0);
    server_->set_write_timeout(10, 0);
    server_->set_tcp_nodelay(true);
    server_->set_socket_options([this](socket_t sock) {
        httplib::default_socket_options(sock);
        listenSocket_ = sock;
    });

    server_->Get("/healthz", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });

    server_->Post(R"(/v1/([a-z]+(?:/[a-z]+){0,3}))", [this](const httplib::Request& req, httplib::Response& res) {
        CallContext ctx;
        std::string auth = req.get_header_value("Authorization");
        if (platform::StartsWith(auth, "Bearer ")) ctx.bearer = auth.substr(7);
        ctx.adminKey = req.get_header_value("X-Admin-Key");
        ctx.address = req.remote_addr;
        if (options_.trustForwardedFor && req.has_header("X-Forwarded-For")) {
            std::string fwd = req.get_header_value("X-Forwarded-For");
            ctx.address = platform::Trim(fwd.substr(0, fwd.find(',')));
        }
        Reply reply = service_.Handle(req.matches[1].str(), req.body, ctx);
        res.status = reply.status;
        if (reply.status != 204) res.set_content(reply.body.dump(), "application/json");
    });

    server_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        const char* code = res.status == 413 ? "PayloadTooLarge"
                           : res.status == 404 ? "NotFoundException"
                                               : "BadRequest";
        const char* message = res.status == 413 ? "request body is too large"
                              : res.status == 404 ? "no such address"
                                                  : "request refused";
        platform::Json body{{"errorCode", code}, {"message", message}};
        res.set_content(body.dump(), "application/json");
    });
    server_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(R"({"errorCode":"ServerErrorException","message":"internal error"})", "application/json");
    });
}

HttpFront::~HttpFront() { Stop(); }

int HttpFront::Bind() {
    int port = options_.port == 0 ? server_->bind_to_any_port(options_.host)
                                  : (server_->bind_to_port(options_.host, options_.port) ? options_.port : -1);
    // The library listens with a backlog of 5, which drops connections when
    // many players connect at once; listening again raises it.
    if (port > 0 && listenSocket_ >= 0) ::listen(listenSocket_, 1024);
    return port;
}

bool HttpFront::Run() { return server_->listen_after_bind(); }

void HttpFront::Stop() {
    if (server_ && server_->is_running()) server_->stop();
}

}  // namespace server
