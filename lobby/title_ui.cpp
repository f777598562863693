/*
 * Slides panels on and off the screen and runs the title's endless tweens. A UIMove keeps its
 * laid-out position as home and derives the hidden place from the canvas size, so repeated toggles
 * do not accumulate drift. TitleUI starts its loops in Start and passes a MoveUI call on to the
 * panels in its list.
 */
#include "lobby/title_ui.h"

#include "platform/core/screen.h"
#include "platform/tween/tween.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_tween.h"

namespace Mewlark {
using platform::Tween;
using platform::Vector2;
using platform::ui::RectTransform;

namespace {
// The canvas works in reference units (720 x 1280): the screen in canvas units.
Vector2 ScreenInCanvasUnits(const platform::Transform* t) {
    // Keeps overwriting rt on the way up, so the outermost rectangle wins. If that has no size
    // yet, the screen's pixel size is used instead.
    const RectTransform* rt = nullptr;
    for (const platform::Transform* p = t; p; p = p->parent())
        if (auto* r = p->gameObject()->GetComponent<RectTransform>()) rt = r;
    if (rt) {
        platform::Rect r = rt->rect();
        if (r.width > 0 && r.height > 0) return {r.width, r.height};
    }
    return {static_cast<float>(platform::Screen::width), static_cast<float>(platform::Screen::height)};
}
}  // namespace

void UIMove::Awake() {
    if (auto* rt = RectTransform::Of(gameObject())) {
        home_ = rt->anchoredPosition();
        homeKnown_ = true;
    }
}

Vector2 UIMove::HiddenOffset() const {
    Vector2 s = ScreenInCanvasUnits(transform());
    switch (moveDir) {
        case MoveTo::Up: return {0, s.y};
        case MoveTo::Down: return {0, -s.y};
        case MoveTo::Left: return {-s.x, 0};
        case MoveTo::Right: return {s.x, 0};
    }
    return {};
}

void UIMove::ToggleTo(bool to, float time) {
    RectTransform* rt = RectTransform::Of(gameObject());
    if (!rt) return;
    // A toggle can come before Awake has recorded home; it is taken here, before the position is
    // changed below.
    if (!homeKnown_) Awake();
    // Stops tweens registered on either object, so an unfinished slide does not compete with the
    // new one.
    Tween::Kill(static_cast<const platform::Object*>(rt));
    Tween::Kill(transform());
    Vector2 shown = home_;
    Vector2 hidden = home_ + HiddenOffset();
    // Jumps to the opposite end first. With home (0, 100), direction Down and a canvas 1280 high,
    // hidden is (0, -1180): showing starts there and eases up to 100.
    rt->SetAnchoredPosition(to ? hidden : shown);
    platform::ui::AnchorPos(rt, to ? shown : hidden, time).SetEase(platform::Ease::OutExpo);
}

void TitleUI::RemapReferences(const platform::Remapper& m) {
    m.Remap(titleImg);
    m.Remap(touchImg);
    m.Remap(moveList);
}

void TitleUI::Start() {
    if (titleImg) {
        RectTransform* rt = RectTransform::Of(titleImg->gameObject());
        Vector2 p = rt->anchoredPosition();
        // Yoyo swings between the laid-out height and 50 units below it, one second each way.
        platform::ui::AnchorPos(rt, {p.x, p.y - 50}, 1).SetEase(platform::Ease::InOutSine).SetLoops(-1, platform::LoopType::Yoyo);
    }
    if (touchImg) {
        // Sets the low end of the pulse. The fade and the scale share the 0.67 s period, so the
        // image is largest when it is most opaque.
        touchImg->color = platform::Color{1, 1, 1, 0.5f};
        platform::ui::Fade(touchImg, 1, 0.67f).SetLoops(-1, platform::LoopType::Yoyo);
        Tween::Scale(touchImg->transform(), 1.1f, 0.67f).SetLoops(-1, platform::LoopType::Yoyo);
    }
}

void TitleUI::MoveUI(bool to, float time) {
    for (UIMove* m : moveList)
        if (m) m->ToggleTo(to, time);
}

}  // namespace Mewlark
