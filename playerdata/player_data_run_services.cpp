/*
 * Answers the run's requests by forwarding them to the static stores, keeping no player values of
 * its own. Setters pass through PlayerData, so its change events fire for the run's writes too.
 * Upgrade levels must be preloaded before they are asked for, and music changes are passed on as
 * an event of this object.
 */
#include "playerdata/player_data_run_services.h"

#include "playerdata/player_data.h"
#include "playerdata/player_settings.h"
#include "playerdata/skill_data.h"

namespace Mewlark {

// The settings event carries no value, so the handler reads the switch and sends its state on. The
// handler captures this and must not run once the object is gone.
PlayerDataRunServices::PlayerDataRunServices()
    : musicChanged_(PlayerSettings::OnMusicChanged, [this] { onMusicChanged.Invoke(PlayerSettings::IsMusicOn()); }) {}

float PlayerDataRunServices::MaxMoveRecord() { return PlayerData::MaxMoveRecord(); }
void PlayerDataRunServices::SetMaxMoveRecord(float v) { PlayerData::SetMaxMoveRecord(v); }
int PlayerDataRunServices::FishCount() { return PlayerData::FishCount(); }
void PlayerDataRunServices::SetFishCount(int v) { PlayerData::SetFishCount(v); }
int PlayerDataRunServices::GoldFishCount() { return PlayerData::GoldFishCount(); }
void PlayerDataRunServices::SetGoldFishCount(int v) { PlayerData::SetGoldFishCount(v); }
int PlayerDataRunServices::CatRescueCount() { return PlayerData::CatRescueCount(); }
void PlayerDataRunServices::SetCatRescueCount(int v) { PlayerData::SetCatRescueCount(v); }
int PlayerDataRunServices::NowSelectedCharIdx() { return PlayerData::NowSelectedCharIdx(); }

void PlayerDataRunServices::PreloadUpgradeLevels() { PlayerData_IngamePreload::PreloadData(); }
// The number is cast unchecked; one that was not preloaded logs an error and gives 0.
int PlayerDataRunServices::PreloadedUpgradeLevel(int skillType) {
    return PlayerData_IngamePreload::GetPlayerUpgradeLev(static_cast<GlobalData::SkillType>(skillType));
}
// Uses the level passed in, not the preloaded one.
float PlayerDataRunServices::SkillValue(int skillType, int level) {
    return SkillData::GetInstance().GetSkillValue(static_cast<GlobalData::SkillType>(skillType), level);
}

RunControlType PlayerDataRunServices::ControlType() {
    // Converts by number, so both enums must give each control type the same value.
    return static_cast<RunControlType>(static_cast<int>(PlayerSettings::PlayerControlType()));
}
float PlayerDataRunServices::JoystickSensitivity() { return PlayerSettings::JoystickSensitivity(); }
float PlayerDataRunServices::TiltSensitivity() { return PlayerSettings::TiltSensitivity(); }
bool PlayerDataRunServices::IsMusicOn() { return PlayerSettings::IsMusicOn(); }
bool PlayerDataRunServices::IsEffectOn() { return PlayerSettings::IsFxOn(); }

// Without a wired cover, done runs before this call returns, so callers must be ready for that; an
// empty done is skipped. With a cover, calling done is the cover's job.
void PlayerDataRunServices::LoadingTurnTo(float alpha, std::function<void()> done) {
    if (loadingTurnTo) {
        loadingTurnTo(alpha, std::move(done));
    } else if (done) {
        done();
    }
}

}  // namespace Mewlark
