#pragma once
// AnalyticsPushSDK: starts the analytics and push-messaging SDK once per
// process (a second one destroys itself; it survives scene loads), turns
// analytics collection on once the SDK's dependencies are available, and sets
// the analytics user id to the logged-in player's user in-date.
#include "platform/analytics/analytics.h"
#include "platform/core/game_object.h"

namespace Quillon {

class AnalyticsPushSDK : public platform::Component {
public:
    static AnalyticsPushSDK* instance() { return instance_.get(); }

    platform::analytics::DependencyStatus dependencyStatus = platform::analytics::DependencyStatus::UnavailableOther;
    bool sdkInitialized = false;

    void Start() override;
    void OnDestroy() override;
    void InitializeSDK();
    void OnTokenReceived(const std::string& sender, const std::string& token);
    void OnMessageReceived(const std::string& sender, const std::string& message);

private:
    static inline platform::Weak<AnalyticsPushSDK> instance_;
};

}  // namespace Quillon
