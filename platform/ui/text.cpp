/*
 * Turns UTF-8 strings with optional rich-text tags into measured, wrapped lines and draws them.
 * Parse splits a string into glyphs that index a table of styles, LayoutInto gathers the glyphs
 * into lines made of same-style runs, and Populate places those runs by alignment and adds one
 * draw command per run. Widths come from Advance, so measuring and drawing agree on one source.
 * Text caches its layouts and compares them with a shared generation counter that rises when the
 * advance function is replaced. The drawn font size is settled while laying out, so it must be
 * read after CurrentLayout.
 */
#include "platform/ui/text.h"

#include <cmath>

#include "platform/base/strings.h"
#include "platform/base/utf8.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/rect_transform.h"

namespace platform::ui {

// ----------------------------------------------------------------- UTF-8

// The one decoder (platform/base/utf8.h); a malformed byte shows as U+FFFD.
std::vector<char32_t> Utf8Decode(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    // Utf8Next moves i past the bytes it read, so the loop has no step of its own.
    for (size_t i = 0; i < s.size();) out.push_back(platform::Utf8Next(s, i));
    return out;
}

void Utf8Append(std::string& out, char32_t cp) { platform::Utf8Append(out, cp); }

size_t Utf8Length(std::string_view s) { return platform::Utf8Length(s); }

// Cuts between code points, so a multi-byte character is never split. An n beyond the end returns
// the whole text, with malformed bytes re-encoded as U+FFFD.
std::string Utf8Prefix(std::string_view s, size_t n) {
    auto cps = Utf8Decode(s);
    std::string out;
    for (size_t i = 0; i < cps.size() && i < n; ++i) Utf8Append(out, cps[i]);
    return out;
}

// Removes one code point, not one visible character: a letter followed by a combining mark loses
// just the mark. Empty input gives an empty string.
std::string Utf8DropLast(std::string_view s) {
    auto cps = Utf8Decode(s);
    if (!cps.empty()) cps.pop_back();
    std::string out;
    for (char32_t c : cps) Utf8Append(out, c);
    return out;
}

// --------------------------------------------------------------- metrics

namespace {
TextMetrics::AdvanceFn& AdvanceSlot() {
    static TextMetrics::AdvanceFn fn;
    return fn;
}
// Starts at 1 while the caches start with gen 0, so a cache that was never filled cannot match.
std::uint64_t& Generation() {
    static std::uint64_t g = 1;
    return g;
}
// Estimates close to a Korean gothic face, in ems.
float Estimate(char32_t cp) {
    if (cp == ' ') return 0.3f;
    if (cp >= '0' && cp <= '9') return 0.56f;
    if (cp >= 'A' && cp <= 'Z') return 0.66f;
    // These letters must be picked out before the general a-z test below: 'i' gives 0.26, while
    // 'a' falls through to 0.52.
    switch (cp) {
        case 'i': case 'l': case 'j': case '.': case ',': case '!': case ':': case ';': case '\'': case '|':
            return 0.26f;
        case 'm': case 'w': return 0.8f;
        default: break;
    }
    if (cp >= 'a' && cp <= 'z') return 0.52f;
    if (cp < 0x80) return 0.42f;
    // Hangul, CJK ideographs and punctuation, and the full-width forms take nearly a whole em:
    // 33.12 units at size 36.
    if ((cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3130 && cp <= 0x318F) ||
        (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFF00 && cp <= 0xFFEF))
        return 0.92f;
    return 0.6f;
}
// A no-break space is not listed, so it stays inside its word.
bool IsBreakSpace(char32_t c) { return c == ' ' || c == '\t'; }
}  // namespace

void TextMetrics::SetAdvanceFunction(AdvanceFn fn) {
    AdvanceSlot() = std::move(fn);
    // Without this step, texts already laid out would keep the widths of the previous function.
    ++Generation();
}
std::uint64_t TextMetrics::generation() { return Generation(); }

float TextMetrics::Advance(char32_t cp, float fontSize, bool bold) {
    // Tested before the installed function, which is therefore never asked about line breaks.
    if (cp == '\n' || cp == '\r') return 0;
    if (auto& fn = AdvanceSlot()) return fn(cp, fontSize, bold);
    return EstimatedAdvance(cp, fontSize, bold);
}

float TextMetrics::EstimatedAdvance(char32_t cp, float fontSize, bool bold) {
    if (cp == '\n' || cp == '\r') return 0;
    // Bold widens by 5%: '0' at size 20 is 11.2 units, or 11.76 in bold.
    return Estimate(cp) * fontSize * (bold ? 1.05f : 1.f);
}

namespace {
struct Style {
    bool bold = false;
    bool hasColor = false;
    Color color{1, 1, 1, 1};
};
// The style is an index into the table filled by the same Parse call, so glyphs and styles must be
// kept together.
struct Glyph {
    char32_t cp;
    int style;
};

// Accepts RRGGBB or RRGGBBAA without the '#'. Alpha stays 255 when not given, so "FF8000" becomes
// 255, 128, 0, 255 before scaling to 0..1. On failure `out` is left untouched.
bool ParseHexColor(std::string_view h, Color& out) {
    if (h.size() != 6 && h.size() != 8) return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < h.size() / 2; ++i) {
        unsigned x = 0;
        for (size_t k = 0; k < 2; ++k) {
            char c = h[i * 2 + k];
            x <<= 4;
            if (c >= '0' && c <= '9') x |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') x |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') x |= static_cast<unsigned>(c - 'A' + 10);
            else return false;
        }
        v[i] = x;
    }
    out = Color{v[0] / 255.f, v[1] / 255.f, v[2] / 255.f, v[3] / 255.f};
    return true;
}

bool ParseColorValue(std::string_view v, Color& out) {
    // The length test keeps a lone quote from being stripped as a pair, which would make size() -
    // 2 wrap around.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') return ParseHexColor(v.substr(1), out);
    static const struct {
        const char* name;
        unsigned rgb;
    } names[] = {{"black", 0x000000}, {"blue", 0x0000FF}, {"green", 0x00FF00}, {"orange", 0xFF8000},
                 {"purple", 0xA020F0}, {"red", 0xFF0000}, {"white", 0xFFFFFF}, {"yellow", 0xFFFF00}};
    // Names match exactly, so "Red" is unknown and its tag stays visible as text.
    for (auto& n : names)
        if (v == n.name) {
            out = Color::FromRGB(n.rgb);
            return true;
        }
    return false;
}

// Splits a text into glyphs with their styles, taking out the tags.
// Into `out`, reusing its room and the decoder's: measuring and laying out
// a changed text allocates nothing once the buffers have grown.
void Parse(std::string_view text, bool baseBold, bool rich, std::vector<Style>& styles, std::vector<Glyph>& out) {
    styles.clear();
    // Style 0 is the caller's base style; glyphs before the first tag use it.
    styles.push_back(Style{baseBold, false, {}});
    out.clear();
    thread_local std::vector<char32_t> cps;
    thread_local std::vector<Color> colors;
    cps.clear();
    colors.clear();
    for (size_t i = 0; i < text.size();) cps.push_back(platform::Utf8Next(text, i));  // Utf8Decode without a vector of its own
    out.reserve(cps.size());
    int boldDepth = 0;
    int cur = 0;
    // Looks the current style up by value before adding one, so "a<b>b</b>c" needs two styles: the
    // closing tag leads back to style 0.
    auto restyle = [&] {
        Style st{baseBold || boldDepth > 0, !colors.empty(), colors.empty() ? Color{} : colors.back()};
        for (size_t i = 0; i < styles.size(); ++i)
            if (styles[i].bold == st.bold && styles[i].hasColor == st.hasColor && styles[i].color == st.color) {
                cur = static_cast<int>(i);
                return;
            }
        styles.push_back(st);
        cur = static_cast<int>(styles.size()) - 1;
    };
    for (size_t i = 0; i < cps.size(); ++i) {
        if (rich && cps[i] == '<') {
            size_t j = i + 1;
            while (j < cps.size() && j - i <= 40 && cps[j] != '>' && cps[j] != '<') ++j;
            // The scan allows at most 40 code points between the brackets and stops at another
            // '<'. In "<<b>" the first '<' is therefore shown and the tag after it still works.
            if (j < cps.size() && cps[j] == '>') {
                std::string tag;
                for (size_t k = i + 1; k < j; ++k) Utf8Append(tag, cps[k]);
                bool known = true;
                Color c;
                // A stray closing tag counts as known: it is taken out of the text, while the
                // depth stays at 0 and an empty colour stack is left alone.
                if (tag == "b") ++boldDepth;
                else if (tag == "/b") boldDepth = std::max(0, boldDepth - 1);
                else if (tag == "/color") { if (!colors.empty()) colors.pop_back(); }
                else if (tag.rfind("color=", 0) == 0 && ParseColorValue(std::string_view(tag).substr(6), c)) colors.push_back(c);
                else known = false;
                if (known) {
                    restyle();
                    // Jumps to the '>', which the loop's own step then passes. For an unknown tag
                    // just the '<' is emitted and scanning goes on behind it, so the tag appears
                    // literally.
                    i = j;
                    continue;
                }
            }
        }
        out.push_back(Glyph{cps[i], cur});
    }
}
}  // namespace

// Width of the widest line when broken at newlines alone. Trailing spaces count here, whereas
// LayoutInto trims them, so "ab " measures wider than its laid-out line.
float TextMetrics::MeasureWidth(std::string_view text, float fontSize, bool bold, bool rich) {
    thread_local std::vector<Style> styles;
    thread_local std::vector<Glyph> glyphs;
    Parse(text, bold, rich, styles, glyphs);
    float w = 0, best = 0;
    for (const Glyph& g : glyphs) {
        if (g.cp == '\n') {
            best = std::max(best, w);
            w = 0;
            continue;
        }
        w += Advance(g.cp, fontSize, styles[static_cast<size_t>(g.style)].bold);
    }
    return std::max(best, w);
}

TextLayout TextMetrics::Layout(std::string_view text, float fontSize, bool bold, float wrapWidth, float lineSpacing,
                               bool rich) {
    TextLayout out;
    LayoutInto(out, text, fontSize, bold, wrapWidth, lineSpacing, rich);
    return out;
}

void TextMetrics::LayoutInto(TextLayout& out, std::string_view text, float fontSize, bool bold, float wrapWidth,
                             float lineSpacing, bool rich) {
    // A spacing of zero or less counts as 1: size 20 gives a line height of 24.
    out.lineHeight = fontSize * kLineHeight * (lineSpacing > 0 ? lineSpacing : 1.f);
    out.width = 0;
    out.height = 0;
    size_t used = 0;  // lines of `out` filled so far (the others keep their room)
    // Empty text has no lines and no height, but lineHeight is already set because Populate still
    // needs it to place a caret.
    if (text.empty()) {
        out.lines.clear();
        return;
    }
    thread_local std::vector<Style> styles;
    thread_local std::vector<Glyph> gs;
    thread_local std::vector<Glyph> line;
    Parse(text, bold, rich, styles, gs);
    line.clear();
    auto adv = [&](const Glyph& g) { return Advance(g.cp, fontSize, styles[static_cast<size_t>(g.style)].bold); };
    float lineW = 0;
    // Moves the pending glyphs into the next line of `out` and starts an empty one. It also runs
    // at newlines and at the end of the text, so trailing spaces are trimmed there too, even
    // without wrapping.
    auto flush = [&] {
        // Trailing spaces do not count at a wrap.
        while (!line.empty() && IsBreakSpace(line.back().cp)) {
            lineW -= adv(line.back());
            line.pop_back();
        }
        // Lines left from an earlier layout are refilled in place, keeping their strings' and
        // runs' capacity.
        if (used == out.lines.size()) out.lines.emplace_back();
        TextLine& tl = out.lines[used++];
        tl.text.clear();
        tl.runs.clear();
        tl.width = 0;
        float x = 0;
        for (const Glyph& g : line) {
            const Style& st = styles[static_cast<size_t>(g.style)];
            // A run ends where the look changes: "ab<b>cd</b>" gives "ab" and "cd", the second
            // starting at the width of the first.
            if (tl.runs.empty() || tl.runs.back().bold != st.bold || tl.runs.back().hasColor != st.hasColor ||
                !(tl.runs.back().color == st.color)) {
                TextRun r;
                r.x = x;
                r.bold = st.bold;
                r.hasColor = st.hasColor;
                r.color = st.color;
                tl.runs.push_back(r);
            }
            float a = adv(g);
            Utf8Append(tl.runs.back().text, g.cp);
            tl.runs.back().width += a;
            Utf8Append(tl.text, g.cp);
            x += a;
        }
        // Adding and subtracting advances can leave a tiny negative remainder on an emptied line.
        tl.width = std::max(0.f, lineW);
        out.width = std::max(out.width, tl.width);
        line.clear();
        lineW = 0;
    };
    const bool wrap = wrapWidth > 0;
    size_t i = 0;
    while (i < gs.size()) {
        char32_t c = gs[i].cp;
        // Carriage returns are dropped, so "\r\n" makes one break and a lone '\r' makes none.
        if (c == '\r') {
            ++i;
            continue;
        }
        if (c == '\n') {
            flush();
            ++i;
            continue;
        }
        if (IsBreakSpace(c)) {
            // When wrapping, spaces at the start of a line are dropped, indentation included.
            // Elsewhere they are added without a width check, since flush trims those that end up
            // last.
            if (!line.empty() || !wrap) {
                line.push_back(gs[i]);
                lineW += adv(gs[i]);
            }
            ++i;
            continue;
        }
        // A word: up to the next space or newline.
        size_t j = i;
        float wordW = 0;
        while (j < gs.size() && !IsBreakSpace(gs[j].cp) && gs[j].cp != '\n' && gs[j].cp != '\r') {
            wordW += adv(gs[j]);
            ++j;
        }
        // With estimated advances at size 10 and width 20, "aa aa" holds 13.4 after the space; the
        // second word would make 23.8, so it moves down. The 0.01 slack absorbs rounding, so a
        // text given exactly its measured width stays on one line.
        if (wrap && !line.empty() && lineW + wordW > wrapWidth + 0.01f) flush();
        if (wrap && wordW > wrapWidth + 0.01f) {
            // Longer than a line: break between characters.
            for (size_t k = i; k < j; ++k) {
                float a = adv(gs[k]);
                // The empty-line test lets a character wider than the whole line stand alone
                // instead of producing blank lines. At size 10 and width 12, "aaaaa" (5.2 each)
                // becomes "aa", "aa", "a".
                if (!line.empty() && lineW + a > wrapWidth + 0.01f) flush();
                line.push_back(gs[k]);
                lineW += a;
            }
        } else {
            for (size_t k = i; k < j; ++k) line.push_back(gs[k]);
            lineW += wordW;
        }
        i = j;
    }
    // Besides the pending line, this adds one empty line for a text made up of tags alone, and one
    // after a final newline: "a\n" has two lines.
    if (!line.empty() || used == 0 || (!gs.empty() && gs.back().cp == '\n')) flush();
    // Drops lines left over from a longer earlier layout.
    out.lines.resize(used);
    out.height = out.lineHeight * static_cast<float>(out.lines.size());
}

// ------------------------------------------------------------------ Text

void Text::SetInt(long long v, std::string_view suffix) { text = std::to_string(v) + std::string(suffix); }
void Text::SetN0(long long v, std::string_view suffix) { text = FormatN0(v) + std::string(suffix); }
void Text::SetN2(double v, std::string_view suffix) { text = FormatN2(v) + std::string(suffix); }

// Covers each input that line breaking depends on. A new field that affects layout must be
// compared here and copied in LayoutIn. Alignment and the text's own colour are absent because
// Populate applies them later.
bool Text::Matches(const Cache& c, float width, float size, std::uint64_t gen) const {
    return c.text == text && c.size == size && c.width == width && c.bold == bold && c.spacing == lineSpacing &&
           c.gen == gen && c.rich == richText;
}

// The returned reference points into one of the two caches, so a later call with other inputs may
// overwrite what it shows.
const TextLayout& Text::LayoutIn(Cache& c, float width, float size) {
    std::uint64_t gen = TextMetrics::generation();
    // The drawn layout and the one layout groups ask for are often the same
    // (no wrapping, no auto size): a changed text is laid out once.
    Cache& other = &c == &cache_ ? preferredCache_ : cache_;
    if (!Matches(c, width, size, gen) && Matches(other, width, size, gen)) return other.layout;
    if (!Matches(c, width, size, gen)) {
        c.rich = richText;
        c.text = text;
        c.size = size;
        c.width = width;
        c.bold = bold;
        c.spacing = lineSpacing;
        c.gen = gen;
        TextMetrics::LayoutInto(c.layout, text, size, bold, width, lineSpacing, richText);
    }
    return c.layout;
}

float Text::drawnFontSize() {
    // Run for its side effect: it brings drawnSize_ up to date with the current text and
    // rectangle.
    CurrentLayout();
    return drawnSize_;
}

const TextLayout& Text::CurrentLayout() {
    RectTransform* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect{};
    float availW = std::max(0.f, r.width - margin.left - margin.right);
    float availH = std::max(0.f, r.height - margin.top - margin.bottom);
    // At least 1, because a width of 0 would switch wrapping off.
    float wrapW = wordWrap ? std::max(1.f, availW) : 0.f;
    float size = fontSize;
    if (autoSize) {
        // Tries sizes one unit apart and lands exactly on the minimum: 20.5 with a minimum of 18
        // goes 20.5, 19.5, 18.5, 18. The minimum is accepted without a fit test, so text may still
        // overflow there.
        while (size > fontSizeMin) {
            const TextLayout& l = LayoutFor(wrapW, size);
            if (l.height <= availH + 0.01f && l.width <= availW + 0.01f) break;
            size = std::max(fontSizeMin, size - 1);
        }
    }
    drawnSize_ = size;
    return LayoutFor(wrapW, size);
}

float Text::preferredWidth() {
    // Layout groups ask every frame; measure again only when something changed.
    WidthCache& c = preferredWidth_;
    std::uint64_t gen = TextMetrics::generation();
    // Line spacing is not compared, as it changes only the height.
    if (c.text != text || c.size != fontSize || c.bold != bold || c.rich != richText || c.gen != gen) {
        c.text = text;
        c.size = fontSize;
        c.bold = bold;
        c.rich = richText;
        c.gen = gen;
        c.width = TextMetrics::MeasureWidth(text, fontSize, bold, richText);
    }
    // Margins are added outside the cache, so changing them needs no new measurement. The width is
    // the unwrapped one at fontSize, ignoring auto size.
    return c.width + margin.left + margin.right;
}

// With word wrap the height depends on the rectangle's current width, so the width has to be
// settled before this is asked. Auto size is ignored here as well.
float Text::preferredHeight() {
    RectTransform* rt = rectTransform();
    float w = rt ? rt->rect().width - margin.left - margin.right : 0.f;
    const TextLayout& l = LayoutIn(preferredCache_, wordWrap ? std::max(1.f, w) : 0.f, fontSize);
    return l.height + margin.top + margin.bottom;
}

void Text::Populate(DrawBuilder& out) {
    if (text.empty() && !showCaret) return;
    Color col = EffectiveColor();
    // A fully transparent text draws nothing, including its caret and runs with their own tag
    // colour.
    if (col.a <= 0) return;
    RectTransform* rt = rectTransform();
    Rect r = rt->rect();
    const TextLayout& l = CurrentLayout();
    float inX0 = r.x + margin.left, inX1 = r.xMax() - margin.right;
    float inTop = r.yMax() - margin.top, inBottom = r.y + margin.bottom;
    // Relies on TextAlignment being declared row by row in threes: Center is 4, giving column 1
    // and row 1. Reordering the enum breaks this.
    int col3 = static_cast<int>(alignment) % 3;  // 0 left, 1 centre, 2 right
    int row3 = static_cast<int>(alignment) / 3;  // 0 top, 1 middle, 2 bottom
    float blockH = l.height;
    // Top edge of the first line, with y growing upwards. A 48-high block centred between 0 and
    // 100 starts at 74 and ends at 26.
    float top = row3 == 0 ? inTop : row3 == 1 ? (inTop + inBottom) * 0.5f + blockH * 0.5f : inBottom + blockH;
    Transform* t = transform();
    Vector3 s = t->lossyScale();
    // A mirrored transform has a negative scale; font and outline sizes must stay positive.
    float scale = std::fabs(s.y);
    float gray = EffectiveGrayscale();
    float size = drawnSize_;
    size_t n = l.lines.size();
    // The second condition gives an empty text one pass, so its caret is still drawn.
    for (size_t i = 0; i < n || (n == 0 && i == 0 && showCaret); ++i) {
        const TextLine empty{};
        const TextLine& line = n ? l.lines[i] : empty;
        float x = col3 == 0 ? inX0 : col3 == 1 ? (inX0 + inX1) * 0.5f - line.width * 0.5f : inX1 - line.width;
        // Top of line i. With size 20 and line height 24, the glyph box below starts 2 units
        // lower.
        float y = top - l.lineHeight * static_cast<float>(i);
        // Centre the glyph box (one em high) in the line box.
        float glyphTop = y - (l.lineHeight - size) * 0.5f;
        // Stands in for a line without runs, which still yields one command that can carry the
        // caret.
        const TextRun noRun{"", 0, 0, bold, false, {}};
        const size_t runCount = line.runs.empty() ? 1 : line.runs.size();
        bool lastLine = n == 0 || i + 1 == n;
        for (size_t k = 0; k < runCount; ++k) {
            const TextRun& run = line.runs.empty() ? noRun : line.runs[k];
            float rx = x + run.x;
            Vector3 p = t->TransformPoint({rx, glyphTop, 0});
            DrawCommand c;
            c.kind = DrawCommand::Kind::Text;
            c.text = run.text;
            c.textPos = {p.x, p.y};
            c.fontPx = size * scale;
            c.bold = run.bold;
            // A tag replaces the colour but its alpha is multiplied by the text's, so fading the
            // text fades tagged runs too: 0.5 and 0.5 give 0.25.
            c.color = run.hasColor ? Color{run.color.r, run.color.g, run.color.b, run.color.a * col.a} : col;
            c.grayscale = gray;
            c.outlineColor = outlineColor;
            c.outlinePx = outlineWidth * scale;
            // Only the last run of the last line carries the caret, so it appears once.
            if (showCaret && lastLine && k + 1 == runCount) {
                c.caret = true;
                Vector3 cp = t->TransformPoint({x + line.width, glyphTop, 0});
                c.caretPos = {cp.x, cp.y};
            }
            // The run's box, for clipping and tests.
            Vector3 a = t->TransformPoint({rx, y - l.lineHeight, 0});
            Vector3 b = t->TransformPoint({rx + run.width, y, 0});
            // Corner order is bottom-left, top-left, top-right, bottom-right.
            c.corners[0] = {a.x, a.y};
            c.corners[1] = {a.x, b.y};
            c.corners[2] = {b.x, b.y};
            c.corners[3] = {b.x, a.y};
            out.Add(std::move(c));
        }
    }
}

}  // namespace platform::ui
