#pragma once
// Small UI pieces of the lobby and its popups.
//
// UIButtonFx: on a button; plays the click sound through the sound manager on
// click, and gives the button its feel on desktop and touch: a little larger
// while the pointer hovers it, smaller while it is held.
// UITap: a tab bar. Selecting a tab shows its "active" look and every other
// tab's "deactive" look, puts the tabs back in order and draws the selected
// one above its neighbours.
#include <memory>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/ui/selectable.h"

namespace Mewlark {

class UIButtonFx : public platform::Component {
public:
    UIButtonFx() = default;
    UIButtonFx(const UIButtonFx&) = default;

    static constexpr float kHoverScale = 1.05f;
    static constexpr float kPressScale = 0.94f;

    platform::AudioSource* audioSource = nullptr;

    void Start() override;
    void Update() override;
    void OnClicked();
    // 0 rest, 1 hovered, 2 pressed (what the button shows now).
    int visualState() const { return state_; }

    void RemapReferences(const platform::Remapper& m) override { m.Remap(audioSource); }

private:
    platform::ui::Button* button_ = nullptr;
    int state_ = -1;
};

class UITap : public platform::Component {
public:
    struct MyTap {
        platform::ui::Button* button = nullptr;
        platform::GameObject* active = nullptr;
        platform::GameObject* deactive = nullptr;
    };

    UITap() = default;
    UITap(const UITap&) = default;

    std::vector<MyTap> taps;
    int selectIndex = 0;

    void Start() override;
    void OnClickTap(platform::ui::Button* button);

    void RemapReferences(const platform::Remapper& m) override;
};

}  // namespace Mewlark
