#pragma once
// Graphic: the base of everything a canvas draws (Image, Text). A graphic has
// a colour, may receive pointer raycasts, and may carry a UI material (a
// grey-scale tint for disabled buttons). Components on the same object can
// change how it draws: GrayscaleEffect (a grey factor) and Shadow.
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/game_object.h"
#include "platform/ui/rect_transform.h"

namespace platform::ui {

struct DrawCommand;
class DrawBuilder;

// A material for UI graphics. Only what the game's UI uses: a grey-scale
// amount (1 = fully grey) and a colour multiplier.
struct UIMaterial {
    std::string name;
    float grayscale = 0;
    Color tint{1, 1, 1, 1};
    // The shared grey material of disabled buttons.
    static const UIMaterial* Grayscale();
};

class Graphic : public Component {
public:
    Graphic() = default;
    Graphic(const Graphic&) = default;

    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
    const UIMaterial* material = nullptr;

    RectTransform* rectTransform() const {
        if (RectTransform* r = rt_.ref.get()) return r;
        RectTransform* r = GetComponent<RectTransform>();
        rt_.ref = Weak<RectTransform>(r);
        return r;
    }

    void SetAlpha(float a) { color.a = a; }
    float alpha() const { return color.a; }

    // Multipliers set by widgets: a Selectable's state colour, a Toggle's
    // check-mark visibility. Not the graphic's own colour.
    Color stateTint{1, 1, 1, 1};
    float visibility = 1;

    // The colour this graphic draws with before canvas-group alpha: colour x
    // material tint x state tint, alpha x visibility.
    Color EffectiveColor() const;
    // Grey amount from the material and a GrayscaleEffect on the object.
    float EffectiveGrayscale() const;

    // Minimum and preferred size for layouts (-1: no opinion).
    virtual float preferredWidth() { return -1; }
    virtual float preferredHeight() { return -1; }

    // Adds what this graphic draws (called by the draw-list builder).
    virtual void Populate(DrawBuilder& out) = 0;

private:
    mutable CachedRef<RectTransform> rt_;
};

// Grey-scale effect on the graphic of its object: factor 0 draws the normal
// colours, 1 fully grey, in between a blend.
class GrayscaleEffect : public Component {
public:
    float effectFactor = 0;
    void SetGrayscale(float factor) { effectFactor = std::clamp(factor, 0.f, 1.f); }
};

// A drop shadow drawn under the graphic of its object.
class Shadow : public Component {
public:
    Color effectColor{0, 0, 0, 0.35f};
    Vector2 effectDistance{0, -6};  // canvas units
};

// Linear RGB blend towards luminance.
Color Grayed(Color c, float factor);
Color Multiply(Color a, Color b);

}  // namespace platform::ui
