#pragma once
// UI tweens on top of platform/tween: fades of a graphic's alpha or a canvas
// group, colour changes, anchored moves, sizes and fill amounts. Each tween's
// target is the component it changes, so Tween::Kill(component) stops it and
// it ends quietly if the component is destroyed. Game time unless
// SetUpdate(true) is chained.
#include "platform/base/math.h"
#include "platform/tween/tween.h"

namespace platform::ui {

class Graphic;
class CanvasGroup;
class RectTransform;
class Image;

Tween Fade(Graphic* g, float to, float duration);
Tween Fade(CanvasGroup* cg, float to, float duration);
Tween ColorTo(Graphic* g, Color to, float duration);
Tween AnchorPos(RectTransform* rt, Vector2 to, float duration);
Tween SizeDelta(RectTransform* rt, Vector2 to, float duration);
Tween FillAmount(Image* img, float to, float duration);

}  // namespace platform::ui
