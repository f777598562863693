/*
 * Wires the SDK's token, message and dependency events to one surviving component. Start claims
 * the shared slot, registers both handlers and then asks for the dependency check, whose answer
 * decides whether InitializeSDK runs. The callbacks hold a weak pointer, so an event that comes
 * after the component is gone does nothing. The user id follows later, through the backend's
 * post-login queue.
 */
#include "online/analytics_push_sdk.h"

#include "online/backend_server_behaviour.h"
#include "platform/base/log.h"

namespace Quillon {
namespace A = platform::analytics;

void AnalyticsPushSDK::Start() {
    if (instance_ && instance_.get() != this) {
        platform::Destroy(gameObject());
        return;
    }
    platform::DontDestroyOnLoad(gameObject());
    instance_ = this;
    if (sdkInitialized) return;
    platform::Weak<AnalyticsPushSDK> self(this);
    A::Sdk().SetTokenReceived([self](const std::string& sender, const std::string& token) {
        if (AnalyticsPushSDK* s = self.get()) s->OnTokenReceived(sender, token);
    });
    A::Sdk().SetMessageReceived([self](const std::string& sender, const std::string& msg) {
        if (AnalyticsPushSDK* s = self.get()) s->OnMessageReceived(sender, msg);
    });
    A::Sdk().CheckAndFixDependencies([self](A::DependencyStatus st) {
        AnalyticsPushSDK* s = self.get();
        if (!s) return;
        s->dependencyStatus = st;
        if (st == A::DependencyStatus::Available) s->InitializeSDK();
        else platform::Log::Error(std::string("Could not resolve all analytics dependencies: ") +
                                  A::DependencyStatusName(st));
    });
}

// A rejected duplicate ends up here too; the comparison keeps it from emptying the slot of the
// surviving component.
void AnalyticsPushSDK::OnDestroy() {
    if (instance_.get() == this) instance_ = nullptr;
}

void AnalyticsPushSDK::InitializeSDK() {
    sdkInitialized = true;
    platform::Log::Info("Analytics and push messaging initialised");
    platform::Log::Info("Enabling data collection.");
    A::Sdk().SetAnalyticsCollectionEnabled(true);
    // Dependencies can resolve before login, when there is no user in-date yet, so the id waits
    // for the queue that runs once IsInit() holds.
    BackendServerBehaviour::PostInitEnqueue([] {
        if (BackendServerBehaviour* s = BackendServerBehaviour::Instance())
            if (s->backend()) A::Sdk().SetUserId(s->backend()->GetUserInDate());
    });
}

void AnalyticsPushSDK::OnTokenReceived(const std::string&, const std::string&) {
    platform::Log::Info("Received a push registration token");
}

void AnalyticsPushSDK::OnMessageReceived(const std::string& sender, const std::string&) {
    platform::Log::Info("Received a new message from: " + sender);
}

}  // namespace Quillon
