#pragma once
// mewlark-server as a child process for the server benchmarks: started with
// its arguments on a free port (it prints the address it listens on), and
// stopped with SIGTERM.
//
//   BenchServer s = StartBenchServer(binary, {"--db", db, "--port", "0", ...});
//   if (s.pid <= 0) ...          // it did not start
//   StopBenchServer(s);
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

struct BenchServer {
    pid_t pid = -1;
    int port = 0;
};

inline BenchServer StartBenchServer(const std::string& binary, const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    std::regex re(R"(listening on http://127\.0\.0\.1:(\d+))");
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) {
        out.append(buf, static_cast<size_t>(n));
        std::smatch m;
        if (std::regex_search(out, m, re)) {
            close(fds[0]);
            return BenchServer{pid, std::stoi(m[1])};
        }
    }
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return {};
}

inline void StopBenchServer(BenchServer& s) {
    if (s.pid <= 0) return;
    kill(s.pid, SIGTERM);
    waitpid(s.pid, nullptr, 0);
    s.pid = -1;
}
