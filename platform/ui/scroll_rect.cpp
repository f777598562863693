/*
 * Moves a content rectangle behind a view by writing its anchored position, from three sources:
 * pointer drags, the per-frame glide or spring, and normalized positions set from code.
 * UpdateBounds measures both rectangles in the view's local space, and the edge corrections and
 * normalized values are computed from those stored bounds, so they have to be refreshed after a
 * move or a layout change. The drag handlers record a start point and place the content relative
 * to it. LateUpdate then animates a released content, or estimates the velocity of a dragged one,
 * and reports changes last.
 */
#include "platform/ui/scroll_rect.h"

#include <cmath>
#include <limits>

#include "platform/core/time.h"
#include "platform/ui/layout.h"

namespace platform::ui {
namespace {
// Damps a pull past the edge so that it approaches viewSize but never reaches it, keeping the sign
// of the pull. For 100 in a view of 500: 100 * 0.55 / 500 = 0.11, and (1 - 1 / 1.11) * 500 is
// about 49.5.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - (1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1))) * viewSize *
           (overStretching < 0 ? -1.f : 1.f);
}
// Moves current towards target like a critically damped spring, carrying velocity between calls.
// The polynomial in e approximates exp(-x), which keeps the step stable for a large dt.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime;
    float x = omega * dt;
    float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // The step passed the target, so it stops exactly there instead of swinging back.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = dt > 0 ? (out - target) / dt : 0;
    }
    return out;
}
float Get(Vector2 v, int a) { return a == 0 ? v.x : v.y; }
void Put(Vector2& v, int a, float f) { (a == 0 ? v.x : v.y) = f; }
}  // namespace

RectTransform* ScrollRect::viewRect() const { return viewport ? viewport : GetComponent<RectTransform>(); }

// Converts the content's world corners into the view's local space, so scale and rotation between
// the two are accounted for.
void ScrollRect::UpdateBounds() {
    RectTransform* vr = viewRect();
    if (!vr) return;
    Rect r = vr->rect();
    viewBounds_ = Bounds{{r.x, r.y}, {r.xMax(), r.yMax()}};
    if (!content) {
        contentBounds_ = Bounds{};
        return;
    }
    Vector3 c[4];
    content->GetWorldCorners(c);
    Vector2 mn{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vector2 mx{-mn.x, -mn.y};
    for (auto& p : c) {
        Vector2 l = vr->ScreenToLocal({p.x, p.y});
        mn = {std::min(mn.x, l.x), std::min(mn.y, l.y)};
        mx = {std::max(mx.x, l.x), std::max(mx.y, l.y)};
    }
    // A content smaller than the view counts as the view's size, placed by
    // its pivot, so it rests against the edge its pivot names.
    Vector2 size = mx - mn, center = (mn + mx) * 0.5f;
    Vector2 excess = viewBounds_.size() - size;
    Vector2 pivot = content->pivot();
    if (excess.x > 0) {
        center.x -= excess.x * (pivot.x - 0.5f);
        size.x = viewBounds_.size().x;
    }
    // For a view 500 high, a content 300 high and pivot y 1, the excess is 200: the centre drops
    // by 100 and the height becomes 500, which leaves the top edge where it was.
    if (excess.y > 0) {
        center.y -= excess.y * (pivot.y - 0.5f);
        size.y = viewBounds_.size().y;
    }
    contentBounds_ = Bounds{center - size * 0.5f, center + size * 0.5f};
}

// Returns the correction that would bring the content back to the view's edge if it first moved by
// delta; nothing is moved here. UpdateBounds makes the content at least as large as the view, so
// at most one side per axis can show a gap. A left edge 10 inside the view gives offset.x = -10.
// Gaps up to 0.001 are ignored so rounding does not start a correction.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset{0, 0};
    if (movementType == MovementType::Unrestricted) return offset;
    Vector2 mn = contentBounds_.min, mx = contentBounds_.max;
    if (horizontal) {
        mn.x += delta.x;
        mx.x += delta.x;
        float maxOffset = viewBounds_.max.x - mx.x;
        float minOffset = viewBounds_.min.x - mn.x;
        if (minOffset < -0.001f)
            offset.x = minOffset;
        else if (maxOffset > 0.001f)
            offset.x = maxOffset;
    }
    if (vertical) {
        mn.y += delta.y;
        mx.y += delta.y;
        float maxOffset = viewBounds_.max.y - mx.y;
        float minOffset = viewBounds_.min.y - mn.y;
        if (maxOffset > 0.001f)
            offset.y = maxOffset;
        else if (minOffset < -0.001f)
            offset.y = minOffset;
    }
    return offset;
}

// An axis that is switched off keeps its current coordinate. The bounds are measured again after a
// move because later steps in the same frame read them.
void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
    if (!content) return;
    Vector2 cur = content->anchoredPosition();
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    if (p != cur) {
        content->SetAnchoredPosition(p);
        UpdateBounds();
    }
}

// The hidden length below or left of the view divided by the total hidden length: content 1000,
// view 400 and content minimum 150 below the view's give 150 / 600 = 0.25. A content that fits has
// nothing hidden, so it gets 0 or 1 without dividing.
float ScrollRect::NormalizedOnAxis(int a) const {
    float cs = Get(contentBounds_.size(), a), vs = Get(viewBounds_.size(), a);
    float vmin = Get(viewBounds_.min, a), cmin = Get(contentBounds_.min, a);
    if (cs <= vs || std::fabs(cs - vs) < 1e-4f) return vmin > cmin ? 1.f : 0.f;
    return (vmin - cmin) / (cs - vs);
}

// The inverse of NormalizedOnAxis: with 600 hidden, v = 0.25 puts the content's minimum 150 below
// the view's. The layout is rebuilt first because the result depends on the content's current
// size. v is not clamped, and the axis moves even when dragging along it is switched off.
void ScrollRect::SetNormalizedOnAxis(float v, int a) {
    if (!content) return;
    LayoutRebuilder::ForceRebuildLayoutImmediate(content);
    UpdateBounds();
    float hidden = Get(contentBounds_.size(), a) - Get(viewBounds_.size(), a);
    float contentMin = Get(viewBounds_.min, a) - v * hidden;
    float shift = contentMin - Get(contentBounds_.min, a);
    Vector2 p = content->anchoredPosition();
    Put(p, a, Get(p, a) + shift);
    if (std::fabs(shift) > 0.001f) {
        content->SetAnchoredPosition(p);
        // Left in place, the old glide would carry the content away from the position just set.
        Put(velocity_, a, 0);
        UpdateBounds();
    }
}

Vector2 ScrollRect::normalizedPosition() {
    UpdateBounds();
    return {NormalizedOnAxis(0), NormalizedOnAxis(1)};
}
float ScrollRect::horizontalNormalizedPosition() {
    UpdateBounds();
    return NormalizedOnAxis(0);
}
float ScrollRect::verticalNormalizedPosition() {
    UpdateBounds();
    return NormalizedOnAxis(1);
}
void ScrollRect::SetNormalizedPosition(Vector2 v) {
    SetNormalizedOnAxis(v.x, 0);
    SetNormalizedOnAxis(v.y, 1);
}
void ScrollRect::SetHorizontalNormalizedPosition(float v) { SetNormalizedOnAxis(v, 0); }
void ScrollRect::SetVerticalNormalizedPosition(float v) { SetNormalizedOnAxis(v, 1); }

// Stops a glide. A content outside its edge can still spring back, since LateUpdate starts that
// from the offset alone.
void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != 0) return;
    velocity_ = {0, 0};
}

// Stores the pointer and content positions that OnDrag measures from, after a layout rebuild so
// that both belong to the current layout.
void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != 0 || !isActiveAndEnabled() || !content) return;
    LayoutRebuilder::ForceRebuildLayoutImmediate(content);
    UpdateBounds();
    pointerStartLocal_ = viewRect()->ScreenToLocal(e.position);
    contentStartPosition_ = content->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.button != 0 || !isActiveAndEnabled() || !content) return;
    Vector2 local = viewRect()->ScreenToLocal(e.position);
    UpdateBounds();
    // The total movement since the drag began is used, not the step since the last event, so
    // clamping and rubber damping do not accumulate.
    Vector2 pointerDelta = local - pointerStartLocal_;
    Vector2 position = contentStartPosition_ + pointerDelta;
    Vector2 offset = CalculateOffset(position - content->anchoredPosition());
    // This lands exactly on the edge. For Elastic, the lines below give back the damped part of
    // the pull: an offset of -100 in a view of 500 ends about 49.5 past the edge.
    position += offset;
    if (movementType == MovementType::Elastic) {
        if (offset.x != 0) position.x = position.x - RubberDelta(offset.x, viewBounds_.size().x);
        if (offset.y != 0) position.y = position.y - RubberDelta(offset.y, viewBounds_.size().y);
    }
    SetContentAnchoredPosition(position);
}

// The velocity is kept, so LateUpdate can continue the movement as a glide.
void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != 0) return;
    dragging_ = false;
}

// Makes the next LateUpdate record a fresh baseline without calling onValueChanged.
void ScrollRect::OnEnable() { hasPrev_ = false; }
void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = {0, 0};
}

// The order matters: layout, bounds, movement, velocity estimate, and only then the comparison
// that overwrites prevPosition_.
void ScrollRect::LateUpdate() {
    if (!content) return;
    LayoutRebuilder::ForceRebuildLayoutImmediate(content);
    UpdateBounds();
    float dt = Time::unscaledDeltaTime;
    Vector2 offset = CalculateOffset({0, 0});
    if (!dragging_ && (offset != Vector2{0, 0} || velocity_ != Vector2{0, 0}) && dt > 0) {
        Vector2 position = content->anchoredPosition();
        for (int a = 0; a < 2; ++a) {
            // Outside an edge the spring replaces the glide on that axis, starting from the
            // velocity the content already has.
            if (movementType == MovementType::Elastic && Get(offset, a) != 0) {
                float speed = Get(velocity_, a);
                float smooth = elasticity;
                Put(position, a,
                    SmoothDamp(Get(position, a), Get(position, a) + Get(offset, a), speed, smooth, dt));
                if (std::fabs(speed) < 1) speed = 0;
                Put(velocity_, a, speed);
            } else if (inertia) {
                // Raising the rate to dt makes the decay independent of frame rate: at 0.135, a
                // velocity of 1000 falls to 135 after one second.
                float v = Get(velocity_, a) * std::pow(decelerationRate, dt);
                if (std::fabs(v) < 1) v = 0;
                Put(velocity_, a, v);
                Put(position, a, Get(position, a) + v * dt);
            } else {
                Put(velocity_, a, 0);
            }
        }
        // Corrects the planned position before it is applied, so a clamped content does not show a
        // gap for a frame.
        if (movementType == MovementType::Clamped) {
            Vector2 off = CalculateOffset(position - content->anchoredPosition());
            position += off;
        }
        SetContentAnchoredPosition(position);
    }
    // prevPosition_ still holds the last recorded position here. Blending by dt * 10, about 0.17
    // at 60 frames per second, smooths out uneven pointer steps before release.
    if (dragging_ && inertia && dt > 0) {
        Vector2 nv = (content->anchoredPosition() - prevPosition_) / dt;
        velocity_ = Vector2::Lerp(velocity_, nv, dt * 10);
    }
    // Bounds are compared too, so resizing the view or content also raises the event.
    bool changed = !hasPrev_ || viewBounds_.min != prevViewBounds_.min || viewBounds_.max != prevViewBounds_.max ||
                   contentBounds_.min != prevContentBounds_.min || contentBounds_.max != prevContentBounds_.max ||
                   content->anchoredPosition() != prevPosition_;
    if (changed) {
        bool first = !hasPrev_;
        prevPosition_ = content->anchoredPosition();
        prevViewBounds_ = viewBounds_;
        prevContentBounds_ = contentBounds_;
        hasPrev_ = true;
        if (!first) onValueChanged.Invoke({NormalizedOnAxis(0), NormalizedOnAxis(1)});
    }
}

void ScrollRect::RemapReferences(const Remapper& m) {
    m.Remap(content);
    m.Remap(viewport);
    onValueChanged.Remap(m);
}

}  // namespace platform::ui
