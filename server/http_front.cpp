/*
 * Accepts TCP connections, reads HTTP requests from them and writes the answers, while worker
 * threads run the calls themselves. Each connection loops on its own strand: wait for bytes, read
 * header and body, hand the request to the pool, write the answer, wait again. A worker touches
 * the socket only by posting back to that strand. Pending handlers hold the connection by shared
 * pointer, so it dies, and gives its slot back, once none is left. Bind() has to succeed before
 * Run(), which serves until Stop().
 */
#include "server/http_front.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "platform/base/log.h"
#include "platform/crypto/crypto.h"
#include "server/http_routes.h"
#include "server/work_pool.h"

namespace server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// JSON lines, one per answered request.
class AccessLog {
public:
    // An empty name succeeds with logging off. Standard output is borrowed, so owned_ stays false
    // and the destructor leaves it open; a file opened here is appended to and closed at the end.
    bool Open(const std::string& where) {
        if (where.empty()) return true;
        if (where == "-") {
            file_ = stdout;
            return true;
        }
        file_ = std::fopen(where.c_str(), "a");
        owned_ = file_ != nullptr;
        return file_ != nullptr;
    }
    ~AccessLog() {
        if (owned_) std::fclose(file_);
    }
    bool enabled() const { return file_ != nullptr; }
    // Needs an open file: callers check enabled() first.
    void Write(const std::string& line) {
        // Workers log at the same time; the lock keeps a line and its line break together.
        std::lock_guard<std::mutex> lock(mu_);
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fputc('\n', file_);
        std::fflush(file_);
    }

private:
    std::mutex mu_;
    FILE* file_ = nullptr;
    bool owned_ = false;
};

std::string UtcNow() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The part below a second, which the whole-second calendar time drops: 1234567 ms since the
    // epoch leaves 567.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

}  // namespace

struct HttpFront::Impl {
    // Members are built in the order of their declaration, so routes exists before the pool its
    // gauge callback reads. That holds because the callback runs only when metrics are asked for,
    // after construction.
    Impl(Service& s, HttpFrontOptions opts)
        : service(s),
          o(std::move(opts)),
          acceptor(ioc),
          routes(s, metrics, o.trustedProxies,
                 [this] {
                     Metrics::Gauges g;
                     g.queued = static_cast<int64_t>(pool.Queued());
                     g.running = static_cast<int64_t>(pool.Running());
                     g.walBytes = service.storage().WalBytes();
                     return g;
                 }),
          pool(o.workers, static_cast<size_t>(o.queue)) {
        // Four random bytes give eight hex digits, which keep ids from different runs apart
        // although the counter starts again at 1.
        idPrefix = platform::crypto::ToHex(platform::crypto::RandomBytes(4));
    }

    void Accept();
    std::string NextRequestId() { return idPrefix + "-" + std::to_string(++nextId); }
    // Each success must be matched by one GiveSlot() with the same address; the Connection
    // destructor does that. A refusal changes neither count.
    bool TakeSlot(const std::string& address) {
        std::lock_guard<std::mutex> lock(addrMu);
        if (open >= o.connections) return false;
        // An address not seen before gets an entry that starts at 0.
        int& n = perAddress[address];
        // A trusted proxy carries many players' connections: only the total
        // cap applies to it.
        bool proxy = std::find(o.trustedProxies.begin(), o.trustedProxies.end(), address) != o.trustedProxies.end();
        if (!proxy && n >= o.connectionsPerAddress) return false;
        ++n;
        ++open;
        return true;
    }
    void GiveSlot(const std::string& address) {
        std::lock_guard<std::mutex> lock(addrMu);
        auto it = perAddress.find(address);
        // An address with no connection left is dropped, so the map does not grow with every
        // client that ever came.
        if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
        --open;
    }

    Service& service;
    HttpFrontOptions o;
    Metrics metrics;
    AccessLog accessLog;
    std::mutex addrMu;
    std::unordered_map<std::string, int> perAddress;
    int open = 0;
    std::string idPrefix;
    std::atomic<uint64_t> nextId{0};
    std::atomic<bool> stopped{false};
    // Declared after everything the connections use, so that the I/O
    // context (and the connections its handlers hold) goes first, and the
    // pool (whose jobs hold connections) before it.
    net::io_context ioc;
    tcp::acceptor acceptor;
    HttpRoutes routes;
    WorkPool pool;
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
public:
    // The caller has already taken a slot for this peer, which now belongs to the connection.
    Connection(HttpFront::Impl& f, tcp::socket socket, std::string peer)
        : f_(f), stream_(std::move(socket)), peer_(std::move(peer)) {
        f_.metrics.connectionsOpen.fetch_add(1, std::memory_order_relaxed);
    }
    ~Connection() {
        f_.metrics.connectionsOpen.fetch_sub(1, std::memory_order_relaxed);
        f_.GiveSlot(peer_);
    }

    void Start() { WaitForRequest(); }

private:
    // Idle: wait for the first byte of the next request without a deadline
    // beyond the idle one (and without a request being timed yet).
    void WaitForRequest() {
        // A client may send its next request before the last answer is out. Those bytes are
        // already in the buffer, and waiting on the socket for them could last until the idle
        // deadline.
        if (buffer_.size() > 0) {
            ReadHeader();
            return;
        }
        stream_.expires_after(std::chrono::seconds(f_.o.idleSeconds));
        stream_.async_read_some(buffer_.prepare(4096),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    // An idle connection that runs out of time ends here too, so
                                    // it is not counted as a timed-out request.
                                    if (ec) return self->Close();
                                    self->buffer_.commit(n);
                                    self->ReadHeader();
                                });
    }

    void ReadHeader() {
        // A Beast parser handles one message only, so each request gets a new one.
        parser_.emplace();
        parser_->header_limit(16 * 1024);
        // Set before reading starts, so that an oversized body fails during the read instead of
        // being held in memory whole.
        parser_->body_limit(f_.service.MaxRequestBytes());
        // One deadline for the whole request, header and body.
        stream_.expires_after(std::chrono::seconds(f_.o.requestSeconds));
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    self->OnHeader(ec);
                                });
    }

    void OnHeader(beast::error_code ec) {
        if (ec) return ReadFailed(ec);
        auto& req = parser_->get();
        // Such a client holds its body back until it sees the interim answer, so the body is read
        // only after that has been written. The handler keeps the response alive, because the
        // write only refers to it.
        if (beast::iequals(req[http::field::expect], "100-continue")) {
            auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_, req.version());
            http::async_write(stream_, *cont, [self = shared_from_this(), cont](beast::error_code e, std::size_t) {
                if (e) return self->Close();
                self->ReadBody();
            });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        // A request without a body is complete after its header.
        if (parser_->is_done()) return OnRequest();
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->ReadFailed(ec);
            self->OnRequest();
        });
    }

    // Sorts failed reads into those that just close, because the client is gone or too slow, and
    // those that still get an error answer.
    void ReadFailed(beast::error_code ec) {
        if (ec == beast::error::timeout) {
            f_.metrics.requestsTimedOut.fetch_add(1, std::memory_order_relaxed);
            return Close();
        }
        if (ec == http::error::end_of_stream || ec == net::error::eof || ec == net::error::connection_reset ||
            ec == net::error::operation_aborted)
            return Close();
        // The rest of the body is still on its way and would be taken for the next request, so the
        // connection closes after the answer. Version 11 means HTTP/1.1.
        if (ec == http::error::body_limit) {
            HttpAnswer a;
            a.status = 413;
            a.call = "other";
            a.body = ErrorBody("PayloadTooLarge", "request body is too large");
            return Write(std::move(a), false, 11);
        }
        if (ec == http::error::header_limit) {
            HttpAnswer a;
            a.status = 431;
            a.call = "other";
            a.body = ErrorBody("BadRequest", "request header is too large");
            return Write(std::move(a), false, 11);
        }
        // What is left is mostly a request that does not parse. Where the next one would begin is
        // unknown, so this closes as well.
        HttpAnswer a;
        a.status = 400;
        a.call = "other";
        a.body = ErrorBody("BadRequest", "request refused");
        Write(std::move(a), false, 11);
    }

    // Moves the finished request from the strand to a worker. No read or write is pending
    // meanwhile, so the connection lives through the job's own pointer to it.
    void OnRequest() {
        // The request deadline ends here; Write() sets a new one for the answer.
        stream_.expires_never();
        // The job shares ownership of the request because the view built from it holds only string
        // views into its fields and body.
        auto req = std::make_shared<http::request<http::string_body>>(parser_->release());
        parser_.reset();
        bool keepAlive = req->keep_alive();
        unsigned version = req->version();
        std::string requestId = f_.NextRequestId();
        auto self = shared_from_this();
        bool queued = f_.pool.Submit([self, req, keepAlive, version, requestId] {
            // Timing starts when a worker picks the job up, so the time spent in the queue is not
            // part of it.
            auto start = Clock::now();
            HttpRequestView view;
            view.method = req->method_string();
            view.target = req->target();
            view.authorization = (*req)[http::field::authorization];
            view.adminKey = (*req)["X-Admin-Key"];
            view.forwardedFor = (*req)["X-Forwarded-For"];
            view.body = req->body();
            view.peer = self->peer_;
            HttpAnswer a;
            try {
                a = self->f_.routes.Answer(view);
            } catch (const std::exception& e) {
                platform::Log::Error(std::string("http: request failed: ") + e.what());
                a.status = 500;
                a.call = "other";
                a.body = ErrorBody("ServerErrorException", "internal error");
            }
            double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            self->f_.metrics.Record(a.call, a.status, seconds);
            if (self->f_.accessLog.enabled()) {
                Json line{{"time", UtcNow()},
                          {"id", requestId},
                          {"address", a.address},
                          {"method", std::string(view.method)},
                          {"path", std::string(view.target.substr(0, view.target.find('?')))},
                          {"status", a.status},
                          {"ms", static_cast<int64_t>(seconds * 1e6) / 1000.0},
                          {"bytesIn", view.body.size()},
                          {"bytesOut", a.body.size()}};
                // The path comes from the client and may hold invalid UTF-8, on which dump() would
                // throw by default; replacing the bad bytes keeps the line.
                self->f_.accessLog.Write(line.dump(-1, ' ', false, Json::error_handler_t::replace));
            }
            // The stream and requestId_ may be used only on the connection's strand. The answer is
            // moved here, so its size and status had to be recorded before.
            net::post(self->stream_.get_executor(), [self, a = std::move(a), keepAlive, version, requestId]() mutable {
                self->requestId_ = requestId;
                self->Write(std::move(a), keepAlive, version);
            });
        });
        // The job was not taken, so this thread answers right away. The request was read whole, so
        // the connection can stay open for another try.
        if (!queued) {
            f_.metrics.requestsRefusedBusy.fetch_add(1, std::memory_order_relaxed);
            HttpAnswer a;
            a.status = 503;
            a.call = "other";
            a.retryAfterSeconds = 1;
            a.body = ErrorBody("ServiceUnavailable", "the service is busy; try again");
            requestId_ = requestId;
            Write(std::move(a), keepAlive, version);
        }
    }

    void Write(HttpAnswer a, bool keepAlive, unsigned version) {
        auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(a.status), version);
        res->set(http::field::server, "mewlark-server");
        // Status 204 means no content, so there is no type to name.
        if (a.status != 204) res->set(http::field::content_type, a.contentType);
        if (a.retryAfterSeconds > 0) res->set(http::field::retry_after, std::to_string(a.retryAfterSeconds));
        if (!requestId_.empty()) res->set("X-Request-Id", requestId_);
        res->body() = std::move(a.body);
        // Once stopping has begun, a connection closes after its current answer.
        res->keep_alive(keepAlive && !f_.stopped.load());
        // Works out the length header from the body, so it has to follow the body.
        res->prepare_payload();
        stream_.expires_after(std::chrono::seconds(f_.o.writeSeconds));
        http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
            // Error answers for unreadable requests set no id of their own; without this they
            // would repeat the previous one.
            self->requestId_.clear();
            if (ec || !res->keep_alive()) return self->Close();
            self->WaitForRequest();
        });
    }

    // Errors are ignored, since the peer may have gone already. No new handler is started, so the
    // object goes with its last pointer.
    void Close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.close();
    }

    HttpFront::Impl& f_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string peer_;
    std::string requestId_;
};

}  // namespace

void HttpFront::Impl::Accept() {
    // The new socket gets its own strand, so handlers of one connection do not overlap even with
    // several I/O threads. One accept is pending at a time, and each handler starts the next.
    acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            // A closed acceptor ends the chain of accepts.
            if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
            // Out of descriptors and the like: try again shortly rather than spin.
            auto timer = std::make_shared<net::steady_timer>(ioc, std::chrono::milliseconds(50));
            // The handler holds the timer; without that the timer would be destroyed on return and
            // its wait cancelled.
            timer->async_wait([this, timer](beast::error_code) { Accept(); });
            return;
        }
        beast::error_code e;
        // Fails if the client has already left. That is tested before TakeSlot(), so no slot is
        // taken without an address.
        auto ep = socket.remote_endpoint(e);
        std::string peer = e ? std::string() : ep.address().to_string();
        metrics.connectionsAccepted.fetch_add(1, std::memory_order_relaxed);
        if (e || !TakeSlot(peer)) {
            metrics.connectionsRefused.fetch_add(1, std::memory_order_relaxed);
            socket.close(e);
        } else {
            // Sends small answers at once instead of holding them back to fill a packet.
            socket.set_option(tcp::no_delay(true), e);
            // The first pending read keeps the connection alive after this pointer is gone.
            std::make_shared<Connection>(*this, std::move(socket), peer)->Start();
        }
        Accept();
    });
}

HttpFront::HttpFront(Service& service, HttpFrontOptions options)
    : impl_(std::make_unique<Impl>(service, std::move(options))) {}

HttpFront::~HttpFront() { Stop(); }

Metrics& HttpFront::metrics() { return impl_->metrics; }

int HttpFront::Bind() {
    auto& f = *impl_;
    if (!f.accessLog.Open(f.o.accessLog)) {
        platform::Log::Error("http: cannot open the access log " + f.o.accessLog);
        return -1;
    }
    beast::error_code ec;
    // Takes numeric addresses only and looks up no names, hence the special case for localhost.
    auto address = net::ip::make_address(f.o.host == "localhost" ? "127.0.0.1" : f.o.host, ec);
    if (ec) {
        platform::Log::Error("http: " + f.o.host + " is not an address to listen on");
        return -1;
    }
    tcp::endpoint ep(address, static_cast<unsigned short>(f.o.port));
    // Each step runs only if the one before it worked, so ec keeps the first failure for the
    // message.
    f.acceptor.open(ep.protocol(), ec);
    if (!ec) f.acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) f.acceptor.bind(ep, ec);
    if (!ec) f.acceptor.listen(4096, ec);
    if (ec) {
        platform::Log::Error("http: cannot listen on " + f.o.host + ":" + std::to_string(f.o.port) + ": " + ec.message());
        return -1;
    }
    // Asked from the socket, because with port 0 the system picks the number.
    return f.acceptor.local_endpoint().port();
}

bool HttpFront::Run() {
    auto& f = *impl_;
    if (!f.acceptor.is_open()) return false;
    // Gives the context work before any thread runs it; with none, run() would return at once.
    f.Accept();
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread serves too: ioThreads = 2 adds one thread.
    for (int i = 1; i < std::max(1, f.o.ioThreads); ++i) threads.emplace_back([&f] { f.ioc.run(); });
    f.ioc.run();
    for (auto& t : threads) t.join();
    // The pool stops only after the I/O threads have ended, so none of them can submit to it any
    // more.
    f.pool.Stop();
    return true;
}

void HttpFront::Stop() {
    auto& f = *impl_;
    // Only the first call acts, so the destructor may call this again after an explicit stop.
    if (f.stopped.exchange(true)) return;
    net::post(f.ioc, [&f] {
        beast::error_code ec;
        f.acceptor.close(ec);
    });
    f.ioc.stop();
}

}  // namespace server
