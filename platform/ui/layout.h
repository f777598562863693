#pragma once
// Automatic layout.
//
//   LayoutElement          overrides the min / preferred / flexible sizes a
//                          layout group reads from a child (-1: not set), or
//                          takes the child out of the layout (ignoreLayout).
//   HorizontalLayoutGroup  places the active children in a row or a column,
//   VerticalLayoutGroup    with padding, spacing and a child alignment;
//                          with childControlWidth/Height it also sizes them
//                          (between min and preferred, plus a share of the
//                          spare length by flexible size).
//   GridLayoutGroup        cells of a fixed size, row by row.
//   ContentSizeFitter      sizes its own rectangle to its preferred (or min)
//                          size: a scroll view's content that grows with rows.
//
// Layouts are rebuilt for every canvas before pointer handling and drawing;
// LayoutRebuilder::ForceRebuildLayoutImmediate rebuilds one subtree at once,
// so that positions and sizes read right after a change are already right.
// Passes: widths bottom-up, widths top-down, heights bottom-up (text heights
// at their new widths), heights top-down.
#include "platform/core/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace platform::ui {

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutElement : public Component {
public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
};

// Alignment of children inside a group: upper, middle or lower row of left,
// centre, right.
enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class LayoutGroup : public Component {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Computes this group's min/preferred/flexible on one axis from its
    // children's (already computed) values.
    virtual void CalculateLayoutInput(int axis) = 0;
    // Places (and sizes) the children on one axis.
    virtual void SetLayout(int axis) = 0;

    // This group's totals from the last CalculateLayoutInput (padding included).
    float totalMin[2] = {0, 0};
    float totalPreferred[2] = {0, 0};
    float totalFlexible[2] = {0, 0};

protected:
    // The active children the layout places, refilled on each call into a
    // buffer the group keeps (no allocation once it has grown).
    const std::vector<RectTransform*>& Children() const;
    float StartOffset(int axis, float requiredSpaceWithoutPadding) const;
    void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size, bool setSize) const;

private:
    mutable std::vector<RectTransform*> children_;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childControlWidth = true;
    bool childControlHeight = true;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;

    void CalculateLayoutInput(int axis) override;
    void SetLayout(int axis) override;

protected:
    virtual bool IsVertical() const = 0;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
protected:
    bool IsVertical() const override { return false; }
};
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
protected:
    bool IsVertical() const override { return true; }
};

class GridLayoutGroup : public LayoutGroup {
public:
    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    int constraintCount = 0;  // fixed number of columns; 0 = as many as fit

    void CalculateLayoutInput(int axis) override;
    void SetLayout(int axis) override;

private:
    int Columns(float width, int n) const;
};

class ContentSizeFitter : public Component {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
};

// Min, preferred and flexible size of a rectangle on an axis as a layout
// group sees it (after the rectangle's layout inputs were computed).
struct LayoutUtility {
    static float GetMinSize(RectTransform* rt, int axis);
    static float GetPreferredSize(RectTransform* rt, int axis);
    static float GetFlexibleSize(RectTransform* rt, int axis);
    // Computes the inputs of one rectangle on an axis (not its children).
    static void ComputeInputs(RectTransform* rt, int axis);
};

class LayoutRebuilder {
public:
    static void ForceRebuildLayoutImmediate(RectTransform* root);
    static void ForceRebuild(RectTransform* root) { ForceRebuildLayoutImmediate(root); }
};

}  // namespace platform::ui
