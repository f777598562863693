/*
 * Shows web pages in a separate helper process, exchanging one JSON object per line over two
 * pipes. Show spawns the helper, starts a reader thread, then sends the trusted certificate and
 * the remembered address. The reader only splits and parses lines; handlers run on the main thread
 * through MainThreadDispatcher. Stop swaps in a fresh Channel at once and leaves the old one to a
 * detached thread, which reaps the helper, so a Channel lives until its last thread or posted
 * event lets go of it.
 */
#include "platform/webview/process_web_view.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/base/config.h"
#include "platform/base/dispatcher.h"
#include "platform/base/json.h"
#include "platform/base/log.h"

extern char** environ;

namespace platform {
namespace {

struct Trust {
    std::string host, certFile;
};
std::mutex trustMutex;
Trust trust;
// Read when a helper is spawned, so a change applies from the next Show.
int windowW = 540, windowH = 960;

}  // namespace

// One running helper. Shared with its reader thread; the view's handler list
// is held weakly so events that arrive after the view is gone are dropped.
struct ProcessWebView::Channel {
    // Stays -1 in a placeholder channel that never had a helper, and goes back to -1 once the exit
    // is collected.
    pid_t pid = -1;
    int toHelper = -1;
    int fromHelper = -1;
    std::thread reader;
    // Cleared by Stop or by the reader at end of input; whichever clears it first decides whether
    // a closed event is posted.
    std::atomic<bool> running{false};
    std::mutex writeMutex;
    std::weak_ptr<Handlers> handlers;
    std::function<void(const std::string&)> onLoaded;
    std::map<std::string, std::function<void(bool)>> snapshots;  // path -> callback (main thread)
};

ProcessWebView::ProcessWebView() = default;
ProcessWebView::~ProcessWebView() { Stop(); }

void ProcessWebView::TrustCertificate(const std::string& host, const std::string& certFile) {
    std::lock_guard lock(trustMutex);
    trust = {host, certFile};
}

void ProcessWebView::SetWindowSize(int width, int height) {
    windowW = width;
    windowH = height;
}

std::string ProcessWebView::HelperPath() {
    // First match wins: config value, environment variable, a file beside the executable, then the
    // built-in fallback. Empty settings count as unset.
    if (auto s = Config::Find("webview.helper"); s && !s->empty()) return *s;
    if (const char* e = std::getenv("MEWLARK_WEBVIEW_HELPER"); e && *e) return e;
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto beside = self.parent_path() / "mewlark-webview";
        if (std::filesystem::exists(beside, ec)) return beside.string();
    }
#ifdef MEWLARK_WEBVIEW_HELPER_BUILT
    return MEWLARK_WEBVIEW_HELPER_BUILT;
#else
    return "mewlark-webview";
#endif
}

bool ProcessWebView::IsShowing() const { return channel_ && channel_->running; }

void ProcessWebView::SetLoadedHandler(std::function<void(const std::string&)> handler) {
    // Allows a handler to be set before the first Show; this placeholder has running false, so
    // IsShowing stays false.
    if (!channel_) channel_ = std::make_shared<Channel>();
    channel_->onLoaded = std::move(handler);
}

void ProcessWebView::Send(const std::string& jsonLine) {
    if (!channel_ || channel_->toHelper < 0) return;
    std::lock_guard lock(channel_->writeMutex);
    std::string line = jsonLine + "\n";
    const char* p = line.data();
    size_t left = line.size();
    // A pipe may take only part of the line, so the loop goes on from where write stopped. An
    // error drops the rest.
    while (left > 0) {
        ssize_t n = write(channel_->toHelper, p, left);
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
    }
}

void ProcessWebView::Load(const std::string& url) {
    url_ = url;
    // While hidden the address is only remembered; Show calls Load again once the helper runs.
    if (!IsShowing()) return;
    Json headers = Json::object();
    for (auto& [k, v] : headerFields()) headers[k] = v;
    Send(Json{{"cmd", "load"}, {"url", url_}, {"headers", headers}}.dump());
}

void ProcessWebView::Show() {
    if (IsShowing()) return;
    auto keepLoaded = channel_ ? channel_->onLoaded : nullptr;
    Stop();
    auto ch = std::make_shared<Channel>();
    ch->onLoaded = keepLoaded;
    ch->handlers = handlers_;
    int in[2], out[2];
    // Close-on-exec keeps the parent's pipe ends out of the helper; the dup2 copies on 0 and 1
    // stay open. If the helper held the write end of its own input, it would never see that input
    // end.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        Log::Error("WebView: cannot make pipes for the helper");
        return;
    }
    std::string helper = HelperPath();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::string size = std::to_string(windowW) + "x" + std::to_string(windowH);
    std::vector<std::string> args = {helper, "--size", size};
    std::vector<char*> argv;
    // The pointers refer into args, so args must stay unchanged until posix_spawn returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, helper.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must drop the helper's ends, or the reader would never get end of file when the
    // helper exits.
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        Log::Error("WebView: cannot start the helper " + helper + ": " + std::strerror(rc));
        // Reported as a page error so the caller's failure path runs.
        std::weak_ptr<Handlers> weak = handlers_;
        ProcessWebView* self = this;
        // Posted rather than called, so the handler runs after Show has returned; the weak pointer
        // guards self if the view is destroyed meanwhile.
        MainThreadDispatcher::Post([weak, self] {
            if (weak.lock()) self->DeliverPageError(-1, "the web view helper could not start");
        });
        return;
    }
    // Writing to a helper that has exited then returns an error instead of killing the program.
    static const bool noSigpipe = (signal(SIGPIPE, SIG_IGN), true);
    (void)noSigpipe;
    ch->pid = pid;
    ch->toHelper = in[1];
    ch->fromHelper = out[0];
    ch->running = true;
    channel_ = ch;
    ProcessWebView* self = this;
    ch->reader = std::thread([ch, self] {
        std::string buf;
        char tmp[4096];
        auto post = [&](Json ev) {
            MainThreadDispatcher::Post([ch, self, ev = std::move(ev)] {
                // self may be used only while this lock succeeds.
                auto alive = ch->handlers.lock();
                if (!alive) return;
                std::string type = ev.value("type", "");
                if (type == "message") {
                    self->DeliverMessage(ev.value("text", ""));
                } else if (type == "error") {
                    self->DeliverPageError(ev.value("code", -1), ev.value("message", ""));
                } else if (type == "loaded") {
                    if (ch->onLoaded) ch->onLoaded(ev.value("url", ""));
                } else if (type == "snapshot") {
                    auto it = ch->snapshots.find(ev.value("path", ""));
                    if (it != ch->snapshots.end()) {
                        // Moved out and erased before the call, so the callback can ask for a
                        // snapshot to the same path again.
                        auto cb = std::move(it->second);
                        ch->snapshots.erase(it);
                        if (cb) cb(ev.value("ok", false));
                    }
                } else if (type == "closed") {
                    self->DeliverClosed();
                }
            });
        };
        for (;;) {
            ssize_t n = read(ch->fromHelper, tmp, sizeof tmp);
            if (n <= 0) break;
            buf.append(tmp, static_cast<size_t>(n));
            // A read can end mid-line or hold several lines: after {"type":"loa the text waits in
            // buf until ded"} and its newline arrive.
            for (size_t nl; (nl = buf.find('\n')) != std::string::npos;) {
                std::string line = buf.substr(0, nl);
                buf.erase(0, nl + 1);
                // Exceptions are off, so a malformed line gives a non-object value and is skipped.
                Json ev = Json::parse(line, nullptr, false);
                if (ev.is_object()) post(std::move(ev));
            }
        }
        // The helper ended: by Hide (not running any more) or on its own
        // (the reader closed the window, or it crashed).
        if (ch->running.exchange(false)) post(Json{{"type", "closed"}});
    });
    {
        std::lock_guard lock(trustMutex);
        // Sent before the load, so the helper reads the certificate ahead of the first address.
        if (!trust.host.empty()) Send(Json{{"cmd", "trust"}, {"host", trust.host}, {"cert", trust.certFile}}.dump());
    }
    if (!url_.empty()) Load(url_);
}

void ProcessWebView::Stop() {
    auto ch = channel_;
    auto loaded = ch ? ch->onLoaded : nullptr;
    channel_ = std::make_shared<Channel>();
    channel_->onLoaded = loaded;  // kept for the next showing
    if (!ch || ch->pid <= 0) return;
    // Cleared before the pipe closes, so the reader finds false at end of input and a deliberate
    // Hide posts no closed event.
    ch->running = false;
    {
        std::lock_guard lock(ch->writeMutex);
        close(ch->toHelper);  // the helper quits when its input ends
        ch->toHelper = -1;
    }
    // Reaped off the main thread so that closing never stalls a frame.
    std::thread([ch] {
        // Polls 200 times at 10 ms, giving the helper about two seconds to quit before SIGKILL.
        for (int i = 0; i < 200; ++i) {
            if (waitpid(ch->pid, nullptr, WNOHANG) == ch->pid) {
                ch->pid = -1;
                break;
            }
            usleep(10000);
        }
        if (ch->pid > 0) {
            kill(ch->pid, SIGKILL);
            waitpid(ch->pid, nullptr, 0);
        }
        // The descriptor is closed only after the join, since the reader may still be reading from
        // it.
        if (ch->reader.joinable()) ch->reader.join();
        close(ch->fromHelper);
    }).detach();
}

void ProcessWebView::Hide() { Stop(); }

void ProcessWebView::EvaluateScript(const std::string& script) {
    Send(Json{{"cmd", "eval"}, {"js", script}}.dump());
}

void ProcessWebView::Snapshot(const std::string& pngPath, std::function<void(bool)> onDone) {
    if (!IsShowing()) {
        if (onDone) onDone(false);
        return;
    }
    // Stored before the command goes out, keyed by the path the helper's answer repeats. A second
    // request for the same path replaces the first callback.
    channel_->snapshots[pngPath] = std::move(onDone);
    Send(Json{{"cmd", "snapshot"}, {"path", pngPath}}.dump());
}

}  // namespace platform
