#pragma once
// Developer log. Three levels an operator reads (information, warning for
// what someone should look at, error for a fault) and debug for routine
// traffic (every queued table write, every send). Messages go to stderr and,
// once a file is opened, to the log file in the data folder, each from its
// own level on (stderr and file: information, debug left out); listeners
// (the application's log-message listener, the map tool's DebugLog.txt) see
// every message. Thread-safe: server threads and the main thread may log at
// once.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Debug = -1, Info = 0, Warning = 1, Error = 2 };

class Log {
public:
    using Listener = std::function<void(LogLevel, const std::string&)>;

    static void Debug(std::string_view msg);
    static void Info(std::string_view msg);
    static void Warning(std::string_view msg);
    static void Error(std::string_view msg);
    static void Write(LogLevel level, std::string_view msg);

    // Opens (appends to) the log file; an empty path closes it.
    static bool OpenFile(const std::string& path);
    // Messages below this level are not printed to stderr (the file and the
    // listeners still get them). Default: Info.
    static void SetStderrLevel(LogLevel level);
    // The same for the log file (default: Info).
    static void SetFileLevel(LogLevel level);
    static void SetStderrEnabled(bool enabled);

    static int AddListener(Listener listener);
    static void RemoveListener(int handle);

    // Counts of messages per level since start (tests read these to check that
    // a bad input was reported).
    static long Count(LogLevel level);
    static std::string LastMessage(LogLevel level);
};

const char* LogLevelName(LogLevel level);
// "debug", "info", "warning" or "error" (as LogLevelName gives them); null
// for anything else.
const LogLevel* ParseLogLevel(std::string_view name);

}  // namespace platform
