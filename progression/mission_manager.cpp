/*
 * Keeps the missions of the player's current group live, records each completion and moves on to
 * the next group. Initialize queues CreateMission, which reads the group index, looks up the group
 * and its missions in the charts and starts those not yet done. A mission reports back through
 * OnMissionCompleted, which queues its banner, stores its id and, when the group is complete,
 * advances the index and calls CreateMission again. Finished missions are held in retired_,
 * because their own callbacks may still be on the stack.
 */
#include "progression/mission_manager.h"

#include <algorithm>

#include "community/badge_manager.h"
#include "online/backend_server_behaviour.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "playerdata/backend_user_tables.h"
#include "playerdata/player_data.h"
#include "progression/mission_completed_alert.h"
#include "run/sound_manager.h"

namespace Mewlark {
using GlobalData::MissionData;
using GlobalData::MissionGroupData;
using GlobalData::MissionType;
using GlobalData::RewardItemType;
using Quillon::BackendServerBehaviour;

namespace {
bool Contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }
}  // namespace

void MissionManager::Awake() {
    // The first instance stays; a second one destroys its object, and its OnDestroy then leaves
    // the shared state alone.
    if (s_instance && s_instance.get() != this) {
        platform::Destroy(gameObject());
        return;
    }
    s_instance = this;
    platform::DontDestroyOnLoad(gameObject());
}

void MissionManager::OnDestroy() {
    if (s_instance.get() == this) {
        DestroyLiveMissions();
        completed.clear();
        s_instance = nullptr;
    }
}

void MissionManager::Update() {
    // Missions are released here and not where they finish, because there one of their own
    // listeners may still be running.
    if (!retired_.empty()) retired_.clear();
}

void MissionManager::RemapReferences(const platform::Remapper& m) { m.Remap(missionCompletedAlert); }

void MissionManager::Initialize() {
    platform::Weak<MissionManager> self(this);
    BackendServerBehaviour::PostInitEnqueue([self] {
        if (MissionManager* m = self.get()) m->CreateMission();
    });
}

void MissionManager::DestroyLiveMissions() {
    for (auto& m : activeMission) {
        m->Destroy();
        retired_.push_back(m);
    }
    activeMission.clear();
}

// Drops the live missions only; the loaded charts stay, as EnsureCharts loads a chart just when
// its list is empty.
void MissionManager::InitializeWithClearCache() {
    DestroyLiveMissions();
    Initialize();
}

void MissionManager::EnsureCharts() {
    BackendServerBehaviour* s = BackendServerBehaviour::Instance();
    if (!s) return;
    if (allMissionGroups.empty()) allMissionGroups = s->LoadChartData<std::vector<MissionGroupData>>("MissionGroup");
    if (allMissions.empty()) allMissions = s->LoadChartData<std::vector<MissionData>>("MissionData");
}

std::vector<int> MissionManager::MissionGroupIDs() {
    BackendServerBehaviour* s = BackendServerBehaviour::Instance();
    if (!s) return {};
    return s->GetOperationsData().MissionGroupIDs.value_or(std::vector<int>{});
}

std::optional<MissionGroupData> MissionManager::GetMissionGroup(int currentGID) {
    EnsureCharts();
    for (const MissionGroupData& g : allMissionGroups)
        if (g.gid == currentGID) return g;
    platform::Log::Error("missions: no group " + std::to_string(currentGID) + " in the MissionGroup chart");
    return std::nullopt;
}

std::optional<MissionGroupData> MissionManager::GetMissionGroupData(int idx) {
    std::vector<int> ids = MissionGroupIDs();
    if (idx < 0 || idx >= static_cast<int>(ids.size())) return std::nullopt;
    return GetMissionGroup(ids[static_cast<size_t>(idx)]);
}

std::vector<MissionData> MissionManager::GetMissionDatas(const MissionGroupData& group) {
    EnsureCharts();
    std::vector<MissionData> out;
    const std::vector<int> mids = group.mids.value_or(std::vector<int>{});
    // The result follows the chart's order, not that of mids. An id listed twice gives two
    // entries, and an id without a chart row gives none.
    for (const MissionData& m : allMissions) {
        long n = std::count(mids.begin(), mids.end(), m.mid);
        for (long i = 0; i < n; ++i) out.push_back(m);
    }
    return out;
}

void MissionManager::CreateMission() {
    int idx = PlayerData::MissionGroupIDX();
    std::vector<int> ids = MissionGroupIDs();
    // An index past the last group means that no group is left: with two ids, index 2 creates
    // nothing.
    if (idx < 0 || idx >= static_cast<int>(ids.size())) return;
    std::optional<MissionGroupData> group = GetMissionGroup(ids[static_cast<size_t>(idx)]);
    if (!group) return;
    CreateMission(GetMissionDatas(*group));
}

void MissionManager::CreateMission(const std::vector<MissionData>& missionDatas) {
    missionCompleted = PlayerData::MissionCompleted();
    for (const MissionData& d : missionDatas) {
        // Checked at each step: a mission completing in Start() may have
        // finished the group and opened the next one meanwhile.
        if (Contains(missionCompleted, d.mid)) continue;
        std::shared_ptr<IMissionBase> m = IMissionBase::Create(d);
        platform::Weak<MissionManager> self(this);
        // Set before Start(), because a mission whose goal is already met completes inside it.
        m->onCompleted = [self](IMissionBase* done) {
            if (MissionManager* mm = self.get()) mm->OnMissionCompleted(done);
        };
        m->Start();
        activeMission.push_back(m);
    }
}

void MissionManager::OnMissionCompleted(IMissionBase* mission) {
    // Needs the mission to be owned by a shared_ptr, which Create ensures. The reference keeps it
    // alive through Destroy() and the erase below.
    std::shared_ptr<IMissionBase> keep = mission->shared_from_this();
    retired_.push_back(keep);
    completed.push_back(keep);
    ShowCompletedAlert();

    mission->Destroy();
    std::erase(activeMission, keep);

    const int mid = mission->data.mid;
    missionCompleted.push_back(mid);
    // Stored before the group check, which reads the list back from PlayerData.
    PlayerData::SetMissionCompleted(missionCompleted);

    BadgeManager::NewBadge(BadgeType::MISSION, std::to_string(mid));
    onMissionComplete.Invoke(mid);

    int idx = PlayerData::MissionGroupIDX();
    if (CheckMissionGroupComplete(idx)) {
        std::optional<MissionGroupData> g = GetMissionGroupData(idx);
        int gid = g ? g->gid : 0;
        BadgeManager::NewBadge(BadgeType::MISSION, "GID" + std::to_string(gid));
        // The index moves first because CreateMission reads it. Missions of the new group can
        // complete within that call, so a later group's event may be invoked before this one's.
        PlayerData::SetMissionGroupIDX(idx + 1);
        CreateMission();
        onMissionGroupComplete.Invoke(gid);
    }
}

bool MissionManager::CheckMissionGroupComplete(int idx) {
    std::optional<MissionGroupData> g = GetMissionGroupData(idx);
    return g && CheckMissionGroupComplete(*g);
}

bool MissionManager::CheckMissionGroupComplete(const MissionGroupData& group) {
    const std::vector<int> mids = group.mids.value_or(std::vector<int>{});
    const std::vector<int> done = PlayerData::MissionCompleted();
    // Counts matching pairs: mids 4, 5 and 6 with 4 and 6 done give 2 of 3. Ids are expected once
    // in the stored list, and a group without mids counts as complete.
    size_t pairs = 0;
    for (int m : mids)
        for (int c : done)
            if (m == c) ++pairs;
    return pairs == mids.size();
}

void MissionManager::ShowCompletedAlert() {
    if (completed.empty()) return;
    if (!missionCompletedAlert) {
        // No alert in this scene: the queue is let go without a banner.
        while (!completed.empty()) {
            std::shared_ptr<IMissionBase> m = completed.front();
            completed.pop_front();
            std::erase(activeMission, m);
            retired_.push_back(m);
        }
        return;
    }
    // The running alert calls back here when it ends, so the queue goes on by itself, one banner
    // at a time.
    if (missionCompletedAlert->IsShow) return;
    std::shared_ptr<IMissionBase> next = completed.front();
    completed.pop_front();
    platform::Weak<MissionManager> self(this);
    missionCompletedAlert->Alert(next.get(), [self, next] {
        MissionManager* m = self.get();
        if (!m) return;
        // A mission that completed inside Start() was added to activeMission after
        // OnMissionCompleted had erased it, so it is erased again here.
        std::erase(m->activeMission, next);
        m->retired_.push_back(next);
        m->ShowCompletedAlert();
    });
}

void MissionManager::RewardRecv(platform::Vector2 startPosition, const MissionData& data) {
    BadgeManager::ReadBadge(BadgeType::MISSION, std::to_string(data.mid));
    // The balance is read when the action runs, so fish gained after the claim are not
    // overwritten.
    std::function<void()> setValue;
    switch (data.rewardID) {
        case RewardItemType::FISH:
            setValue = [n = data.rewardCount] { PlayerData::SetFishCount(PlayerData::FishCount() + n); };
            break;
        case RewardItemType::GOLD_FISH:
            setValue = [n = data.rewardCount] { PlayerData::SetGoldFishCount(PlayerData::GoldFishCount() + n); };
            break;
        case RewardItemType::TICKET:
            return;
    }
    if (playMainCounterAni) playMainCounterAni(data.rewardID, data.rewardCount, startPosition, setValue);
    else setValue();
    if (SoundManager* s = SoundManager::GetInstance()) s->PlaySound(SoundList::SoundType::Get_Coin);
}

std::string MissionManager::GetMyProgressString(const MissionData& data) {
    const int g = data.Goal();
    // The upper bound is raised to at least 0, as std::clamp needs low <= high. With goal 1000, a
    // count of 1234 shows as 1000.
    auto clamp = [g](long long v) { return std::clamp<long long>(v, 0, std::max(g, 0)); };
    switch (data.type) {
        case MissionType::RUN_ACC:
        case MissionType::RESCUE_CAT: {
            // A RUN_ACC total is stored at game over or on completion, so it does not move during
            // a run. Rounding lets 999.6 of 1000 already show as 1000.
            float stored = Quillon::BackendUserTables::GetMyMissionData<float>(data.mid, 0.f);
            long long shown = clamp(std::llround(static_cast<double>(stored)));
            return platform::FormatN0(shown) + "/" + platform::FormatN0(g);
        }
        case MissionType::BUY_CAT:
            return std::to_string(clamp(MissionBuyCat::MyCharacterCount())) + "/" + std::to_string(g);
        case MissionType::SKILL_UPGRADE:
            return std::to_string(clamp(MissionSkillUpgrade::GetSumUpgradeCount())) + "/" + std::to_string(g);
        case MissionType::RUN_ONCE:
        case MissionType::FISH:
            // Missions within one run store no partial progress, so they show just 0/1 or 1/1.
            return std::string(Contains(PlayerData::MissionCompleted(), data.mid) ? "1" : "0") + "/1";
    }
    return "-";
}

}  // namespace Mewlark
