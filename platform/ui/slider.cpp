/*
 * Keeps a value inside a range and mirrors it in the anchors of a fill and a handle. Value and
 * range changes go through Set, which clamps, redraws and then notifies; pointer input is first
 * turned into a 0..1 fraction along the slide direction. The anchors are fractions of the parent
 * rectangle, so the graphics follow a resize without a new value.
 */
#include "platform/ui/slider.h"

#include <cmath>

namespace platform::ui {

// The bounds are sorted because std::clamp requires low <= high, while min_ may be above max_.
float Slider::ClampValue(float v) const {
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    if (whole_) v = std::round(v);
    return v;
}

void Slider::Set(float v, bool notify) {
    float nv = ClampValue(v);
    if (nv == value_) {
        // The value can stay the same while the range around it changes, so the graphics are
        // refreshed even without a notification.
        UpdateVisuals();
        return;
    }
    value_ = nv;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::SetMinValue(float v) {
    if (v == min_) return;
    min_ = v;
    Set(value_, true);
}
void Slider::SetMaxValue(float v) {
    if (v == max_) return;
    max_ = v;
    Set(value_, true);
}
void Slider::SetRange(float lo, float hi) {
    if (lo == min_ && hi == max_) return;
    min_ = lo;
    max_ = hi;
    Set(value_, true);
}
void Slider::SetWholeNumbers(bool on) {
    if (on == whole_) return;
    whole_ = on;
    Set(value_, true);
}

// Also works for a reversed range: min 10, max 0 and value 7.5 give -2.5 / -10 = 0.25. An empty
// range returns 0 to avoid dividing by zero.
float Slider::normalizedValue() const {
    if (min_ == max_) return 0;
    return std::clamp((value_ - min_) / (max_ - min_), 0.f, 1.f);
}

void Slider::SetNormalizedValue(float n) { SetValue(min_ + (max_ - min_) * std::clamp(n, 0.f, 1.f)); }

bool Slider::SlideTo(float v) {
    if (!IsInteractable()) return false;
    SetValue(v);
    return true;
}

void Slider::UpdateVisuals() {
    float n = normalizedValue();
    bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    int axis = (direction == Direction::LeftToRight || direction == Direction::RightToLeft) ? 0 : 1;
    auto set = [&](RectTransform* rt, bool fill) {
        if (!rt) return;
        Vector2 amin = rt->anchorMin(), amax = rt->anchorMax();
        // At n = 0.25 a reversed direction fills 0.75 to 1 and puts the handle at 0.75; a forward
        // one fills 0 to 0.25.
        float lo = fill ? (reverse ? 1 - n : 0.f) : (reverse ? 1 - n : n);
        float hi = fill ? (reverse ? 1.f : n) : lo;
        if (axis == 0) {
            amin.x = lo;
            amax.x = hi;
        } else {
            amin.y = lo;
            amax.y = hi;
        }
        if (amin != rt->anchorMin() || amax != rt->anchorMax()) rt->SetAnchors(amin, amax);
    };
    set(fillRect, true);
    set(handleRect, false);
}

// Measures within the handle's parent, or else the fill's, because their anchors are fractions of
// that rectangle. With r.x = -100, width 200 and a pointer at 50, n is 0.75, or 0.25 from right to
// left.
void Slider::UpdateDrag(const PointerEventData& e) {
    RectTransform* area = nullptr;
    if (handleRect && handleRect->parentRect()) area = handleRect->parentRect();
    else if (fillRect && fillRect->parentRect()) area = fillRect->parentRect();
    else area = GetComponent<RectTransform>();
    if (!area) return;
    Vector2 l = area->ScreenToLocal(e.position);
    Rect r = area->rect();
    bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    float len = horizontal ? r.width : r.height;
    if (len <= 0) return;
    float n = horizontal ? (l.x - r.x) / len : (l.y - r.y) / len;
    n = std::clamp(n, 0.f, 1.f);
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) n = 1 - n;
    SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button != 0 || !IsInteractable()) return;
    UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
    if (e.button != 0 || !IsInteractable()) return;
    UpdateDrag(e);
}

void Slider::RemapReferences(const Remapper& m) {
    Selectable::RemapReferences(m);
    m.Remap(fillRect);
    m.Remap(handleRect);
    onValueChanged.Remap(m);
}

}  // namespace platform::ui
