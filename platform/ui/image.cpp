/*
 * Builds one DrawCommand per image: the local rectangle, shrunk to the sprite's proportions if
 * asked, becomes four transformed corners, and the sprite, fill and colour follow. A command that
 * would show nothing returns before out.Add. The sprite's native size also serves as the preferred
 * size that layout reads.
 */
#include "platform/ui/image.h"

#include <cmath>

namespace platform::ui {

void Image::SetNativeSize() {
    if (!sprite) return;
    Vector2 n = sprite->nativeSize();
    if (n.x <= 0 || n.y <= 0) return;
    RectTransform* rt = rectTransform();
    if (!rt) return;
    // Both anchors must meet in one point first; otherwise the parent's share would be added to
    // the size delta and the result would miss the native size.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(n);
}

float Image::preferredWidth() { return sprite ? sprite->nativeSize().x : 0.f; }
float Image::preferredHeight() { return sprite ? sprite->nativeSize().y : 0.f; }

void Image::Populate(DrawBuilder& out) {
    RectTransform* rt = rectTransform();
    Rect r = rt->rect();
    if (preserveAspect && sprite && sprite->nativeSize().x > 0 && sprite->nativeSize().y > 0 && r.width > 0 &&
        r.height > 0) {
        float aspect = sprite->nativeSize().x / sprite->nativeSize().y;
        float rectAspect = r.width / r.height;
        // The pivot decides where the spare length goes. A 200x100 rectangle with a square sprite
        // gets w = 100, and pivot 0.5 moves x by 50, which centres it.
        if (rectAspect > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) * rt->pivot().x;
            r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) * rt->pivot().y;
            r.height = h;
        }
    }
    Transform* t = transform();
    DrawCommand c;
    c.kind = DrawCommand::Kind::Shape;
    Vector3 p0 = t->TransformPoint({r.x, r.y, 0});
    Vector3 p1 = t->TransformPoint({r.x, r.yMax(), 0});
    Vector3 p2 = t->TransformPoint({r.xMax(), r.yMax(), 0});
    Vector3 p3 = t->TransformPoint({r.xMax(), r.y, 0});
    c.corners[0] = {p0.x, p0.y};
    c.corners[1] = {p1.x, p1.y};
    c.corners[2] = {p2.x, p2.y};
    c.corners[3] = {p3.x, p3.y};
    c.sprite = sprite;
    if (sprite && sprite->kind() == Sprite::Kind::RoundedRect) {
        Vector3 s = t->lossyScale();
        // The corners are already transformed but the radius is not, so it takes the geometric
        // mean of both scales: 2 and 8 give 4.
        float scale = std::sqrt(std::fabs(s.x * s.y));
        float radius = std::min(sprite->cornerRadius(), std::min(r.width, r.height) * 0.5f);
        c.cornerRadius = radius * scale;
    }
    if (type == Type::Filled) {
        c.filled = true;
        c.fillMethod = fillMethod;
        c.fillOrigin = fillOrigin;
        c.fillAmount = std::clamp(fillAmount, 0.f, 1.f);
        c.fillClockwise = fillClockwise;
        if (c.fillAmount <= 0) return;
    }
    c.color = EffectiveColor();
    c.grayscale = EffectiveGrayscale();
    if (c.color.a <= 0) return;
    out.Add(std::move(c));
}

}  // namespace platform::ui
