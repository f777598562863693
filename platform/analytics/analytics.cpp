/*
 * Backs the analytics interface with two files in one folder: events are appended as JSON lines,
 * and the push token is kept in a file of its own. The dependency check posts its answer to the
 * main-thread dispatcher and, if the folder is there, follows it with the token, which is read or
 * made on first need and then held in memory. Collection starts off, so events are dropped until
 * it is turned on. One process-wide slot holds the SDK in use and fills itself on first access.
 */
#include "platform/analytics/analytics.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/base/config.h"
#include "platform/base/dispatcher.h"
#include "platform/base/log.h"
#include "platform/crypto/crypto.h"

namespace platform::analytics {

const char* DependencyStatusName(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "?";
}

DesktopAnalyticsSdk::DesktopAnalyticsSdk(std::string folder) : folder_(std::move(folder)) {}

void DesktopAnalyticsSdk::SetTokenReceived(std::function<void(const std::string&, const std::string&)> handler) {
    onToken_ = std::move(handler);
}

void DesktopAnalyticsSdk::SetMessageReceived(std::function<void(const std::string&, const std::string&)> handler) {
    onMessage_ = std::move(handler);
}

void DesktopAnalyticsSdk::CheckAndFixDependencies(std::function<void(DependencyStatus)> done) {
    // Nothing to install on a desktop: the folder must be writable.
    struct stat st {};
    DependencyStatus s = (::stat(folder_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? DependencyStatus::Available
                                                                                     : DependencyStatus::UnavailableMissing;
    // The task keeps a bare this, so the SDK has to live until the dispatcher has run it. onToken_
    // is read after done returns, so a handler set inside done still gets the token.
    MainThreadDispatcher::Post([done = std::move(done), s, this] {
        if (done) done(s);
        if (s == DependencyStatus::Available && onToken_) {
            std::string t = DeviceToken();
            if (!t.empty()) onToken_("desktop", t);
        }
    });
}

void DesktopAnalyticsSdk::LogEvent(const std::string& name, const std::string& key, const Json& value) {
    if (!collecting_) return;
    Json line{{"time", static_cast<long long>(std::time(nullptr))}, {"event", name}, {key, value}};
    if (!userId_.empty()) line["userId"] = userId_;
    std::ofstream out(EventFile(), std::ios::app);
    if (!out) {
        Log::Error("analytics: cannot append to " + EventFile());
        return;
    }
    out << line.dump() << '\n';
}

std::string DesktopAnalyticsSdk::DeviceToken() {
    if (!token_.empty()) return token_;
    {
        std::ifstream in(TokenFile());
        std::string t;
        // A stored token counts only with 16 or more characters from this set; a file cut to
        // "desktop-" has 8 and is replaced by a new token.
        if (in && std::getline(in, t) && t.size() >= 16 && t.find_first_not_of(
                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") == std::string::npos) {
            token_ = t;
            return token_;
        }
    }
    std::string t = "desktop-" + crypto::RandomToken(16);
    std::string tmp = TokenFile() + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) {
        Log::Error("analytics: cannot keep the push token in " + TokenFile());
        return "";
    }
    ::chmod(tmp.c_str(), 0600);
    // The chmod comes first, while the file is still empty; the rename then puts it in place of
    // any old one.
    std::fputs((t + "\n").c_str(), f);
    std::fflush(f);
    std::fclose(f);
    if (std::rename(tmp.c_str(), TokenFile().c_str()) != 0) {
        Log::Error("analytics: cannot keep the push token in " + TokenFile());
        return "";
    }
    // Remembered only after the rename, so a failed save returns "" and the next call tries again.
    token_ = t;
    return token_;
}

namespace {
std::shared_ptr<AnalyticsSdk>& Current() {
    static std::shared_ptr<AnalyticsSdk> s;
    return s;
}
}  // namespace

void SetSdk(std::shared_ptr<AnalyticsSdk> sdk) { Current() = std::move(sdk); }

AnalyticsSdk& Sdk() {
    // Also runs after SetSdk(nullptr), which empties the slot.
    if (!Current()) Current() = std::make_shared<DesktopAnalyticsSdk>(DataDir());
    return *Current();
}

}  // namespace platform::analytics
