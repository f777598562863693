#pragma once
// MissionManager: the mission engine. It loads the mission charts, keeps one
// live mission per unfinished mission of the player's current group,
// records completions, opens the next group when one is finished, shows the
// completion alerts one after another in completion order, pays claimed
// rewards and formats progress for the mission popup.
//
// One per process (a second one destroys itself); it survives scene loads, so
// its missions follow the lobby and every run. The session calls Initialize
// after a login and InitializeWithClearCache after an account switch (wired
// by the scene set-up).
//
// Hooks for the lobby (unwired defaults in brackets): playMainCounterAni,
// the main fish counter's reward animation [the value is set at once].
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "progression/mission_base.h"
#include "progression/mission_data.h"

namespace Mewlark {

class MissionCompletedAlert;

class MissionManager : public platform::Component {
public:
    MissionManager() = default;
    MissionManager(const MissionManager& o)
        : Component(o), allMissionGroups(o.allMissionGroups), allMissions(o.allMissions),
          missionCompletedAlert(o.missionCompletedAlert) {}

    static MissionManager* Instance() { return s_instance.get(); }

    std::vector<GlobalData::MissionGroupData> allMissionGroups;
    std::vector<GlobalData::MissionData> allMissions;
    MissionCompletedAlert* missionCompletedAlert = nullptr;

    std::vector<std::shared_ptr<IMissionBase>> activeMission;
    std::vector<int> missionCompleted;
    std::deque<std::shared_ptr<IMissionBase>> completed;

    static inline platform::Event<int> onMissionComplete;       // (mid)
    static inline platform::Event<int> onMissionGroupComplete;  // (gid)

    // (reward kind, icons, where they fly from, sets the player's value): the
    // lobby holds its counter, calls setValue, animates and lets go.
    using CounterAnimation = std::function<void(GlobalData::RewardItemType type, int count, platform::Vector2 start,
                                                std::function<void()> setValue)>;
    static inline CounterAnimation playMainCounterAni;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void Initialize();
    void InitializeWithClearCache();

    void CreateMission();
    void CreateMission(const std::vector<GlobalData::MissionData>& missionDatas);

    std::optional<GlobalData::MissionGroupData> GetMissionGroup(int currentGID);
    std::optional<GlobalData::MissionGroupData> GetMissionGroupData(int idx);
    std::vector<GlobalData::MissionData> GetMissionDatas(const GlobalData::MissionGroupData& missionGroupData);
    // The group ids in play, in clearing order (the "Operations" chart).
    std::vector<int> MissionGroupIDs();

    void OnMissionCompleted(IMissionBase* mission);
    bool CheckMissionGroupComplete(int idx);
    bool CheckMissionGroupComplete(const GlobalData::MissionGroupData& missionGroup);

    void RewardRecv(platform::Vector2 startPosition, const GlobalData::MissionData& data);
    void ShowCompletedAlert();

    static std::string GetMyProgressString(const GlobalData::MissionData& data);

    void RemapReferences(const platform::Remapper& m) override;

private:
    static inline platform::Weak<MissionManager> s_instance;
    void EnsureCharts();
    void DestroyLiveMissions();
    // Missions whose last reference is dropped at the next frame, not inside
    // the event dispatch that completed them.
    std::vector<std::shared_ptr<IMissionBase>> retired_;
};

}  // namespace Mewlark
