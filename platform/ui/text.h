#pragma once
// Text: a UTF-8 label with size, colour, alignment, bold, line spacing,
// margins and word wrapping, drawn with the game's Korean-capable font.
//
// Line breaking and sizes come from one place (TextMetrics) so that layouts
// headless and on screen agree: headless runs use fixed advance estimates;
// the ImGui layer installs the font's real advances.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"
#include "platform/ui/graphic.h"

namespace platform::ui {

enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// Margins inside the rectangle, like padding: left, top, right, bottom.
struct TextMargins {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TextMargins&) const = default;
};

// A stretch of a line in one style (rich-text tags change colour and weight).
struct TextRun {
    std::string text;
    float x = 0;  // from the line's start, canvas units
    float width = 0;
    bool bold = false;
    bool hasColor = false;  // a <color> tag: this colour instead of the text's
    Color color{1, 1, 1, 1};
};

struct TextLine {
    std::string text;  // without tags
    float width = 0;   // canvas units
    std::vector<TextRun> runs;
};

struct TextLayout {
    std::vector<TextLine> lines;
    float lineHeight = 0;
    float width = 0;   // widest line
    float height = 0;  // all lines
};

class TextMetrics {
public:
    // Advance of one code point at a font size, in the same units.
    using AdvanceFn = std::function<float(char32_t cp, float fontSize, bool bold)>;
    static void SetAdvanceFunction(AdvanceFn fn);  // null: the built-in estimate
    static float Advance(char32_t cp, float fontSize, bool bold);
    // The built-in estimate (a Korean gothic face's proportions).
    static float EstimatedAdvance(char32_t cp, float fontSize, bool bold);
    // Line height as a multiple of the font size (lineSpacing 1).
    static constexpr float kLineHeight = 1.2f;
    // Increases whenever the advance function changes (cached layouts redo).
    static std::uint64_t generation();

    // With rich text, <color=#RRGGBB>, <color=#RRGGBBAA>, <color=red> (black,
    // blue, green, orange, purple, red, white, yellow), </color>, <b> and </b>
    // are tags; anything else is shown as it is.
    static float MeasureWidth(std::string_view text, float fontSize, bool bold, bool rich = false);
    // Breaks at spaces and newlines; a word wider than the width breaks
    // between characters. wrapWidth <= 0: no wrapping.
    static TextLayout Layout(std::string_view text, float fontSize, bool bold, float wrapWidth, float lineSpacing,
                             bool rich = false);
    // The same into an existing layout, reusing its lines' room.
    static void LayoutInto(TextLayout& out, std::string_view text, float fontSize, bool bold, float wrapWidth,
                           float lineSpacing, bool rich = false);
};

// UTF-8 helpers.
std::vector<char32_t> Utf8Decode(std::string_view s);
void Utf8Append(std::string& out, char32_t cp);
size_t Utf8Length(std::string_view s);
// The first n code points.
std::string Utf8Prefix(std::string_view s, size_t n);
// Without its last code point.
std::string Utf8DropLast(std::string_view s);

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }
    Text(const Text&) = default;

    std::string text;
    float fontSize = 36;
    bool bold = false;
    TextAlignment alignment = TextAlignment::TopLeft;
    float lineSpacing = 1;  // multiplier of the line height
    TextMargins margin;
    bool wordWrap = true;
    bool richText = true;
    // Shrinks the font (down to fontSizeMin) until the text fits its rect.
    bool autoSize = false;
    float fontSizeMin = 18;
    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 0;  // canvas units; 0 = none
    // Set by a focused InputField: a caret after the last line.
    bool showCaret = false;

    void SetText(std::string t) { text = std::move(t); }
    // Number helpers in the display formats: plain ("0"), thousands
    // separators ("N0"), two decimals ("N2"), each with an optional suffix.
    void SetInt(long long v, std::string_view suffix = {});
    void SetN0(long long v, std::string_view suffix = {});
    void SetN2(double v, std::string_view suffix = {});

    // Lines as drawn in the current rectangle (font size after auto size).
    const TextLayout& CurrentLayout();
    float drawnFontSize();

    float preferredWidth() override;
    float preferredHeight() override;

    void Populate(DrawBuilder& out) override;

private:
    const TextLayout& LayoutFor(float width, float size) { return LayoutIn(cache_, width, size); }
    struct Cache;
    const TextLayout& LayoutIn(Cache& c, float width, float size);
    struct Cache {
        std::string text;
        float size = -1, width = -2, spacing = -1;
        bool bold = false;
        bool rich = false;
        std::uint64_t gen = 0;
        TextLayout layout;
    };
    bool Matches(const Cache& c, float width, float size, std::uint64_t gen) const;
    Cache cache_;
    Cache preferredCache_;  // the layout asked for by layout groups (another width)
    struct WidthCache {
        std::string text;
        float size = -1;
        bool bold = false, rich = false;
        std::uint64_t gen = 0;
        float width = 0;
    } preferredWidth_;
    float drawnSize_ = 0;
};

}  // namespace platform::ui
