#pragma once
// The draw list: what the canvases show this frame, as flat commands in
// drawing order, in screen pixels (origin bottom-left, y up). The ImGui layer
// turns them into draw calls; headless tests read them to check what a
// player would see (a dimmed backdrop, a grey button, a text's lines).
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/screen.h"
#include "platform/ui/sprite.h"

namespace platform::ui {

class Graphic;
class Canvas;

enum class FillMethod { Horizontal, Vertical, Radial360 };

struct DrawCommand {
    enum class Kind { Shape, Text };
    Kind kind = Kind::Shape;

    // Shape: the quad, lower-left, upper-left, upper-right, lower-right.
    Vector2 corners[4];
    SpritePtr sprite;        // null: a plain rectangle
    float cornerRadius = 0;  // rounded rectangles, in pixels
    bool filled = false;     // Image of type Filled
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    float fillAmount = 1;
    bool fillClockwise = true;

    // Text: one line, its top-left corner and size in pixels.
    std::string text;
    Vector2 textPos;
    float fontPx = 0;
    bool bold = false;
    Color outlineColor{0, 0, 0, 0};
    float outlinePx = 0;
    bool caret = false;  // a focused input field's caret after this line
    Vector2 caretPos;

    // Both: colour multiplier (canvas-group alpha included) and grey amount.
    Color color{1, 1, 1, 1};
    float grayscale = 0;

    bool clipped = false;  // inside a RectMask2D
    Rect clip;

    const Graphic* source = nullptr;

    // A colour of the art (an icon part, a texel) as this command draws it.
    Color Final(Color art = Color::white()) const;
};

class DrawBuilder {
public:
    std::vector<DrawCommand> commands;

    // Context while a graphic populates.
    float groupAlpha = 1;
    bool clipped = false;
    Rect clip;
    float canvasScale = 1;
    const Graphic* current = nullptr;

    // Adds a command with the current context (alpha, clip, source); returns it.
    DrawCommand& Add(DrawCommand cmd);
};

// Builds the draw list of every active canvas (after ForceUpdateCanvases).
void BuildDrawList(DrawBuilder& out);
// The same for one canvas tree.
void BuildDrawList(Canvas* canvas, DrawBuilder& out);

}  // namespace platform::ui
