/*
 * Turns the screen's safe rectangle from pixels into anchor fractions, so 100 pixels up on a
 * screen 2000 high gives a lower anchor of 0.05; the fractions fit when the parent spans the whole
 * screen.
 */
#include "platform/ui/safe_area.h"

#include "platform/ui/rect_transform.h"

namespace platform::ui {

void SafeArea::Apply() {
    RectTransform* rt = GetComponent<RectTransform>();
    // Returning before applied_ is written lets Update try again on a later frame.
    if (!rt || Screen::width <= 0 || Screen::height <= 0) return;
    Rect sa = Screen::safeArea;
    float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    rt->SetAnchors({sa.x / w, sa.y / h}, {(sa.x + sa.width) / w, (sa.y + sa.height) / h});
    applied_ = sa;
    w_ = Screen::width;
    h_ = Screen::height;
}

void SafeArea::Update() {
    if (!(Screen::safeArea == applied_) || Screen::width != w_ || Screen::height != h_) Apply();
}

}  // namespace platform::ui
