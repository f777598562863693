/*
 * Drives the intro overlay from its clip's events and its buttons. IntroAni forwards the
 * animator's named events to two callbacks, which IntroUI::Play sets each time the overlay is
 * shown. Those callbacks, like the skip and close buttons, act through the animator's speed and
 * play position and through which button set is active.
 */
#include "lobby/intro_ui.h"

namespace Mewlark {

void IntroAni::OnEnable() {
    if (!introAni) return;
    // The handler stays on the animator, so it holds a weak handle and does nothing once this
    // component is gone.
    platform::Weak<IntroAni> self(this);
    introAni->onEvent = [self](platform::Animator&, const std::string& name) {
        IntroAni* a = self.get();
        if (!a) return;
        if (name == "IntroPlayEnd") a->IntroPlayEnd();
        else if (name == "AllPlayEnd") a->AllPlayEnd();
    };
}

void IntroAni::IntroPlayEnd() {
    if (onIntroPlayEnd) onIntroPlayEnd();
}

void IntroAni::AllPlayEnd() {
    if (onAllPlayEnd) onAllPlayEnd();
}

void IntroAni::SetPause(bool to) {
    if (introAni) introAni->speed = to ? 0.f : 1.f;
}

void IntroAni::ForceSkip() {
    if (introAni) introAni->Play(kState, 0, kStoryEnd);
}

void IntroAni::Restart() {
    if (introAni) introAni->Play(kState, 0, 0);
}

void IntroUI::RemapReferences(const platform::Remapper& m) {
    m.Remap(introAni);
    m.Remap(introPlayingBtns);
    m.Remap(introPlayEndBtns);
}

void IntroUI::ShowButtons(bool playing) {
    for (auto* b : introPlayingBtns)
        if (b) b->SetActive(playing);
    for (auto* b : introPlayEndBtns)
        if (b) b->SetActive(!playing);
}

void IntroUI::Play() {
    gameObject()->SetActive(true);
    if (introAni) {
        introAni->Restart();
        // The end of the story leaves the speed at 0, and without this a replay would stand still
        // on its first frame.
        introAni->SetPause(false);
        platform::Weak<IntroUI> self(this);
        introAni->onIntroPlayEnd = [self] {
            if (IntroUI* u = self.get()) u->OnIntroPlayEnd();
        };
        introAni->onAllPlayEnd = [self] {
            if (IntroUI* u = self.get()) u->OnAniPlayEnd();
        };
    }
    ShowButtons(true);
}

void IntroUI::OnIntroPlayEnd() {
    if (introAni) introAni->SetPause(true);
    ShowButtons(false);
}

void IntroUI::OnAniPlayEnd() { gameObject()->SetActive(false); }

void IntroUI::OnSkipClicked() {
    if (introAni) introAni->ForceSkip();
    // Pausing and swapping the buttons happens here directly, so a skip does not depend on the
    // clip raising its event after the jump.
    OnIntroPlayEnd();
}

void IntroUI::OnReplayClicked() {
    gameObject()->SetActive(false);
    Play();
}

void IntroUI::OnCloseClicked() {
    for (auto* b : introPlayEndBtns)
        if (b) b->SetActive(false);
    if (introAni) introAni->SetPause(false);
}

}  // namespace Mewlark
