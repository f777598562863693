/*
 * Fits rectangles to the screen, turns the busy sign and fades grey-scale effects.
 * SafeAreaController caches the values it applied and polls for a difference, while
 * MenuBottomSetter measures once in Start. GrayScale runs its fade as a routine on the button
 * component, so a new call can stop the one in progress.
 */
#include "lobby/ui_effect_ext.h"

#include <vector>

#include "platform/core/screen.h"
#include "platform/core/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace Mewlark {
using platform::ui::GrayscaleEffect;
using platform::ui::RectTransform;

void SafeAreaController::OnEnable() {
    RectTransform* rt = RectTransform::Of(gameObject());
    float w = static_cast<float>(platform::Screen::width), h = static_cast<float>(platform::Screen::height);
    // Avoids dividing by a zero screen size. The cached values stay untouched, so Update tries
    // again while they differ from the screen's.
    if (!rt || w <= 0 || h <= 0) return;
    const platform::Rect& s = platform::Screen::safeArea;
    // Anchors are fractions of the parent: on a screen 2400 high, a safe area from y 100 with
    // height 2200 gives about 0.042 to 0.958.
    rt->SetAnchors({s.x / w, s.y / h}, {(s.x + s.width) / w, (s.y + s.height) / h});
    applied_ = s;
    w_ = platform::Screen::width;
    h_ = platform::Screen::height;
}

void SafeAreaController::Update() {
    if (!(platform::Screen::safeArea == applied_) || platform::Screen::width != w_ || platform::Screen::height != h_) OnEnable();
}

void MenuBottomSetter::Start() {
    RectTransform* rt = RectTransform::Of(gameObject());
    RectTransform* marker = bottomPos ? RectTransform::Of(bottomPos->gameObject()) : nullptr;
    if (!rt || !bottomPos) return;
    // Places come from the layout: bring every rectangle up to date first.
    platform::ui::Canvas::ForceUpdateCanvases();
    // Heights in the parent's units: screen distances over the canvas scale.
    platform::Rect r = rt->worldRect();
    // World height over local height gives the canvas scale; a rectangle without height falls back
    // to 1.
    float scale = rt->rect().height > 0 ? r.height / rt->rect().height : 1.f;
    if (scale <= 0) return;
    float markerY = marker ? marker->worldRect().y : bottomPos->position().y;
    float y0 = rt->anchoredPosition().y;
    // With y0 = 0, the bottom edge at 300, the marker at 100 and scale 2, y1 is -100 and the
    // height set below is 100 + 150 = 250.
    float y1 = y0 - (r.y - markerY) / scale;
    rt->SetAnchoredPosition({rt->anchoredPosition().x, y1});
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, y0 - y1 + 150);
}

void Indicator::Update() {
    platform::Vector3 e = transform()->localEulerAngles();
    // The step is per frame and not scaled by time: at the default speed of 6, a full turn takes
    // 60 frames.
    transform()->SetLocalEulerAngles({e.x, e.y, e.z + speed});
}

void UIEffectEXT::GrayScale(platform::Component* button, bool grayScale, float duration) {
    if (!button) return;
    std::vector<GrayscaleEffect*> effects;
    button->gameObject()->GetComponentsInChildren(effects, true);
    if (effects.empty()) return;
    // Ends a fade still running, which would otherwise write to the same effects, along with any
    // other routine on this component.
    button->StopAllRoutines();
    float f = effects.front()->effectFactor;
    // Converts the first effect's present grey level into time already spent. Restoring from 0.75
    // over 2 s gives t0 = 0.5, so the routine starts at 1 - 0.25 = 0.75 without a jump.
    float t0 = duration * (grayScale ? f : 1 - f);
    button->StartRoutine(GrayRoutine(button, grayScale, duration, t0));
}

platform::Routine UIEffectEXT::GrayRoutine(platform::Component* button, bool grayScale, float duration, float t0) {
    // The button can be destroyed between frames, so the object is held weakly and its effects are
    // looked up again after each wait.
    platform::Weak<platform::GameObject> obj(button->gameObject());
    float t = t0;
    while (true) {
        platform::GameObject* g = obj.get();
        if (!g) co_return;
        std::vector<GrayscaleEffect*> effects;
        g->GetComponentsInChildren(effects, true);
        // Writes the exact end value, since the last frame step usually overshoots. A zero
        // duration lands here on the first pass and applies at once.
        if (t >= duration) {
            for (auto* e : effects) e->SetGrayscale(grayScale ? 1.f : 0.f);
            co_return;
        }
        float k = duration > 0 ? t / duration : 1;
        for (auto* e : effects) e->SetGrayscale(grayScale ? k : 1 - k);
        co_await platform::NextFrame();
        t += platform::Time::deltaTime;
    }
}

}  // namespace Mewlark
