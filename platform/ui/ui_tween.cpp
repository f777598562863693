/*
 * Wraps component properties as tweens, each built from a getter, a setter, an end value and a
 * duration. The lambdas hold raw pointers, so SetTarget is what ties a tween to the life of its
 * component and must stay on each one.
 */
#include "platform/ui/ui_tween.h"

#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace platform::ui {

Tween Fade(Graphic* g, float to, float duration) {
    return Tween::To([g] { return g->color.a; }, [g](float a) { g->color.a = a; }, to, duration).SetTarget(g);
}

Tween Fade(CanvasGroup* cg, float to, float duration) {
    return Tween::To([cg] { return cg->alpha; }, [cg](float a) { cg->alpha = a; }, to, duration).SetTarget(cg);
}

// Writes alpha along with the colour, so running it together with Fade on the same graphic makes
// both tweens set alpha.
Tween ColorTo(Graphic* g, Color to, float duration) {
    return Tween::To([g] { return g->color; }, [g](Color c) { g->color = c; }, to, duration).SetTarget(g);
}

Tween AnchorPos(RectTransform* rt, Vector2 to, float duration) {
    return Tween::To([rt] { return rt->anchoredPosition(); }, [rt](Vector2 p) { rt->SetAnchoredPosition(p); }, to,
                     duration)
        .SetTarget(rt);
}

Tween SizeDelta(RectTransform* rt, Vector2 to, float duration) {
    return Tween::To([rt] { return rt->sizeDelta(); }, [rt](Vector2 s) { rt->SetSizeDelta(s); }, to, duration)
        .SetTarget(rt);
}

Tween FillAmount(Image* img, float to, float duration) {
    return Tween::To([img] { return img->fillAmount; }, [img](float f) { img->SetFillAmount(f); }, to, duration)
        .SetTarget(img);
}

}  // namespace platform::ui
