#pragma once
// The on-screen steering controls of the run:
//   HoldButton      a button that reports being held and let go (left and
//                   right steering), or pressed down (the jump: a press acts
//                   at once, not on release);
//   JoystickSlider  the joystick, a slider from -1 to 1 that springs back to
//                   the middle when the thumb lets go.
#include "platform/ui/selectable.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_event.h"

namespace Mewlark {

class HoldButton : public platform::ui::Selectable {
public:
    HoldButton() = default;
    HoldButton(const HoldButton& o) : Selectable(o), onHold(o.onHold) {}

    // true when pressed, false when let go (or when the button goes away
    // while held).
    platform::ui::UIEvent<bool> onHold;
    bool held() const { return held_; }

    // From code, as a thumb would: only while interactable.
    bool PressDown();
    void Release();

    void OnPointerDown(platform::ui::PointerEventData& e) override;
    void OnPointerUp(platform::ui::PointerEventData& e) override;
    void OnDisable() override;
    void RemapReferences(const platform::Remapper& m) override {
        Selectable::RemapReferences(m);
        onHold.Remap(m);
    }

private:
    bool held_ = false;
};

class JoystickSlider : public platform::ui::Slider {
public:
    JoystickSlider() = default;
    JoystickSlider(const JoystickSlider&) = default;

    void OnPointerUp(platform::ui::PointerEventData& e) override;
    void OnDisable() override;
};

}  // namespace Mewlark
