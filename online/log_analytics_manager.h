#pragma once
// Analytics records: LogAnalyticsManager turns game events into records
// (log type, one key, one value) and hands each to every sink in order: the
// backend's game log (LogAnalyticsBackendServer: written once a user is
// logged in, with the user's join time) and the analytics SDK
// (LogAnalyticsSdk). Initialize subscribes to the player data's events; the
// scene set-up connects the events of the rooms above (game over, missions,
// lobby, donation, options) to the handlers.
#include <memory>
#include <string>
#include <vector>

#include "platform/base/json.h"
#include "platform/core/event.h"
#include "run/skill_type.h"

namespace Quillon {

class ILogAnalytics {
public:
    virtual ~ILogAnalytics() = default;
    virtual void SendLog(const std::string& logType, const std::string& key, const platform::Json& value) = 0;
};

class LogAnalyticsBackendServer : public ILogAnalytics {
public:
    void SendLog(const std::string& logType, const std::string& key, const platform::Json& value) override;
};

class LogAnalyticsSdk : public ILogAnalytics {
public:
    void SendLog(const std::string& logType, const std::string& key, const platform::Json& value) override;
};

class LogAnalyticsManager {
public:
    static std::vector<std::unique_ptr<ILogAnalytics>>& logAnalytics();

    // Once per process (later calls do nothing).
    static void Initialize();
    static void SendLog(const std::string& logType, const std::string& key, const platform::Json& value);

    static void OnPlayIntro();
    static void OnGameOverRestartCount(int count);
    static void OnGameOverMessage(const std::string& msg);
    static void OnChangeMaxMoveRecord(float maxDistance);
    static void OnShowCardNews();
    static void OnDonation();
    static void OnMissionGroupComplete(int gid);
    static void OnMissionComplete(int mid);
    static void OnCharactorValueChange(int count);
    static void OnADReward();
    static void OnPlayerUpgradeLv(Mewlark::GlobalData::SkillType type, int lv);

private:
    static inline bool initialized_ = false;
};

}  // namespace Quillon
