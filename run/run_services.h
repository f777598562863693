#pragma once
// What the run needs from the layers above the game core: the player's stored
// values, the skill table, the device settings and the loading cover. The
// scene set-up installs the real implementation (backed by PlayerData,
// PlayerSettings, SkillData and LoadingUI); without one, an in-memory
// implementation serves, so the game core runs and is tested on its own.
#include <functional>
#include <map>
#include <memory>

#include "platform/core/event.h"

namespace Mewlark {

// Steering control types, as the settings store them.
enum class RunControlType { Tilt = 0, Joystick = 1, Button = 2 };

class RunServices {
public:
    virtual ~RunServices() = default;

    // Player data
    virtual float MaxMoveRecord() = 0;
    virtual void SetMaxMoveRecord(float v) = 0;
    virtual int FishCount() = 0;
    virtual void SetFishCount(int v) = 0;
    virtual int GoldFishCount() = 0;
    virtual void SetGoldFishCount(int v) = 0;
    virtual int CatRescueCount() = 0;
    virtual void SetCatRescueCount(int v) = 0;
    virtual int NowSelectedCharIdx() = 0;
    // Snapshot of the skill levels for one run, then reads from it.
    virtual void PreloadUpgradeLevels() = 0;
    virtual int PreloadedUpgradeLevel(int skillType) = 0;
    // Skill table
    virtual float SkillValue(int skillType, int level) = 0;

    // Settings
    virtual RunControlType ControlType() = 0;
    virtual float JoystickSensitivity() = 0;
    virtual float TiltSensitivity() = 0;
    virtual bool IsMusicOn() = 0;
    virtual bool IsEffectOn() = 0;
    // Raised with the new value when the music switch changes. Process-wide,
    // so listeners that outlive one installed implementation (the sound
    // manager is kept across scenes) never hold a dead event.
    static inline platform::Event<bool> onMusicChanged;

    // Loading cover: fade to alpha (0 off, 1 on), then call done.
    virtual void LoadingTurnTo(float alpha, std::function<void()> done) = 0;

    static RunServices& Get();
    static void Install(std::shared_ptr<RunServices> services);  // null: back to the in-memory one
};

// In-memory implementation: defaults of a new player (2000 fish, 10 gold fish)
// and of fresh settings.
class MemoryRunServices : public RunServices {
public:
    float maxMoveRecord = 0;
    int fish = 2000, goldFish = 10, catRescue = 0, selectedChar = 0;
    std::map<int, int> upgradeLevels;   // by skill type
    std::map<int, int> preloaded;
    std::function<float(int, int)> skillValue;  // default: 3 s + 0.5 s a level; FISH_BOX 20 + 5 a level
    RunControlType controlType = RunControlType::Button;
    float joystickSensitivity = 1, tiltSensitivity = 0.5f;
    bool musicOn = true, effectOn = true;

    float MaxMoveRecord() override { return maxMoveRecord; }
    void SetMaxMoveRecord(float v) override { maxMoveRecord = v; }
    int FishCount() override { return fish; }
    void SetFishCount(int v) override { fish = v; }
    int GoldFishCount() override { return goldFish; }
    void SetGoldFishCount(int v) override { goldFish = v; }
    int CatRescueCount() override { return catRescue; }
    void SetCatRescueCount(int v) override { catRescue = v; }
    int NowSelectedCharIdx() override { return selectedChar; }
    void PreloadUpgradeLevels() override {
        preloaded.clear();
        for (int s = 1; s <= 4; ++s) preloaded[s] = upgradeLevels.count(s) ? upgradeLevels[s] : 0;
    }
    int PreloadedUpgradeLevel(int s) override;
    float SkillValue(int s, int level) override {
        if (skillValue) return skillValue(s, level);
        return s == 3 ? 20.f + 5.f * static_cast<float>(level) : 3.f + 0.5f * static_cast<float>(level);
    }
    RunControlType ControlType() override { return controlType; }
    float JoystickSensitivity() override { return joystickSensitivity; }
    float TiltSensitivity() override { return tiltSensitivity; }
    bool IsMusicOn() override { return musicOn; }
    bool IsEffectOn() override { return effectOn; }
    void SetMusicOn(bool on) {
        musicOn = on;
        onMusicChanged.Invoke(on);
    }
    // The loading cover, when the scene set-up has one; else done at once.
    std::function<void(float alpha, std::function<void()> done)> loadingTurnTo;
    void LoadingTurnTo(float alpha, std::function<void()> done) override {
        if (loadingTurnTo) loadingTurnTo(alpha, std::move(done));
        else if (done) done();
    }
};

}  // namespace Mewlark
