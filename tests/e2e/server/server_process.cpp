/*
 * Runs the server binary as a child whose stdout and stderr share one pipe, and turns what arrives
 * there into a port or an exit code. Both entry points fork through Spawn, then poll and read the
 * pipe under a steady-clock deadline. The long-lived form stops reading at the line that names the
 * port and keeps child and pipe until destruction; the one-shot form reads until end of file or
 * timeout, then reaps the child.
 */
#include "server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>

namespace e2e {
namespace {
pid_t Spawn(const std::vector<std::string>& args, int& outFd) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        static std::string bin = MEWLARK_SERVER_BIN;
        argv.push_back(bin.data());
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // The parent drops its own write end, or its reads would not see end of file once the child
    // has gone.
    close(fds[1]);
    outFd = fds[0];
    return pid;
}
}  // namespace

ServerProcess::ServerProcess(const std::vector<std::string>& args) {
    pid_ = Spawn(args, out_);
    if (pid_ < 0) return;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::regex listening(R"(listening on http://127\.0\.0\.1:(\d+))");
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[512];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) break;  // the process ended
        output_.append(buf, static_cast<size_t>(n));
        std::smatch m;
        if (std::regex_search(output_, m, listening)) {
            port_ = std::stoi(m[1]);
            return;
        }
    }
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) Stop(SIGTERM);
    if (out_ >= 0) close(out_);
}

int ServerProcess::Stop(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    // The pid is reaped, so a later Stop, or the destructor, must not signal it again.
    pid_ = -1;
    return status;
}

RunResult RunServerCommand(const std::vector<std::string>& args, int timeoutSeconds) {
    RunResult r;
    int out = -1;
    pid_t pid = Spawn(args, out);
    if (pid < 0) return r;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buf[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);  // still running: the caller sees exit code -1
            break;
        }
        pollfd p{out, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        ssize_t n = read(out, buf, sizeof buf);
        if (n <= 0) break;
        r.out.append(buf, static_cast<size_t>(n));
    }
    close(out);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and reports -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace e2e
