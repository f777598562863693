#pragma once
// The intro: an overlay that plays a short story once per process over the
// title (and again from the option popup). IntroAni's animator plays the
// state "Intro", whose clip raises "IntroPlayEnd" when the story part ends
// and "AllPlayEnd" at its very end. At the story's end the clip pauses and
// the overlay offers replay and close; close lets the rest of the clip play
// out, and its end hides the overlay. Skip jumps to the story's end.
#include <functional>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/render/animator.h"

namespace Mewlark {

class IntroAni : public platform::Component {
public:
    IntroAni() = default;
    IntroAni(const IntroAni& o) : Component(o), introAni(o.introAni) {}

    static constexpr const char* kState = "Intro";
    // Where the story part of the clip ends (normalised time).
    static constexpr float kStoryEnd = 0.9346939f;

    platform::Animator* introAni = nullptr;
    std::function<void()> onIntroPlayEnd;
    std::function<void()> onAllPlayEnd;

    void IntroPlayEnd();
    void AllPlayEnd();
    void SetPause(bool to);
    void ForceSkip();
    // From the start of the clip.
    void Restart();

    void OnEnable() override;
    void RemapReferences(const platform::Remapper& m) override { m.Remap(introAni); }
};

class IntroUI : public platform::Component {
public:
    IntroUI() = default;
    IntroUI(const IntroUI&) = default;

    IntroAni* introAni = nullptr;
    std::vector<platform::GameObject*> introPlayingBtns;
    std::vector<platform::GameObject*> introPlayEndBtns;

    void Play();
    void OnIntroPlayEnd();
    void OnAniPlayEnd();
    void OnSkipClicked();
    void OnReplayClicked();
    void OnCloseClicked();

    void RemapReferences(const platform::Remapper& m) override;

private:
    void ShowButtons(bool playing);
};

}  // namespace Mewlark
