/*
 * Turns game events into mission progress and reports when a goal is reached. Create picks the
 * class for a chart row; the owner sets onCompleted and then calls Start, which subscribes and,
 * for the missions about the player's collection, also checks at once. That order matters because
 * Start itself can complete a mission. Listeners end with Complete(), since its callback may call
 * Destroy() and drop the subscription that is still running.
 */
#include "progression/mission_base.h"

#include "playerdata/backend_user_tables.h"
#include "playerdata/player_data.h"
#include "run/game_manager.h"
#include "run/player_score.h"

namespace Mewlark {
using GlobalData::MissionType;
using GlobalData::SkillType;

std::shared_ptr<IMissionBase> IMissionBase::Create(const GlobalData::MissionData& d) {
    switch (d.type) {
        case MissionType::RUN_ONCE: return std::make_shared<MissionRunOnce>(d);
        case MissionType::RUN_ACC: return std::make_shared<MissionRunAcc>(d);
        case MissionType::FISH: return std::make_shared<MissionFish>(d);
        case MissionType::BUY_CAT: return std::make_shared<MissionBuyCat>(d);
        case MissionType::RESCUE_CAT: return std::make_shared<MissionRescueCat>(d);
        case MissionType::SKILL_UPGRADE: return std::make_shared<MissionSkillUpgrade>(d);
    }
    // Reached only by a value outside the enumeration, which is then treated as a rescue mission.
    return std::make_shared<MissionRescueCat>(d);
}

void IMissionBase::Complete() {
    if (completed_) return;
    // Set before the callback, so that a change made inside it cannot report the mission twice.
    completed_ = true;
    if (onCompleted) onCompleted(this);
}

// ---- within one run ----

void MissionRunOnce::Start() {
    Listen(PlayerScore::onChangeMoveDistance, [this](float oldV, float newV) {
        if (!init) {
            // A mission that goes live mid-run counts from there: with goal 500 and a first change
            // from 120 m, it completes at 620. In the next run start is 0, and it completes at
            // 500.
            start = oldV;
            init = true;
        }
        if (newV - start >= static_cast<float>(data.Goal())) Complete();
    });
    Listen(GameManager_InGame::onGameStart, [this] { start = 0; });
}

void MissionFish::Start() {
    Listen(PlayerScore::onChangeCatchFishCount, [this](int oldV, int newV) {
        if (!init) {
            start = oldV;
            init = true;
        }
        if (newV - start >= data.Goal()) Complete();
    });
    Listen(GameManager_InGame::onGameStart, [this] { start = 0; });
}

// ---- in all runs ----

void MissionRunAcc::Start() {
    accDistance = Quillon::BackendUserTables::GetMyMissionData<float>(data.mid, 0.f);
    Listen(PlayerScore::onChangeMoveDistance, [this](float oldV, float newV) {
        accDistance += newV - oldV;
        if (accDistance >= static_cast<float>(data.Goal())) {
            // Saved before Complete(), whose callback may end the game-over listener that would
            // otherwise save the total.
            Quillon::BackendUserTables::UpdateMyMissionData(data.mid, accDistance);
            Complete();
        }
    });
    Listen(GameManager::onGameOver,
             [this] { Quillon::BackendUserTables::UpdateMyMissionData(data.mid, accDistance); });
}

// The player's rescue count grows when a run is credited; each rise counts.
void MissionRescueCat::Start() {
    accRescue = static_cast<int>(Quillon::BackendUserTables::GetMyMissionData<float>(data.mid, 0.f));
    lastCount_ = PlayerData::CatRescueCount();
    Listen(PlayerData::onCatRescueCount, [this](int now) {
        // A falling count only moves the baseline: from 5 to 8 adds 3, a drop to 0 adds nothing,
        // and a later 2 adds 2.
        if (now <= lastCount_) {
            lastCount_ = now;
            return;
        }
        accRescue += now - lastCount_;
        lastCount_ = now;
        Quillon::BackendUserTables::UpdateMyMissionData(data.mid, static_cast<float>(accRescue));
        if (accRescue >= data.Goal()) Complete();
    });
}

// ---- the player's collection ----

int MissionBuyCat::MyCharacterCount() { return PlayerData::CharHaveList.Count(); }

void MissionBuyCat::Check() {
    if (MyCharacterCount() >= data.Goal()) Complete();
}

void MissionBuyCat::Start() {
    Listen(PlayerData::CharHaveList.onValueChanged, [this](int) { Check(); });
    Check();
}

int MissionSkillUpgrade::GetSumUpgradeCount() {
    int sum = 0;
    for (SkillType t : {SkillType::INVINCIBLE, SkillType::FISH_MAGNET, SkillType::FISH_BOX, SkillType::FISH_BONUS})
        sum += PlayerData::GetPlayerUpgradeLev(t);
    return sum;
}

void MissionSkillUpgrade::Check() {
    if (GetSumUpgradeCount() >= data.Goal()) Complete();
}

void MissionSkillUpgrade::Start() {
    Listen(PlayerData::onPlayerUpgradeLv, [this](SkillType, int) { Check(); });
    Check();
}

}  // namespace Mewlark
