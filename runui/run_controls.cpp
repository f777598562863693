/*
 * Turns pointer events into steering input that cannot stay stuck: letting go or being disabled
 * ends a hold and centres the joystick.
 */
#include "runui/run_controls.h"

namespace Mewlark {
using platform::ui::PointerEventData;

bool HoldButton::PressDown() {
    // held_ pairs the events: a repeated press sends no second true, and Release sends false only
    // after a press.
    if (!IsInteractable() || held_) return false;
    held_ = true;
    onHold.Invoke(true);
    return true;
}

void HoldButton::Release() {
    if (!held_) return;
    held_ = false;
    onHold.Invoke(false);
}

void HoldButton::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button == 0) PressDown();
}

void HoldButton::OnPointerUp(PointerEventData& e) {
    Selectable::OnPointerUp(e);
    if (e.button == 0) Release();
}

void HoldButton::OnDisable() {
    Selectable::OnDisable();
    Release();
}

void JoystickSlider::OnPointerUp(PointerEventData& e) {
    Slider::OnPointerUp(e);
    SetValue(0);
}

void JoystickSlider::OnDisable() {
    Slider::OnDisable();
    SetValue(0);
}

}  // namespace Mewlark
