/*
 * Turns held arrow keys into steps of a slider. Each frame Update first settles which slider owns
 * the keys, through the weak pointer shared by the class, then reads a direction. A new press or a
 * change of direction moves at once; a held key moves when a countdown in unscaled time runs out.
 * Losing the keys or releasing them clears the held direction, so the next press starts afresh.
 */
#include "runui/slider_keys.h"

#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/ui/rect_transform.h"

namespace Mewlark {
using platform::Input;
using platform::KeyCode;

float SliderKeys::StepSize() const {
    if (step > 0) return step;
    if (!slider) return 0;
    if (slider->wholeNumbers()) return 1;
    return (slider->maxValue() - slider->minValue()) / 50.f;
}

bool SliderKeys::Contains(platform::Vector2 screen) const {
    auto* rt = platform::ui::RectTransform::Of(slider->gameObject());
    if (!rt) return false;
    platform::Vector3 c[4];
    rt->GetWorldCorners(c);
    // c[0] is taken as the lowest corner and c[2] as the highest, which holds for an unrotated
    // rectangle.
    return screen.x >= c[0].x && screen.x <= c[2].x && screen.y >= c[0].y && screen.y <= c[2].y;
}

void SliderKeys::OnDisable() {
    // Another slider may own the keys by now, so only this one's own claim is dropped.
    if (focused_.get() == this) focused_ = {};
    heldDir_ = 0;
}

void SliderKeys::Update() {
    if (!slider) return;
    // A press on the slider gives it the keys; a press elsewhere takes them away.
    if (Input::GetMouseButtonDown(0)) {
        if (Contains(Input::mousePosition())) Focus();
        else if (focused_.get() == this) focused_ = {};
    }
    if (slider->isPressed()) Focus();
    if (focused_.get() != this || !slider->IsInteractable()) {
        heldDir_ = 0;
        return;
    }
    int dir = 0;
    if (Input::GetKey(KeyCode::RightArrow) || Input::GetKey(KeyCode::UpArrow)) ++dir;
    if (Input::GetKey(KeyCode::LeftArrow) || Input::GetKey(KeyCode::DownArrow)) --dir;
    bool pressedNow = Input::GetKeyDown(KeyCode::RightArrow) || Input::GetKeyDown(KeyCode::UpArrow) ||
                      Input::GetKeyDown(KeyCode::LeftArrow) || Input::GetKeyDown(KeyCode::DownArrow);
    if (dir == 0) {
        heldDir_ = 0;
        return;
    }
    bool move = false;
    if (pressedNow || dir != heldDir_) {
        heldDir_ = dir;
        heldFor_ = 0;
        repeatIn_ = kRepeatDelay;
        move = true;
    } else {
        heldFor_ += platform::Time::unscaledDeltaTime;
        repeatIn_ -= platform::Time::unscaledDeltaTime;
        if (repeatIn_ <= 0) {
            // Adding to the remainder instead of resetting it keeps the average rate: at -0.01 the
            // next wait is 0.05 s.
            repeatIn_ += kRepeatSeconds;
            move = true;
        }
    }
    if (move) slider->SlideTo(slider->value() + static_cast<float>(dir) * StepSize());
}

}  // namespace Mewlark
