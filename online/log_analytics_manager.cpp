/*
 * Turns game events into one-key records and passes each to the sinks in a fixed order, backend
 * first and analytics SDK second. Initialize hooks three player data events to their handlers; the
 * other handlers run when called from elsewhere. Every handler ends in SendLog, which writes the
 * record to the local log before the sinks get it.
 */
#include "online/log_analytics_manager.h"

#include "online/backend_server_behaviour.h"
#include "platform/analytics/analytics.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "playerdata/player_data.h"

namespace Quillon {
using platform::Json;

void LogAnalyticsBackendServer::SendLog(const std::string& logType, const std::string& key, const Json& value) {
    platform::BackendParam p;
    p.Set(key, value);
    BackendServerBehaviour::Log(logType, p);
}

void LogAnalyticsSdk::SendLog(const std::string& logType, const std::string& key, const Json& value) {
    platform::analytics::Sdk().LogEvent(logType, key, value);
}

std::vector<std::unique_ptr<ILogAnalytics>>& LogAnalyticsManager::logAnalytics() {
    // Built on the first call. The lambda fills the vector with push_back because an initializer
    // list would have to copy the unique_ptrs.
    static std::vector<std::unique_ptr<ILogAnalytics>> sinks = [] {
        std::vector<std::unique_ptr<ILogAnalytics>> v;
        v.push_back(std::make_unique<LogAnalyticsBackendServer>());
        v.push_back(std::make_unique<LogAnalyticsSdk>());
        return v;
    }();
    return sinks;
}

void LogAnalyticsManager::Initialize() {
    if (initialized_) return;
    // Set before subscribing, so a repeated call can't add a second set of subscriptions and log
    // each event twice.
    initialized_ = true;
    using Mewlark::PlayerData;
    // Kept for the life of the process. Made here, after the events it
    // listens to, so that at exit it goes before them.
    static std::vector<platform::EventSubscription> subs_;
    subs_.emplace_back(PlayerData::onPlayerUpgradeLv, [](Mewlark::GlobalData::SkillType t, int lv) {
        OnPlayerUpgradeLv(t, lv);
    });
    subs_.emplace_back(PlayerData::onChangeMaxMoveRecord, [](float d) { OnChangeMaxMoveRecord(d); });
    // The event's int is ignored; the record carries the list's count at the moment the event
    // fires.
    subs_.emplace_back(PlayerData::CharHaveList.onValueChanged,
                       [](int) { OnCharactorValueChange(PlayerData::CharHaveList.Count()); });
}

void LogAnalyticsManager::SendLog(const std::string& logType, const std::string& key, const Json& value) {
    platform::Log::Info(platform::Format(
        "<color=red>---------------</color>SendLog logType : {0} key : {1} value : {2}", logType, key, value.dump()));
    for (auto& sink : logAnalytics()) sink->SendLog(logType, key, value);
}

void LogAnalyticsManager::OnPlayIntro() { SendLog("IntroPlay", "count", 1); }
void LogAnalyticsManager::OnGameOverRestartCount(int count) { SendLog("GameOver_Restart", "once_play", count); }
// The message becomes the record's key and the value stays 1, so different messages give different
// keys.
void LogAnalyticsManager::OnGameOverMessage(const std::string& msg) { SendLog("GameOver", msg, 1); }
void LogAnalyticsManager::OnChangeMaxMoveRecord(float maxDistance) { SendLog("MaxMoveRecord", "maxDistance", maxDistance); }
void LogAnalyticsManager::OnShowCardNews() { SendLog("ShowCardNews", "count", 1); }
void LogAnalyticsManager::OnDonation() { SendLog("Donation_CatRescue", "count", 1); }
void LogAnalyticsManager::OnMissionGroupComplete(int) { SendLog("Mission_Group_Complete", "count", 1); }
void LogAnalyticsManager::OnMissionComplete(int) { SendLog("Mission_Complete", "count", 1); }
void LogAnalyticsManager::OnCharactorValueChange(int count) { SendLog("Buy_Cat", "total", count); }
void LogAnalyticsManager::OnADReward() { SendLog("AD_Reward", "count", 1); }
void LogAnalyticsManager::OnPlayerUpgradeLv(Mewlark::GlobalData::SkillType type, int lv) {
    // The skill type goes into the key as its number: a type with value 2 reaching level 5 gives
    // key "S2" and value 5.
    SendLog("Skill_Upgrade", "S" + std::to_string(static_cast<int>(type)), lv);
}

}  // namespace Quillon
