#pragma once
// RectTransform: the rectangle of a UI object inside its parent's rectangle.
//
// The object's Transform stays the one source of placement: the anchored
// position is the offset of the pivot from the anchor reference point (the
// point of the parent's rectangle at lerp(anchorMin, anchorMax, pivot)), and
// localPosition.xy = reference point + anchoredPosition. When the parent's
// rectangle or this one's anchors or pivot change, the anchored position is
// kept and the local position follows; when someone moves the Transform
// directly (a tween, SetPosition), the anchored position follows the move.
//
// UI world space is screen pixels (origin bottom-left, y up): a root Canvas
// places its object at the screen centre with its scale factor.
#include "platform/base/math.h"
#include "platform/core/game_object.h"
#include "platform/core/screen.h"

namespace platform::ui {

class LayoutGroup;
class LayoutElement;
class ContentSizeFitter;
class Graphic;
class CanvasGroup;
class RectMask2D;
class Shadow;
class Canvas;
class GrayscaleEffect;

// The UI components of one object, looked up once and kept until the
// object's component list changes (the per-frame passes read them).
struct UiNode {
    LayoutGroup* layoutGroup = nullptr;
    LayoutElement* layoutElement = nullptr;
    ContentSizeFitter* fitter = nullptr;
    Graphic* graphic = nullptr;
    CanvasGroup* group = nullptr;
    RectMask2D* mask = nullptr;
    Shadow* shadow = nullptr;
    Canvas* canvas = nullptr;
    GrayscaleEffect* grayscale = nullptr;
};

// The UI node of an object (empty for an object without a RectTransform).
const UiNode& NodeOf(const GameObject* go);

// A looked-up reference that a copy of its holder looks up again.
template <typename T>
struct CachedRef {
    Weak<T> ref;
    CachedRef() = default;
    CachedRef(const CachedRef&) {}
    CachedRef& operator=(const CachedRef&) {
        ref = Weak<T>();
        return *this;
    }
};

class RectTransform : public Component {
public:
    RectTransform() = default;
    // A copy looks its neighbours up afresh.
    RectTransform(const RectTransform& o)
        : Component(o),
          layout(o.layout),
          anchorMin_(o.anchorMin_),
          anchorMax_(o.anchorMax_),
          pivot_(o.pivot_),
          sizeDelta_(o.sizeDelta_),
          anchoredPos_(o.anchoredPos_),
          lastLocal_(o.lastLocal_),
          synced_(o.synced_) {}

    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);
    void SetPivot(Vector2 v);
    void SetSizeDelta(Vector2 v);

    Vector2 anchoredPosition();
    void SetAnchoredPosition(Vector2 v);

    // Offsets of the lower-left and upper-right corners from their anchors.
    Vector2 offsetMin();
    Vector2 offsetMax();
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);

    // The rectangle in local space (origin at the pivot).
    Rect rect() const;
    Vector2 size() const {
        Rect r = rect();
        return {r.width, r.height};
    }

    enum class Axis { Horizontal = 0, Vertical = 1 };
    // Sets the width or height, keeping the anchors (sizeDelta adjusts).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors at the edges (0,0)-(1,1) with zero offsets.
    void Stretch();
    // Anchors and pivot at one point (x, y in 0..1) with a fixed size.
    void Place(Vector2 anchor, Vector2 anchoredPos, Vector2 size);

    // World (screen) corners: lower-left, upper-left, upper-right, lower-right.
    void GetWorldCorners(Vector3 out[4]);
    // Axis-aligned bounds of the world corners, in screen pixels.
    Rect worldRect();
    // True if a screen point lies inside the rectangle (rotations included).
    bool ContainsScreenPoint(Vector2 screenPoint);
    // The screen point in this rectangle's local space (origin at the pivot).
    Vector2 ScreenToLocal(Vector2 screenPoint);

    // Places the Transform from the anchored position (after the parent's
    // rectangle or this one's anchors changed), adopting a direct move of the
    // Transform first. Ancestors are synchronised before.
    void Sync();
    // The same for this object only, when its ancestors are known to be in
    // place (tree walks go top-down).
    void SyncSelf();

    static RectTransform* Of(const GameObject* go) { return go ? go->GetComponent<RectTransform>() : nullptr; }
    RectTransform* parentRect() const;
    const UiNode& node() const;

    // Values computed by the layout pass (min, preferred, flexible per axis).
    struct LayoutInputs {
        float min[2] = {0, 0};
        float preferred[2] = {0, 0};
        float flexible[2] = {0, 0};
    };
    LayoutInputs layout;

private:
    Vector2 AnchorReference() const;

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
    Vector2 anchoredPos_{0, 0};
    Vector2 lastLocal_{0, 0};
    bool synced_ = false;

    Rect ComputeRect() const;
    void Changed();
    mutable Rect rectCache_;
    mutable std::uint64_t rectEpoch_ = 0;
    mutable std::uint32_t rectVersion_ = 0;
    mutable const Transform* rectParent_ = nullptr;

    mutable UiNode node_;
    mutable size_t nodeCount_ = 0;
    mutable const Component* nodeLast_ = nullptr;
    mutable const Transform* parentT_ = nullptr;
    mutable Weak<RectTransform> parentRect_;
};

// Creates a UI object (with a RectTransform) under a parent.
GameObject* CreateUIObject(const std::string& name, Transform* parent = nullptr);
inline GameObject* CreateUIObject(const std::string& name, GameObject* parent) {
    return CreateUIObject(name, parent ? parent->transform() : nullptr);
}

}  // namespace platform::ui
