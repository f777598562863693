#pragma once
// Starts mewlark-server as a child process and reads the port it listens on.
#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

class ServerProcess {
public:
    // Runs MEWLARK_SERVER_BIN with the arguments and waits (up to 20 s) for its
    // "listening on" line (output() holds its stdout and stderr). ok() tells
    // whether it came.
    explicit ServerProcess(const std::vector<std::string>& args);
    ~ServerProcess();
    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const std::string& output() const { return output_; }
    // Sends the signal and waits for the process; returns its wait status.
    int Stop(int signal);

private:
    pid_t pid_ = -1;
    int port_ = 0;
    int out_ = -1;
    std::string output_;
};

struct RunResult {
    int exitCode = -1;
    std::string out;
};
// Runs MEWLARK_SERVER_BIN to completion (for the admin commands); `out` holds
// its stdout and stderr. Killed (exitCode -1) when it runs past the timeout.
RunResult RunServerCommand(const std::vector<std::string>& args, int timeoutSeconds = 60);

}  // namespace e2e
