#pragma once
// Glyphs of the game's fonts rasterised with FreeType at the pixel size they
// are drawn at, so text stays crisp at every window size: a 40-unit label in
// a 1080x1920 window is rasterised at 60 px, not a 30 px bitmap magnified.
// An outline is the glyph grown by the outline width (FreeType's stroker on
// the glyph's curves), rasterised as its own hard-edged bitmap, not copies of
// the glyph shifted around it.
//
// Vertical size follows ImGui's convention: ascent minus descent equals the
// pixel size, so a text measured with either font has the same height.
// Advances are the unhinted ones, exactly proportional to the size, so a line
// measured at one size lays out the same at any other.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::ui {

struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0;  // pixels from the pen to the bitmap's left edge
    int top = 0;   // pixels from the baseline up to the bitmap's top row
    std::vector<std::uint8_t> coverage;  // width * height, top row first
};

class GlyphRasterizer {
public:
    GlyphRasterizer();
    ~GlyphRasterizer();
    GlyphRasterizer(const GlyphRasterizer&) = delete;
    GlyphRasterizer& operator=(const GlyphRasterizer&) = delete;

    // Opens the regular and bold font files (bold may be missing: regular is
    // used). False if the regular one cannot be read.
    bool Open(const std::string& regularPath, const std::string& boldPath);
    bool ready() const { return faces_[0] != nullptr; }

    // Distance from a line's top to its baseline at a pixel size.
    float Ascent(float px, bool bold) const;
    // Horizontal advance of a code point at a pixel size.
    float Advance(char32_t cp, float px, bool bold);
    // Rasterises a code point at `px`; with outlinePx > 0, the glyph grown by
    // that many pixels instead. False for a size out of range.
    bool Render(char32_t cp, float px, bool bold, float outlinePx, GlyphBitmap& out);

    // Largest pixel size rendered (bigger requests are clamped to it).
    static constexpr float kMaxPx = 1024;

private:
    void* library_ = nullptr;  // FT_Library
    void* faces_[2] = {nullptr, nullptr};
    void* stroker_ = nullptr;
    struct FaceMetrics {
        float unitsPerEm = 1000, ascender = 800, cell = 1000;  // cell: ascender - descender
    } metrics_[2];
    std::unordered_map<std::uint32_t, float> advanceUnits_[2];  // code point -> font units
    unsigned GlyphIndex(int face, char32_t cp) const;
};

}  // namespace platform::ui
