#pragma once
// Image: a sprite (a shape, an icon or a picture) tinted with the graphic's
// colour. Filled images show a share of the sprite: horizontally, vertically
// or radially (a clock-like sweep, used by timers).
#include "platform/ui/draw_list.h"
#include "platform/ui/graphic.h"
#include "platform/ui/sprite.h"

namespace platform::ui {

class Image : public Graphic {
public:
    Image() = default;
    Image(const Image&) = default;

    enum class Type { Simple, Filled };
    // Radial360 origins: 0 bottom, 1 right, 2 top, 3 left.
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    enum Origin { Bottom = 0, Right = 1, Top = 2, Left = 3 };

    SpritePtr sprite;  // null: a plain rectangle
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = Bottom;
    float fillAmount = 1;
    bool fillClockwise = true;
    bool preserveAspect = false;

    void SetSprite(SpritePtr s) { sprite = std::move(s); }
    void SetFillAmount(float f) { fillAmount = std::clamp(f, 0.f, 1.f); }
    // Sizes the rectangle to the sprite's native size (no-op without one).
    void SetNativeSize();

    float preferredWidth() override;
    float preferredHeight() override;
    void Populate(DrawBuilder& out) override;
};

// Clips its children's drawing and raycasts to its rectangle (a scroll view's
// viewport).
class RectMask2D : public Component {};

}  // namespace platform::ui
