/*
 * Keeps a registry of enabled canvases and, when the render hook runs, sizes each root canvas to
 * the screen and then rebuilds its layout. A canvas joins the registry on enable, which also
 * installs the engine hooks once, and leaves it on disable or destroy. Drawing order comes from
 * sortingOrder, then from a counter taken on joining. The lookups for canvases and canvas groups
 * walk from an object up through its parents, so nothing about the tree is cached here.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/event_system.h"
#include "platform/ui/layout.h"

namespace platform::ui {
namespace {
// Holds plain pointers that own nothing, so a canvas has to be erased before it goes away;
// OnDisable and OnDestroy both do that, and erasing twice is harmless.
std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*> r;
    return r;
}
long long& NextOrder() {
    static long long n = 0;
    return n;
}
GameObject* ParentObject(const GameObject* go) {
    const Transform* p = go->transform()->parent();
    return p ? p->gameObject() : nullptr;
}
}  // namespace

float Canvas::scaleFactor() const {
    // Screen and reference sizes are raised to at least 1, so the divisions and log2 below stay
    // finite when the screen reports zero.
    float w = static_cast<float>(std::max(1, Screen::width));
    float h = static_cast<float>(std::max(1, Screen::height));
    float rw = std::max(1.f, referenceResolution.x), rh = std::max(1.f, referenceResolution.y);
    switch (scaleMode) {
        case ScaleMode::Expand: return std::min(w / rw, h / rh);
        case ScaleMode::MatchWidthOrHeight: {
            // Blending the logarithms treats doubling and halving evenly. On a 1440x1280 screen
            // with a 720x1280 reference, lw is 1 and lh is 0, so a match of 0.5 gives 2^0.5, about
            // 1.41.
            float lw = std::log2(w / rw), lh = std::log2(h / rh);
            float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
            return std::exp2(lw + (lh - lw) * m);
        }
        case ScaleMode::ConstantPixelSize: return constantScaleFactor > 0 ? constantScaleFactor : 1.f;
    }
    return 1;
}

bool Canvas::isRootCanvas() const {
    const GameObject* g = gameObject();
    // The walk starts at the parent, since the object's own canvas must not count against it.
    for (const GameObject* p = g ? ParentObject(g) : nullptr; p; p = ParentObject(p))
        if (NodeOf(p).canvas) return false;
    return true;
}

void Canvas::UpdateRoot() {
    if (!isRootCanvas()) return;
    RectTransform* rt = GetComponent<RectTransform>();
    if (!rt) rt = gameObject()->AddComponent<RectTransform>();
    float s = scaleFactor();
    float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    // The rect is in canvas units, and the scale turns it back into pixels. With the default mode
    // and reference, a 1080x2400 screen gives s = min(1.5, 1.875) = 1.5 and a size of 720x1600.
    Vector2 size{w / s, h / s};
    // Here and below, a value is set only when it differs, so an unchanged screen causes no
    // writes.
    if (rt->anchorMin() != Vector2{0.5f, 0.5f} || rt->anchorMax() != Vector2{0.5f, 0.5f})
        rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    if (rt->pivot() != Vector2{0.5f, 0.5f}) rt->SetPivot({0.5f, 0.5f});
    if (rt->sizeDelta() != size) rt->SetSizeDelta(size);
    if (rt->anchoredPosition() != Vector2{w * 0.5f, h * 0.5f}) rt->SetAnchoredPosition({w * 0.5f, h * 0.5f});
    Transform* t = transform();
    // A root canvas may still sit below objects without a canvas; then its scale and rotation are
    // left as they are.
    if (t->parent()) return;
    Vector3 sc{s, s, 1};
    if (t->localScale().x != sc.x || t->localScale().y != sc.y || t->localScale().z != 1) t->SetLocalScale(sc);
    Quaternion q = t->localRotation();
    if (q.x != 0 || q.y != 0 || q.z != 0) t->SetLocalRotation(Quaternion::identity());
}

void Canvas::OnEnable() {
    Install();
    auto& r = Registry();
    if (std::find(r.begin(), r.end(), this) == r.end()) {
        // The number is taken on each joining, so a canvas switched off and on again draws after
        // others with the same sortingOrder.
        order_ = ++NextOrder();
        r.push_back(this);
    }
}
void Canvas::OnDisable() { std::erase(Registry(), this); }
void Canvas::OnDestroy() { std::erase(Registry(), this); }

std::vector<Canvas*> Canvas::ActiveCanvases() {
    std::vector<Canvas*> out;
    for (Canvas* c : Registry())
        if (c->isActiveAndEnabled()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->order_ < b->order_;
    });
    return out;
}

Canvas* Canvas::Of(const GameObject* go) {
    for (const GameObject* g = go; g; g = ParentObject(g))
        if (auto* c = NodeOf(g).canvas) return c;
    return nullptr;
}
// Keeps overwriting the result on the way up, so the last canvas met, the topmost one, is
// returned.
Canvas* Canvas::RootOf(const GameObject* go) {
    Canvas* found = nullptr;
    for (const GameObject* g = go; g; g = ParentObject(g))
        if (auto* c = NodeOf(g).canvas) found = c;
    return found;
}

void Canvas::ForceUpdateCanvases() {
    // The same order as ActiveCanvases(), in a reused list (called every frame).
    static std::vector<Canvas*> active;
    active.clear();
    for (Canvas* c : Registry())
        if (c->isActiveAndEnabled()) active.push_back(c);
    auto before = [](Canvas* a, Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->order_ < b->order_;
    };
    // Insertion sort: stable, in place, and the list is short and mostly sorted.
    for (size_t i = 1; i < active.size(); ++i)
        for (size_t j = i; j > 0 && before(active[j], active[j - 1]); --j) std::swap(active[j], active[j - 1]);
    for (Canvas* c : active) {
        if (!c->isRootCanvas()) continue;
        // The root gets its size first, so the layout rebuild starts from the current screen.
        c->UpdateRoot();
        if (RectTransform* rt = c->GetComponent<RectTransform>()) LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
    }
}

void Canvas::Install() {
    // Never cleared, not even by the reset hook, so later calls cannot subscribe the hooks a
    // second time.
    static bool done = false;
    if (done) return;
    done = true;
    Input::Install();  // its frame-start hook runs before ours
    Engine& e = Engine::Get();
    e.onFrameStart.Subscribe([] { EventSystem::Process(); });
    e.onRender.Subscribe([] {
        if (updateOnRender) ForceUpdateCanvases();
    });
    e.onReset.Subscribe([] {
        Registry().clear();
        EventSystem::Reset();
    });
}

// ------------------------------------------------------------ CanvasGroup

float CanvasGroup::EffectiveAlpha(const GameObject* go) {
    float a = 1;
    for (const GameObject* g = go; g; g = ParentObject(g)) {
        // A disabled group is skipped entirely, including its ignoreParentGroups flag.
        if (auto* cg = NodeOf(g).group; cg && cg->enabled()) {
            a *= std::clamp(cg->alpha, 0.f, 1.f);
            // Tested after the multiplication, so the group's own alpha still counts: 0.5 below a
            // parent of 0.8 gives 0.4, or 0.5 when the group ignores its parents.
            if (cg->ignoreParentGroups) break;
        }
    }
    return a;
}

bool CanvasGroup::AllowsInteraction(const GameObject* go) {
    for (const GameObject* g = go; g; g = ParentObject(g)) {
        if (auto* cg = NodeOf(g).group; cg && cg->enabled()) {
            // Checked before ignoreParentGroups: that flag shields a group from those above it,
            // not from its own setting.
            if (!cg->interactable) return false;
            if (cg->ignoreParentGroups) break;
        }
    }
    return true;
}

bool CanvasGroup::AllowsRaycasts(const GameObject* go) {
    for (const GameObject* g = go; g; g = ParentObject(g)) {
        if (auto* cg = NodeOf(g).group; cg && cg->enabled()) {
            if (!cg->blocksRaycasts) return false;
            if (cg->ignoreParentGroups) break;
        }
    }
    return true;
}

}  // namespace platform::ui
