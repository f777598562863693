#pragma once
// PauseUI: the pause panel of the run. Pausing stops game time (time scale
// 0) and shows the menu; resuming either counts "3", "2", "1" (0.75 s of real
// time each) before the game runs again, or, for a restart or a game over,
// ends the pause at once.
#include "platform/core/game_object.h"
#include "platform/ui/text.h"

namespace Mewlark {

class PauseUI : public platform::Component {
public:
    PauseUI() = default;
    PauseUI(const PauseUI&) = default;

    static constexpr float kCountSeconds = 0.75f;  // real time per number

    platform::GameObject* popup = nullptr;  // the pause menu
    platform::ui::Text* pauseText = nullptr;  // the resume countdown

    // The panel is up (paused, or counting down to resume).
    bool isShown() const;
    bool isCountingDown() const { return countdown_ != 0; }

    void OnPause();
    void OnResume(bool resumeNow);

    void RemapReferences(const platform::Remapper& m) override;

private:
    platform::Routine ResumeCountdown();
    void ShowNumber(const char* n);
    platform::RoutineHandle countdown_ = 0;
};

}  // namespace Mewlark
