#pragma once
// What the run session asks of the run's HUD. The run HUD (MainGameUI)
// implements it; HeadlessRunHud keeps the session's timing where no HUD is
// built (tests, the headless game before the HUD exists).
#include <functional>

#include "platform/core/game_object.h"

namespace Mewlark {

class RunHud {
public:
    virtual ~RunHud() = default;
    virtual void Init() = 0;
    virtual void GameStart() = 0;
    // The "Ready" / "Go!" countdown; onEnd runs when it is over.
    virtual void PlayGameStartAni(std::function<void()> onEnd) = 0;
    virtual void AddCatchFishCount(int amount) = 0;
    virtual void AddPlusFish(int fish, int goldFish) = 0;
    virtual void OnSkillShow(int skillType, float value) = 0;  // with a duration
    virtual void OnSkillShow(int skillType) = 0;               // without
    virtual void GameOver() = 0;
    virtual void OnContinue() = 0;
};

// A HUD with no widgets: the countdown takes its usual 2 s of game time.
class HeadlessRunHud : public platform::Component, public RunHud {
public:
    float countdownSeconds = 2.f;
    int fishAdded = 0, plusFish = 0, plusGoldFish = 0, skillShows = 0, gameOvers = 0, continues = 0;
    void Init() override {}
    void GameStart() override {}
    void PlayGameStartAni(std::function<void()> onEnd) override { Invoke(countdownSeconds, std::move(onEnd)); }
    void AddCatchFishCount(int amount) override { fishAdded += amount; }
    void AddPlusFish(int fish, int goldFish) override {
        plusFish += fish;
        plusGoldFish += goldFish;
    }
    void OnSkillShow(int, float) override { ++skillShows; }
    void OnSkillShow(int) override { ++skillShows; }
    void GameOver() override { ++gameOvers; }
    void OnContinue() override { ++continues; }
};

}  // namespace Mewlark
