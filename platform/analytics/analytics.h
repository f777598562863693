#pragma once
// The analytics and push-messaging SDK the game talks to: a dependency check
// with its answer on the main thread, analytics collection on or off, the
// analytics user id, events, the push registration token and incoming push
// messages. DesktopAnalyticsSdk is the desktop stand-in: it appends every
// event as one JSON line to "analytics.jsonl" in the data folder and hands
// out a device token that it keeps in "push_token" (mode 0600) there, so the
// same device keeps its token across starts.
#include <functional>
#include <memory>
#include <string>

#include "platform/base/json.h"

namespace platform::analytics {

enum class DependencyStatus { Available, UnavailableDisabled, UnavailableInvalid, UnavailableMissing,
                              UnavailableOther };
const char* DependencyStatusName(DependencyStatus s);

class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;
    // (sender, token) when a registration token arrives.
    virtual void SetTokenReceived(std::function<void(const std::string&, const std::string&)> handler) = 0;
    // (sender, message body) when a push message arrives.
    virtual void SetMessageReceived(std::function<void(const std::string&, const std::string&)> handler) = 0;
    // The answer comes on the main thread (through the dispatcher).
    virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) = 0;
    virtual void SetAnalyticsCollectionEnabled(bool on) = 0;
    virtual bool AnalyticsCollectionEnabled() const = 0;
    virtual void SetUserId(const std::string& id) = 0;
    // Recorded only while collection is on.
    virtual void LogEvent(const std::string& name, const std::string& key, const Json& value) = 0;
    // This device's push token ("" when none could be made).
    virtual std::string DeviceToken() = 0;
};

class DesktopAnalyticsSdk : public AnalyticsSdk {
public:
    // folder: where the event file and the token live (the data folder).
    explicit DesktopAnalyticsSdk(std::string folder);
    void SetTokenReceived(std::function<void(const std::string&, const std::string&)> handler) override;
    void SetMessageReceived(std::function<void(const std::string&, const std::string&)> handler) override;
    void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override;
    void SetAnalyticsCollectionEnabled(bool on) override { collecting_ = on; }
    bool AnalyticsCollectionEnabled() const override { return collecting_; }
    void SetUserId(const std::string& id) override { userId_ = id; }
    void LogEvent(const std::string& name, const std::string& key, const Json& value) override;
    std::string DeviceToken() override;

    std::string EventFile() const { return folder_ + "/analytics.jsonl"; }
    std::string TokenFile() const { return folder_ + "/push_token"; }
    const std::string& userId() const { return userId_; }

private:
    std::string folder_;
    std::string token_;
    std::string userId_;
    bool collecting_ = false;
    std::function<void(const std::string&, const std::string&)> onToken_;
    std::function<void(const std::string&, const std::string&)> onMessage_;
};

// The SDK in use: set by the program at start (a desktop one on the data
// folder when none was set).
void SetSdk(std::shared_ptr<AnalyticsSdk> sdk);
AnalyticsSdk& Sdk();

}  // namespace platform::analytics
