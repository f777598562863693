#pragma once
// Slider: a value between minValue and maxValue (whole numbers optionally),
// shown by a fill rectangle and a handle; pressing or dragging on it sets the
// value from the pointer. onValueChanged runs whenever the value changes,
// including when a new range or whole-number setting moves it.
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

namespace platform::ui {

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Slider() = default;
    Slider(const Slider&) = default;

    RectTransform* fillRect = nullptr;
    RectTransform* handleRect = nullptr;
    Direction direction = Direction::LeftToRight;
    UIEvent<float> onValueChanged;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    bool wholeNumbers() const { return whole_; }
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetRange(float min, float max);
    void SetWholeNumbers(bool on);

    float value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float n);

    // A user move to a value (from code): only while interactable.
    bool SlideTo(float v);

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.Use(); }
    void RemapReferences(const Remapper& m) override;

    void UpdateVisuals();

private:
    void Set(float v, bool notify);
    float ClampValue(float v) const;
    void UpdateDrag(const PointerEventData& e);
    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
};

}  // namespace platform::ui
