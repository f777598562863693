/*
 * Passes each message through Write to stderr, the log file and the listeners, and keeps counts
 * and the last text per level even when the levels set keep a message off both outputs. One mutex
 * guards all this state. It is held while printing, so lines from two threads do not mix, and
 * released while listeners run, so a listener may itself log or add and remove listeners.
 */
#include "platform/base/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>

namespace platform {
namespace {
struct LogState {
    std::mutex mu;
    std::FILE* file = nullptr;
    LogLevel stderrLevel = LogLevel::Info;
    LogLevel fileLevel = LogLevel::Info;
    bool stderrEnabled = true;
    std::map<int, Log::Listener> listeners;
    int nextHandle = 1;
    long counts[4] = {0, 0, 0, 0};  // by level, Debug first
    std::string last[4];
    bool inListener = false;
};
LogState& State() {
    static LogState* s = new LogState();  // never destroyed: logging works during static teardown
    return *s;
}
std::string Stamp() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    // localtime_r fills this local tm, where localtime would use a buffer shared between threads.
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Turns a level into a slot of counts and last: Debug (-1) gives 0, Error (2) gives 3.
int Index(LogLevel level) { return static_cast<int>(level) + 1; }
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

// The pointer is into a static array, so it stays valid and is not to be freed. Names match in
// lower case only.
const LogLevel* ParseLogLevel(std::string_view name) {
    static const LogLevel levels[] = {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error};
    for (const LogLevel& l : levels)
        if (name == LogLevelName(l)) return &l;
    return nullptr;
}

void Log::Debug(std::string_view msg) { Write(LogLevel::Debug, msg); }
void Log::Info(std::string_view msg) { Write(LogLevel::Info, msg); }
void Log::Warning(std::string_view msg) { Write(LogLevel::Warning, msg); }
void Log::Error(std::string_view msg) { Write(LogLevel::Error, msg); }

void Log::Write(LogLevel level, std::string_view msg) {
    auto& s = State();
    // A string_view need not end in a null character, which "%s" needs, and listeners take a
    // std::string.
    std::string text(msg);
    std::map<int, Listener> listeners;
    {
        std::lock_guard<std::mutex> lock(s.mu);
        int i = Index(level);
        s.counts[i]++;
        s.last[i] = text;
        if (s.stderrEnabled && level >= s.stderrLevel)
            std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), text.c_str());
        if (s.file && level >= s.fileLevel) {
            std::fprintf(s.file, "%s [%s] %s\n", Stamp().c_str(), LogLevelName(level), text.c_str());
            // Flushed line by line, so a crash of the program does not lose messages already
            // written.
            std::fflush(s.file);
        }
        if (s.inListener) return;  // a listener that logs must not recurse
        // The calls go over a copy, so changing the listener map meanwhile cannot break the loop;
        // a listener removed during it may still get this message.
        listeners = s.listeners;
        s.inListener = !listeners.empty();
    }
    for (auto& [h, l] : listeners) l(level, text);
    if (!listeners.empty()) {
        std::lock_guard<std::mutex> lock(s.mu);
        s.inListener = false;
    }
}

bool Log::OpenFile(const std::string& path) {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    // The old file is closed before the new one is tried, so a failed open leaves no log file at
    // all.
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

void Log::SetStderrLevel(LogLevel level) {
    std::lock_guard<std::mutex> lock(State().mu);
    State().stderrLevel = level;
}
void Log::SetFileLevel(LogLevel level) {
    std::lock_guard<std::mutex> lock(State().mu);
    State().fileLevel = level;
}
void Log::SetStderrEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(State().mu);
    State().stderrEnabled = enabled;
}

int Log::AddListener(Listener listener) {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    // Handles count up from 1 and are not reused after removal.
    int h = s.nextHandle++;
    s.listeners[h] = std::move(listener);
    return h;
}
void Log::RemoveListener(int handle) {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    s.listeners.erase(handle);
}

long Log::Count(LogLevel level) {
    std::lock_guard<std::mutex> lock(State().mu);
    return State().counts[Index(level)];
}
std::string Log::LastMessage(LogLevel level) {
    std::lock_guard<std::mutex> lock(State().mu);
    return State().last[Index(level)];
}

}  // namespace platform
