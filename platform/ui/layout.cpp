/*
 * Computes min, preferred and flexible sizes from the leaves up, then sizes and places children
 * from the root down, one axis at a time (0 is x, 1 is y). ComputeInputs stores its results in
 * each rectangle's layout field, where the parent's group reads them through the LayoutUtility
 * getters. SetLayout relies on totals from CalculateLayoutInput on the same axis, so the order in
 * ForceRebuildLayoutImmediate matters. Groups place children through SetChildAlongAxis, which
 * turns distances from the top left into anchored positions.
 */
#include "platform/ui/layout.h"

#include <cmath>

#include "platform/ui/graphic.h"

namespace platform::ui {
namespace {
float Axis(Vector2 v, int a) { return a == 0 ? v.x : v.y; }

// A disabled element counts as absent, so callers need only a null check; GroupOf does the same
// for groups.
LayoutElement* ElementOf(const GameObject* g) {
    auto* e = NodeOf(g).layoutElement;
    return e && e->enabled() ? e : nullptr;
}
LayoutGroup* GroupOf(const GameObject* g) {
    auto* lg = NodeOf(g).layoutGroup;
    return lg && lg->enabled() ? lg : nullptr;
}
}  // namespace

// ---------------------------------------------------------- LayoutUtility

float LayoutUtility::GetMinSize(RectTransform* rt, int axis) { return rt->layout.min[axis]; }
float LayoutUtility::GetPreferredSize(RectTransform* rt, int axis) {
    return std::max(rt->layout.min[axis], rt->layout.preferred[axis]);
}
float LayoutUtility::GetFlexibleSize(RectTransform* rt, int axis) { return rt->layout.flexible[axis]; }

// The group and the graphic compete by maximum, then a LayoutElement replaces the result, even
// with a smaller value. Preferred is finally raised to min: a graphic preferring 80 under an
// element with minWidth 100 and no preferredWidth ends with 100 for both.
void LayoutUtility::ComputeInputs(RectTransform* rt, int axis) {
    GameObject* g = rt->gameObject();
    float mn = 0, pref = 0, flex = 0;
    if (LayoutGroup* lg = GroupOf(g)) {
        // Reads the children's stored inputs, so those must have been computed on this axis before
        // their parent's.
        lg->CalculateLayoutInput(axis);
        mn = std::max(mn, lg->totalMin[axis]);
        pref = std::max(pref, lg->totalPreferred[axis]);
        flex = std::max(flex, lg->totalFlexible[axis]);
    }
    if (auto* gr = rt->node().graphic; gr && gr->enabled()) {
        float p = axis == 0 ? gr->preferredWidth() : gr->preferredHeight();
        // A negative preferred size means the graphic has no opinion.
        if (p >= 0) pref = std::max(pref, p);
    }
    if (LayoutElement* e = ElementOf(g)) {
        float m = axis == 0 ? e->minWidth : e->minHeight;
        float p = axis == 0 ? e->preferredWidth : e->preferredHeight;
        float f = axis == 0 ? e->flexibleWidth : e->flexibleHeight;
        if (m >= 0) mn = m;
        if (p >= 0) pref = p;
        if (f >= 0) flex = f;
    }
    rt->layout.min[axis] = mn;
    rt->layout.preferred[axis] = std::max(mn, pref);
    rt->layout.flexible[axis] = flex;
}

// ------------------------------------------------------------ LayoutGroup

const std::vector<RectTransform*>& LayoutGroup::Children() const {
    std::vector<RectTransform*>& out = children_;
    out.clear();
    for (Transform* t : transform()->children()) {
        GameObject* g = t->gameObject();
        if (!g->activeInHierarchy()) continue;
        RectTransform* rt = g->GetComponent<RectTransform>();
        if (!rt) continue;
        if (LayoutElement* e = ElementOf(g); e && e->ignoreLayout) continue;
        out.push_back(rt);
    }
    return out;
}

// Gives the distance from the left or top edge at which content of the given length starts. In a
// width of 300 with padding 10 on both sides, content of 180 leaves a surplus of 100, so centre
// alignment starts it at 10 + 50 = 60. Content that is too long gives a negative surplus and
// spills out according to the alignment.
float LayoutGroup::StartOffset(int axis, float requiredSpaceWithoutPadding) const {
    RectTransform* rt = GetComponent<RectTransform>();
    float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
    float available = Axis(rt->size(), axis);
    float surplus = available - (requiredSpaceWithoutPadding + pad);
    int a = static_cast<int>(childAlignment);
    // TextAnchor runs row by row, three to a row: MiddleRight is 5, so 5 % 3 = 2 gives 1.0 across
    // and 5 / 3 = 1 gives 0.5 down. Reordering the enum would break this.
    float align = axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
    return (axis == 0 ? padding.left : padding.top) + surplus * align;
}

// pos is measured from the parent's left or top edge to the child's near edge. With setSize false,
// the size argument is ignored and the child's own size delta is used.
void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size, bool setSize) const {
    Vector2 up{0, 1};
    // With both anchors at the parent's top left corner the parent adds nothing to the size, so
    // the size delta is the size itself.
    if (child->anchorMin() != up || child->anchorMax() != up) child->SetAnchors(up, up);
    Vector2 sd = child->sizeDelta();
    if (setSize) {
        if (axis == 0)
            sd.x = size;
        else
            sd.y = size;
        if (sd != child->sizeDelta()) child->SetSizeDelta(sd);
    } else {
        size = Axis(sd, axis);
    }
    Vector2 ap = child->anchoredPosition();
    if (axis == 0)
        ap.x = pos + size * child->pivot().x;
    else
        ap.y = -pos - size * (1 - child->pivot().y);
    if (ap != child->anchoredPosition()) child->SetAnchoredPosition(ap);
}

// ---------------------------------------------- horizontal and vertical

namespace {
struct ChildSizes {
    float min, preferred, flexible;
};
// A child whose size the group does not control counts as rigid at its current size delta. Forced
// expansion still gives it a flexible weight of at least 1, so its cell can grow although the
// child does not.
ChildSizes SizesOf(RectTransform* child, int axis, bool control, bool forceExpand) {
    ChildSizes s{};
    if (!control) {
        s.min = s.preferred = Axis(child->sizeDelta(), axis);
        s.flexible = 0;
    } else {
        s.min = LayoutUtility::GetMinSize(child, axis);
        s.preferred = LayoutUtility::GetPreferredSize(child, axis);
        s.flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    if (forceExpand) s.flexible = std::max(s.flexible, 1.f);
    return s;
}
}  // namespace

void HorizontalOrVerticalLayoutGroup::CalculateLayoutInput(int axis) {
    bool vertical = IsVertical();
    float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float tMin = pad, tPref = pad, tFlex = 0;
    // True when this axis is not the one the children line up on: width for a vertical group,
    // height for a horizontal one. Across, the largest child counts; along, lengths add up.
    bool across = vertical ^ (axis == 1);
    const auto& children = Children();
    for (RectTransform* c : children) {
        ChildSizes s = SizesOf(c, axis, control, expand);
        if (across) {
            tMin = std::max(s.min + pad, tMin);
            tPref = std::max(s.preferred + pad, tPref);
            tFlex = std::max(s.flexible, tFlex);
        } else {
            tMin += s.min + spacing;
            tPref += s.preferred + spacing;
            tFlex += s.flexible;
        }
    }
    // The loop added a gap after each child, one more than there are gaps between them.
    if (!across && !children.empty()) {
        tMin -= spacing;
        tPref -= spacing;
    }
    totalMin[axis] = tMin;
    totalPreferred[axis] = std::max(tMin, tPref);
    totalFlexible[axis] = tFlex;
}

void HorizontalOrVerticalLayoutGroup::SetLayout(int axis) {
    bool vertical = IsVertical();
    RectTransform* rt = GetComponent<RectTransform>();
    float size = Axis(rt->size(), axis);
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    int a = static_cast<int>(childAlignment);
    float align = axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
    bool across = vertical ^ (axis == 1);
    float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
    const auto& children = Children();
    if (across) {
        float inner = size - pad;
        for (RectTransform* c : children) {
            ChildSizes s = SizesOf(c, axis, control, expand);
            float required = std::clamp(inner, s.min, s.flexible > 0 ? size : s.preferred);
            float start = StartOffset(axis, required);
            if (control) {
                SetChildAlongAxis(c, axis, start, required, true);
            } else {
                // Without size control the child keeps its length and is aligned inside the space
                // reserved for it.
                float offsetInCell = (required - Axis(c->sizeDelta(), axis)) * align;
                SetChildAlongAxis(c, axis, start + offsetInCell, 0, false);
            }
        }
        return;
    }
    float pos = axis == 0 ? padding.left : padding.top;
    float flexMul = 0;
    // totalPreferred already contains the padding, so it compares directly with the full size.
    float surplus = size - totalPreferred[axis];
    if (surplus > 0) {
        if (totalFlexible[axis] == 0)
            pos = StartOffset(axis, totalPreferred[axis] - pad);
        else if (totalFlexible[axis] > 0)
            flexMul = surplus / totalFlexible[axis];
    }
    // Shares a shortage between min and preferred. With totals of 100 and 200 in a size of 150 the
    // factor is 0.5, so a child with min 40 and preferred 80 gets 60. Equal totals would divide by
    // zero; then each child's min equals its preferred and 0 serves as well.
    float minMaxLerp = 0;
    if (totalMin[axis] != totalPreferred[axis])
        minMaxLerp = std::clamp((size - totalMin[axis]) / (totalPreferred[axis] - totalMin[axis]), 0.f, 1.f);
    for (RectTransform* c : children) {
        ChildSizes s = SizesOf(c, axis, control, expand);
        float childSize = s.min + (s.preferred - s.min) * minMaxLerp + s.flexible * flexMul;
        if (control) {
            SetChildAlongAxis(c, axis, pos, childSize, true);
        } else {
            float offsetInCell = (childSize - Axis(c->sizeDelta(), axis)) * align;
            SetChildAlongAxis(c, axis, pos + offsetInCell, 0, false);
        }
        // Advances by the cell's length, which for an uncontrolled child may differ from the
        // child's own.
        pos += childSize + spacing;
    }
}

// ------------------------------------------------------------------ grid

int GridLayoutGroup::Columns(float width, int n) const {
    if (constraintCount > 0) return constraintCount;
    // One extra gap is added because the last column has none after it: width 320 with cells of
    // 100 and gaps of 10 gives 330 / 110 = 3 columns. The small addend keeps an exact fit from
    // being rounded down to one column fewer.
    float avail = width - padding.left - padding.right + spacing.x + 0.001f;
    int c = static_cast<int>(std::floor(avail / std::max(1.f, cellSize.x + spacing.x)));
    // At least one column even when no cell fits, and no more columns than children.
    return std::max(1, std::min(c, std::max(1, n)));
}

void GridLayoutGroup::CalculateLayoutInput(int axis) {
    int n = static_cast<int>(Children().size());
    if (axis == 0) {
        int minCols = constraintCount > 0 ? constraintCount : 1;
        // Without a fixed count, prefers a roughly square grid: 10 children ask for 4 columns.
        int prefCols = constraintCount > 0 ? constraintCount : std::max(1, static_cast<int>(std::ceil(std::sqrt(n))));
        float pad = padding.left + padding.right;
        totalMin[0] = pad + cellSize.x * minCols + spacing.x * (minCols - 1);
        totalPreferred[0] = std::max(totalMin[0], pad + cellSize.x * prefCols + spacing.x * (prefCols - 1));
        totalFlexible[0] = 0;
    } else {
        RectTransform* rt = GetComponent<RectTransform>();
        // Height depends on the width as it is now, so the width passes must be finished before
        // this runs for axis 1.
        int cols = Columns(rt->size().x, n);
        // Division rounded up: 7 children in 3 columns need (7 + 2) / 3 = 3 rows.
        int rows = n == 0 ? 0 : (n + cols - 1) / cols;
        float h = padding.top + padding.bottom + cellSize.y * rows + spacing.y * std::max(0, rows - 1);
        totalMin[1] = totalPreferred[1] = h;
        totalFlexible[1] = 0;
    }
}

void GridLayoutGroup::SetLayout(int axis) {
    const auto& children = Children();
    int n = static_cast<int>(children.size());
    if (n == 0) return;
    RectTransform* rt = GetComponent<RectTransform>();
    int cols = Columns(rt->size().x, n);
    int rows = (n + cols - 1) / cols;
    // A fixed column count may exceed the number of children; only the occupied columns are
    // aligned, so two children in a four-column grid can still be centred.
    int usedCols = std::min(cols, n);
    float required = axis == 0 ? cellSize.x * usedCols + spacing.x * (usedCols - 1)
                               : cellSize.y * rows + spacing.y * (rows - 1);
    float start = StartOffset(axis, required);
    for (int i = 0; i < n; ++i) {
        int col = i % cols, row = i / cols;
        float pos = axis == 0 ? start + (cellSize.x + spacing.x) * col : start + (cellSize.y + spacing.y) * row;
        SetChildAlongAxis(children[i], axis, pos, axis == 0 ? cellSize.x : cellSize.y, true);
    }
}

// -------------------------------------------------------------- rebuild

namespace {
// Lists parents before their descendants, the order the rebuild walks forwards for placing and
// backwards for inputs. An inactive object drops its whole subtree; an active one without a
// RectTransform is left out but its children are still visited.
void Collect(GameObject* g, std::vector<RectTransform*>& out) {
    if (!g->activeInHierarchy()) return;
    if (RectTransform* rt = g->GetComponent<RectTransform>()) out.push_back(rt);
    for (Transform* t : g->transform()->children()) Collect(t->gameObject(), out);
}
}  // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root) {
    if (!root || !root->gameObject()->activeInHierarchy()) return;
    root->Sync();
    // One reused list per nesting depth: rebuilding every frame allocates nothing.
    static std::vector<std::vector<RectTransform*>> scratch;
    static size_t depth = 0;
    if (scratch.size() <= depth) scratch.resize(depth + 1);
    std::vector<RectTransform*>& nodes = scratch[depth];
    nodes.clear();
    struct DepthGuard {
        size_t& d;
        explicit DepthGuard(size_t& x) : d(x) { ++d; }
        ~DepthGuard() { --d; }
    } guard(depth);
    Collect(root->gameObject(), nodes);
    // Width is settled completely before height starts, since a grid's row count, for one, follows
    // from its final width.
    for (int axis = 0; axis < 2; ++axis) {
        // Inputs bottom-up, then sizes and places top-down.
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) LayoutUtility::ComputeInputs(*it, axis);
        for (RectTransform* rt : nodes) {
            // The fitter resizes the rectangle before its own group runs, so that the children are
            // placed in the new size.
            if (auto* f = rt->node().fitter; f && f->enabled()) {
                auto mode = axis == 0 ? f->horizontalFit : f->verticalFit;
                if (mode != ContentSizeFitter::FitMode::Unconstrained) {
                    float s = mode == ContentSizeFitter::FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis)
                                                                          : LayoutUtility::GetPreferredSize(rt, axis);
                    // The tolerance keeps rounding noise from resizing the rectangle on each
                    // rebuild.
                    if (std::fabs(Axis(rt->size(), axis) - s) > 0.001f)
                        rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal
                                                                : RectTransform::Axis::Vertical,
                                                      s);
                }
            }
            if (LayoutGroup* lg = rt->node().layoutGroup; lg && lg->enabled()) lg->SetLayout(axis);
        }
    }
    // A parent's resize moves the reference points of its children, so each position is applied
    // once more, parents first.
    for (RectTransform* rt : nodes) rt->SyncSelf();
}

}  // namespace platform::ui
