/*
 * Freezes and restarts game time around the pause panel. The panel's active state is the paused
 * flag, and countdown_ is nonzero only while the resume routine runs, so pausing again can cancel
 * it.
 */
#include "runui/pause_ui.h"

#include "platform/core/time.h"
#include "platform/tween/tween.h"

namespace Mewlark {
using platform::Time;
using platform::Tween;

bool PauseUI::isShown() const { return gameObject()->activeSelf(); }

void PauseUI::RemapReferences(const platform::Remapper& m) {
    m.Remap(popup);
    m.Remap(pauseText);
}

void PauseUI::OnPause() {
    if (countdown_) StopRoutine(countdown_);
    countdown_ = 0;
    gameObject()->SetActive(true);
    if (popup) popup->SetActive(true);
    if (pauseText) pauseText->gameObject()->SetActive(false);
    Time::timeScale = 0;
}

void PauseUI::OnResume(bool resumeNow) {
    // Keeps a stray resume from setting the time scale to 1 while something else has slowed the
    // game.
    if (!isShown()) return;  // not paused
    if (resumeNow) {
        if (countdown_) StopRoutine(countdown_);
        countdown_ = 0;
        Time::timeScale = 1;
        gameObject()->SetActive(false);
        return;
    }
    if (countdown_) return;  // already counting down
    if (popup) popup->SetActive(false);
    if (pauseText) pauseText->gameObject()->SetActive(true);
    countdown_ = StartRoutine(ResumeCountdown());
}

void PauseUI::ShowNumber(const char* n) {
    if (!pauseText) return;
    pauseText->SetText(n);
    platform::Transform* t = pauseText->transform();
    Tween::Kill(t);
    t->SetLocalScale({1.6f, 1.6f, 1});
    // SetUpdate(true) runs the tween on real time; at time scale 0 it would stand still.
    Tween::Scale(t, 1.f, 0.3f).SetEase(platform::Ease::OutBack).SetUpdate(true);
}

platform::Routine PauseUI::ResumeCountdown() {
    for (const char* n : {"3", "2", "1"}) {
        ShowNumber(n);
        // Three waits of 0.75 s give 2.25 s before the game moves again.
        co_await platform::WaitRealSeconds(kCountSeconds);
    }
    countdown_ = 0;
    Time::timeScale = 1;
    gameObject()->SetActive(false);
}

}  // namespace Mewlark
