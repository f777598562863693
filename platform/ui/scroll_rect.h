#pragma once
// ScrollRect: a viewport over a larger content rectangle that the pointer
// drags. Elastic movement lets the content be pulled past an edge and
// springs it back when released; inertia keeps it gliding after a flick.
//
// normalizedPosition: (0, 0) shows the content's lower-left corner, (1, 1)
// its upper-left/right: vertical 1 is the top of a list, 0 its bottom. While
// the content is pulled past an edge the value goes beyond 0..1 (above 1
// past the top, below 0 past the bottom); lists load more on that. When the
// content is not larger than the viewport the value on that axis is 0 or 1.
// onValueChanged runs in LateUpdate whenever the content moved.
//
// Real time: scrolling ignores the time scale.
#include "platform/base/math.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_event.h"

namespace platform::ui {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    ScrollRect() = default;
    ScrollRect(const ScrollRect&) = default;

    RectTransform* content = nullptr;
    RectTransform* viewport = nullptr;  // null: this object's rectangle
    bool horizontal = false;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    UIEvent<Vector2> onValueChanged;

    Vector2 normalizedPosition();
    void SetNormalizedPosition(Vector2 v);
    float horizontalNormalizedPosition();
    float verticalNormalizedPosition();
    void SetHorizontalNormalizedPosition(float v);
    void SetVerticalNormalizedPosition(float v);
    Vector2 velocity() const { return velocity_; }
    void StopMovement() { velocity_ = {0, 0}; }
    bool isDragging() const { return dragging_; }

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
    void RemapReferences(const Remapper& m) override;

private:
    struct Bounds {
        Vector2 min, max;
        Vector2 size() const { return max - min; }
        Vector2 center() const { return (min + max) * 0.5f; }
    };
    RectTransform* viewRect() const;
    void UpdateBounds();
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 p);
    float NormalizedOnAxis(int axis) const;
    void SetNormalizedOnAxis(float v, int axis);

    Bounds viewBounds_, contentBounds_, prevViewBounds_, prevContentBounds_;
    Vector2 prevPosition_;
    Vector2 velocity_;
    Vector2 pointerStartLocal_;
    Vector2 contentStartPosition_;
    bool dragging_ = false;
    bool hasPrev_ = false;
};

}  // namespace platform::ui
