/*
 * Derives rectangles from anchors, pivot and size delta, and keeps the anchored position and the
 * Transform's local position in step. SyncSelf is the meeting point: it adopts a move made
 * directly on the Transform, or else writes the anchored position out. Setters therefore sync,
 * change their field and sync again. Computed rectangles are cached against a global epoch that
 * the setters advance through Changed.
 */
#include "platform/ui/rect_transform.h"

#include <cmath>

#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"

namespace platform::ui {

RectTransform* RectTransform::parentRect() const {
    Transform* t = transform();
    if (!t) return nullptr;
    Transform* p = t->parent();
    if (!p) return nullptr;
    // The lookup is repeated when the parent changes or the weak reference is empty, so a
    // RectTransform added to the parent later is still found.
    if (p != parentT_ || !parentRect_.get()) {
        parentT_ = p;
        parentRect_ = Weak<RectTransform>(Of(p->gameObject()));
    }
    return parentRect_.get();
}

const UiNode& RectTransform::node() const {
    GameObject* g = gameObject();
    const auto& cs = g->components();
    const Component* last = cs.empty() ? nullptr : cs.back().get();
    // Component count and last component act as the cache key, which spares the casts below on
    // most calls. For each kind the first match in component order wins.
    if (cs.size() != nodeCount_ || last != nodeLast_) {
        nodeCount_ = cs.size();
        nodeLast_ = last;
        node_ = UiNode{};
        for (auto& c : cs) {
            Component* p = c.get();
            if (!node_.layoutGroup) node_.layoutGroup = dynamic_cast<LayoutGroup*>(p);
            if (!node_.layoutElement) node_.layoutElement = dynamic_cast<LayoutElement*>(p);
            if (!node_.fitter) node_.fitter = dynamic_cast<ContentSizeFitter*>(p);
            if (!node_.graphic) node_.graphic = dynamic_cast<Graphic*>(p);
            if (!node_.group) node_.group = dynamic_cast<CanvasGroup*>(p);
            if (!node_.mask) node_.mask = dynamic_cast<RectMask2D*>(p);
            if (!node_.shadow) node_.shadow = dynamic_cast<Shadow*>(p);
            if (!node_.canvas) node_.canvas = dynamic_cast<Canvas*>(p);
            if (!node_.grayscale) node_.grayscale = dynamic_cast<GrayscaleEffect*>(p);
        }
    }
    return node_;
}

const UiNode& NodeOf(const GameObject* go) {
    // One shared empty node stands in for a null object or one without a RectTransform, so callers
    // can read the fields without checking for either.
    static const UiNode empty;
    const RectTransform* rt = go ? go->GetComponent<RectTransform>() : nullptr;
    return rt ? rt->node() : empty;
}

namespace {
// Bumped by every change of a rectangle's anchors, pivot or size: cached
// rectangles are good while it stays (and their transform's placement does).
std::uint64_t g_rectEpoch = 1;
}  // namespace

// Invalidates the cached rectangles of all objects, because a size can depend on any ancestor's
// through stretched anchors.
void RectTransform::Changed() { ++g_rectEpoch; }

Rect RectTransform::rect() const {
    const Transform* t = transform();
    const Transform* p = t ? t->parent() : nullptr;
    std::uint32_t v = t ? t->version() : 0;
    if (rectEpoch_ == g_rectEpoch && rectVersion_ == v && rectParent_ == p) return rectCache_;
    rectCache_ = ComputeRect();
    rectEpoch_ = g_rectEpoch;
    rectVersion_ = v;
    rectParent_ = p;
    return rectCache_;
}

Rect RectTransform::ComputeRect() const {
    Vector2 parentSize{0, 0};
    if (RectTransform* p = parentRect()) parentSize = p->size();
    float w = parentSize.x * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x;
    float h = parentSize.y * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y;
    return Rect{-pivot_.x * w, -pivot_.y * h, w, h};
}

// The point in the parent's local space from which the anchored position counts. A parent 400 wide
// with pivot 0.5 starts at -200; anchors 0.25 to 0.75 and own pivot 0 give -200 + 400 * 0.25 =
// -100.
Vector2 RectTransform::AnchorReference() const {
    RectTransform* p = parentRect();
    if (!p) return {0, 0};
    Rect pr = p->rect();
    float ax = anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x;
    float ay = anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y;
    return {pr.x + pr.width * ax, pr.y + pr.height * ay};
}

void RectTransform::SyncSelf() {
    Transform* t = transform();
    if (!t) return;
    Vector3 lp = t->localPosition();
    Vector2 ref = AnchorReference();
    // lastLocal_ is what the previous sync wrote, so a difference means a direct move. Before the
    // first sync there is nothing to compare with, and the anchored position wins.
    if (synced_ && (lp.x != lastLocal_.x || lp.y != lastLocal_.y)) {
        // Moved by someone else: the anchored position follows.
        anchoredPos_ = {lp.x - ref.x, lp.y - ref.y};
    }
    Vector2 want = ref + anchoredPos_;
    // Writes only on a real difference and keeps z, which anchoring does not govern.
    if (want.x != lp.x || want.y != lp.y) t->SetLocalPosition({want.x, want.y, lp.z});
    lastLocal_ = want;
    synced_ = true;
}

// Works from the topmost rectangle down; the chain ends at the first parent without a
// RectTransform.
void RectTransform::Sync() {
    if (RectTransform* p = parentRect()) p->Sync();
    SyncSelf();
}

// Setters that change the reference point first adopt any direct move of the
// Transform (so it is not mistaken for one later), then re-place.
void RectTransform::SetAnchorMin(Vector2 v) {
    Sync();
    // Setting an equal value leaves the epoch alone, so the cached rectangles stay valid.
    if (v != anchorMin_) Changed();
    anchorMin_ = v;
    SyncSelf();
}
void RectTransform::SetAnchorMax(Vector2 v) {
    Sync();
    if (v != anchorMax_) Changed();
    anchorMax_ = v;
    SyncSelf();
}
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    Sync();
    if (min != anchorMin_ || max != anchorMax_) Changed();
    anchorMin_ = min;
    anchorMax_ = max;
    SyncSelf();
}
void RectTransform::SetPivot(Vector2 v) {
    Sync();
    if (v != pivot_) Changed();
    pivot_ = v;
    SyncSelf();
}
void RectTransform::SetSizeDelta(Vector2 v) {
    Sync();
    if (v != sizeDelta_) Changed();
    sizeDelta_ = v;
    SyncSelf();
}

Vector2 RectTransform::anchoredPosition() {
    Sync();
    return anchoredPos_;
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    Sync();
    anchoredPos_ = v;
    SyncSelf();
}

// Offsets are the distances of the rectangle's corners from its anchors. Position 10, delta 100
// and pivot 0.5 give -40 here and 60 in offsetMax.
Vector2 RectTransform::offsetMin() {
    Vector2 ap = anchoredPosition();
    return {ap.x - sizeDelta_.x * pivot_.x, ap.y - sizeDelta_.y * pivot_.y};
}
Vector2 RectTransform::offsetMax() {
    Vector2 ap = anchoredPosition();
    return {ap.x + sizeDelta_.x * (1 - pivot_.x), ap.y + sizeDelta_.y * (1 - pivot_.y)};
}
// Moves one edge while the opposite one stays. From -40 and 60, setting -20 gives a delta of 80
// and a position of -20 + 40 = 20, so the maximum is still 60. SetOffsetMax mirrors this.
void RectTransform::SetOffsetMin(Vector2 v) {
    Vector2 omax = offsetMax();
    Vector2 sd{omax.x - v.x, omax.y - v.y};
    Vector2 ap{v.x + sd.x * pivot_.x, v.y + sd.y * pivot_.y};
    if (sd != sizeDelta_) Changed();
    sizeDelta_ = sd;
    SetAnchoredPosition(ap);
}
void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 omin = offsetMin();
    Vector2 sd{v.x - omin.x, v.y - omin.y};
    Vector2 ap{omin.x + sd.x * pivot_.x, omin.y + sd.y * pivot_.y};
    if (sd != sizeDelta_) Changed();
    sizeDelta_ = sd;
    SetAnchoredPosition(ap);
}

// Solves ComputeRect for the size delta: if the anchors span 200 of the parent, a size of 250
// needs a delta of 50.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = static_cast<int>(axis);
    Vector2 parentSize{0, 0};
    if (RectTransform* p = parentRect()) parentSize = p->size();
    Vector2 sd = sizeDelta_;
    float span = i == 0 ? parentSize.x * (anchorMax_.x - anchorMin_.x) : parentSize.y * (anchorMax_.y - anchorMin_.y);
    if (i == 0)
        sd.x = size - span;
    else
        sd.y = size - span;
    SetSizeDelta(sd);
}

// Covers the parent's rectangle exactly. The pivot can stay as it is, since the reference point
// and the rectangle's origin shift with it equally.
void RectTransform::Stretch() {
    Sync();
    Changed();
    anchorMin_ = {0, 0};
    anchorMax_ = {1, 1};
    sizeDelta_ = {0, 0};
    anchoredPos_ = {0, 0};
    SyncSelf();
}

// The anchor doubles as the pivot, so anchoredPos is the gap between matching points: anchor {1,
// 1} with {-10, -10} puts the top right corner 10 units inside the parent's.
void RectTransform::Place(Vector2 anchor, Vector2 anchoredPos, Vector2 sz) {
    Sync();
    Changed();
    anchorMin_ = anchorMax_ = anchor;
    pivot_ = anchor;
    sizeDelta_ = sz;
    anchoredPos_ = anchoredPos;
    SyncSelf();
}

// Goes round from the local minimum corner by way of maximum y, the same order Image::Populate
// uses for its corners.
void RectTransform::GetWorldCorners(Vector3 out[4]) {
    Sync();
    Rect r = rect();
    Transform* t = transform();
    out[0] = t->TransformPoint({r.x, r.y, 0});
    out[1] = t->TransformPoint({r.x, r.yMax(), 0});
    out[2] = t->TransformPoint({r.xMax(), r.yMax(), 0});
    out[3] = t->TransformPoint({r.xMax(), r.y, 0});
}

// The axis-aligned bounds of the four corners, so for a rotated rectangle it is larger than the
// rectangle itself.
Rect RectTransform::worldRect() {
    Vector3 c[4];
    GetWorldCorners(c);
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, c[i].x);
        x1 = std::max(x1, c[i].x);
        y0 = std::min(y0, c[i].y);
        y1 = std::max(y1, c[i].y);
    }
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// Takes p as a world position at z = 0, so screen and world units have to coincide.
Vector2 RectTransform::ScreenToLocal(Vector2 p) {
    Sync();
    Vector3 l = transform()->InverseTransformPoint({p.x, p.y, 0});
    return {l.x, l.y};
}

// Tests in local space, so rotation and scale are accounted for, unlike a test against worldRect.
bool RectTransform::ContainsScreenPoint(Vector2 p) {
    Vector2 l = ScreenToLocal(p);
    Rect r = rect();
    return r.Contains(l.x, l.y);
}

GameObject* CreateUIObject(const std::string& name, Transform* parent) {
    GameObject* g = GameObject::Create(name, parent);
    // The new object takes its parent's layer; without a parent it keeps the default.
    if (parent) g->layer = parent->gameObject()->layer;
    g->AddComponent<RectTransform>();
    return g;
}

}  // namespace platform::ui
