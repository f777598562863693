#pragma once
// What the run asks of the layers above the game core, answered by the real
// stores: PlayerData, PlayerData_IngamePreload, SkillData and PlayerSettings.
// The loading cover is a function slot that the scene set-up wires to the
// loading UI; unwired, a fade completes at once.
#include <functional>

#include "platform/core/event.h"
#include "run/run_services.h"

namespace Mewlark {

class PlayerDataRunServices : public RunServices {
public:
    PlayerDataRunServices();

    float MaxMoveRecord() override;
    void SetMaxMoveRecord(float v) override;
    int FishCount() override;
    void SetFishCount(int v) override;
    int GoldFishCount() override;
    void SetGoldFishCount(int v) override;
    int CatRescueCount() override;
    void SetCatRescueCount(int v) override;
    int NowSelectedCharIdx() override;
    void PreloadUpgradeLevels() override;
    int PreloadedUpgradeLevel(int skillType) override;
    float SkillValue(int skillType, int level) override;

    RunControlType ControlType() override;
    float JoystickSensitivity() override;
    float TiltSensitivity() override;
    bool IsMusicOn() override;
    bool IsEffectOn() override;

    void LoadingTurnTo(float alpha, std::function<void()> done) override;

    // Wired by the scene set-up to the loading cover: fade to alpha, then done.
    std::function<void(float alpha, std::function<void()> done)> loadingTurnTo;

private:
    platform::EventSubscription musicChanged_;
};

}  // namespace Mewlark
