/*
 * Turns code points into coverage bitmaps and advance widths through FreeType. The constructor
 * sets up the library and the stroker, Open loads the faces and their metrics once, and Advance
 * and Render then pick slot 0 or 1 and scale by that slot's cell height. Advances are cached in
 * font units, so one entry serves any size, while bitmaps are left for the caller to cache. Render
 * changes the size of the shared face and the settings of the shared stroker, so calls on one
 * object must not overlap.
 */
#include "platform/ui_imgui/glyph_rasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::ui {
namespace {
// Handles are stored as void pointers so that the header needs no FreeType includes.
FT_Face Face(void* p) { return static_cast<FT_Face>(p); }
}  // namespace

GlyphRasterizer::GlyphRasterizer() {
    FT_Library lib = nullptr;
    // A failure here leaves the pointer null, which makes Open return false later.
    if (FT_Init_FreeType(&lib) == 0) library_ = lib;
    if (library_) {
        FT_Stroker s = nullptr;
        if (FT_Stroker_New(static_cast<FT_Library>(library_), &s) == 0) stroker_ = s;
    }
}

GlyphRasterizer::~GlyphRasterizer() {
    if (stroker_) FT_Stroker_Done(static_cast<FT_Stroker>(stroker_));
    // Without a bold font both slots hold the same face, which may be released only once. Faces
    // and stroker go before the library that owns them.
    if (faces_[1] && faces_[1] != faces_[0]) FT_Done_Face(Face(faces_[1]));
    if (faces_[0]) FT_Done_Face(Face(faces_[0]));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool GlyphRasterizer::Open(const std::string& regularPath, const std::string& boldPath) {
    // Fonts load once: after a success, further calls return true and ignore their paths.
    if (!library_ || !stroker_ || faces_[0]) return faces_[0] != nullptr;
    auto open = [&](const std::string& path, int slot) {
        FT_Face f = nullptr;
        if (path.empty() || FT_New_Face(static_cast<FT_Library>(library_), path.c_str(), 0, &f) != 0) return false;
        faces_[slot] = f;
        FaceMetrics& m = metrics_[slot];
        m.unitsPerEm = f->units_per_EM > 0 ? static_cast<float>(f->units_per_EM) : 1000.f;
        m.ascender = static_cast<float>(f->ascender);
        m.cell = static_cast<float>(f->ascender - f->descender);
        // The cell height is a divisor in the size calculations, so it must be positive.
        if (m.cell <= 0) m.cell = m.unitsPerEm;
        return true;
    };
    if (!open(regularPath, 0)) return false;
    if (!open(boldPath, 1)) {
        faces_[1] = faces_[0];
        metrics_[1] = metrics_[0];
    }
    return true;
}

unsigned GlyphRasterizer::GlyphIndex(int face, char32_t cp) const {
    FT_UInt gi = FT_Get_Char_Index(Face(faces_[face]), cp);
    // Index 0 is the font's missing-glyph entry, so a question mark is tried in its place.
    if (gi == 0) gi = FT_Get_Char_Index(Face(faces_[face]), '?');
    return gi;
}

float GlyphRasterizer::Ascent(float px, bool bold) const {
    const FaceMetrics& m = metrics_[bold ? 1 : 0];
    // Rounded to keep baselines on whole pixels: ascender 800 in a cell of 1000 at 32 px gives
    // 25.6, so 26.
    return std::round(px * m.ascender / m.cell);
}

float GlyphRasterizer::Advance(char32_t cp, float px, bool bold) {
    int f = bold ? 1 : 0;
    if (!faces_[f]) return 0;
    auto& cache = advanceUnits_[f];
    auto it = cache.find(static_cast<std::uint32_t>(cp));
    if (it == cache.end()) {
        FT_Fixed units = 0;
        FT_Get_Advance(Face(faces_[f]), GlyphIndex(f, cp), FT_LOAD_NO_SCALE, &units);
        it = cache.emplace(static_cast<std::uint32_t>(cp), static_cast<float>(units)).first;
    }
    // Scales by the cell, not the em: 500 units in a cell of 1000 at 40 px advance 20 px.
    return it->second * px / metrics_[f].cell;
}

bool GlyphRasterizer::Render(char32_t cp, float px, bool bold, float outlinePx, GlyphBitmap& out) {
    out = GlyphBitmap{};
    int f = bold ? 1 : 0;
    // Written as a negation so that NaN is rejected too.
    if (!faces_[f] || !(px >= 1)) return false;
    px = std::min(px, kMaxPx);
    FT_Face face = Face(faces_[f]);
    const FaceMetrics& m = metrics_[f];
    // The em size that gives a cell (ascent - descent) of px pixels.
    auto em = static_cast<FT_F26Dot6>(std::lround(px * m.unitsPerEm / m.cell * 64.f));
    // Sizes are in 64ths of a point, and at 72 dpi a point is a pixel. With 1000 units per em and
    // a cell of 1250, 50 px gives an em of 40 px, or 2560.
    if (FT_Set_Char_Size(face, 0, std::max<FT_F26Dot6>(em, 64), 72, 72) != 0) return false;
    // Light hinting: glyphs snap to the pixel grid vertically only, so their
    // widths keep to the unhinted advances the layout measured.
    if (FT_Load_Glyph(face, GlyphIndex(f, cp), FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return false;
    FT_Glyph glyph = nullptr;
    // Copies the glyph out of the face's slot, so the stroker can replace it; from here on it has
    // to be released on each way out.
    if (FT_Get_Glyph(face->glyph, &glyph) != 0) return false;
    if (outlinePx > 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        auto radius = static_cast<FT_Fixed>(std::lround(std::min(outlinePx, px) * 64.f));
        FT_Stroker_Set(static_cast<FT_Stroker>(stroker_), radius, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        // The outside border of every contour: the glyph grown by the radius
        // (holes shrink, the body widens).
        FT_Glyph_StrokeBorder(&glyph, static_cast<FT_Stroker>(stroker_), 0, 1);
    }
    // On success the outline glyph is destroyed and replaced by the bitmap one; on failure it is
    // still ours to free.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
        FT_Done_Glyph(glyph);
        return false;
    }
    auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
    const FT_Bitmap& b = bg->bitmap;
    out.width = static_cast<int>(b.width);
    out.height = static_cast<int>(b.rows);
    out.left = bg->left;
    out.top = bg->top;
    // A blank such as a space gives a 0 by 0 bitmap and still counts as success.
    out.coverage.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    for (int y = 0; y < out.height; ++y) {
        // The pitch can differ from the width, so rows are copied one at a time into the tightly
        // packed output.
        const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
        if (b.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::memcpy(&out.coverage[static_cast<size_t>(y) * static_cast<size_t>(out.width)], row,
                        static_cast<size_t>(out.width));
        } else if (b.pixel_mode == FT_PIXEL_MODE_MONO) {
            // One bit per pixel, leftmost in the high bit: x = 10 tests byte 1 with mask 0x20.
            for (int x = 0; x < out.width; ++x)
                out.coverage[static_cast<size_t>(y * out.width + x)] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
    }
    FT_Done_Glyph(glyph);
    return true;
}

}  // namespace platform::ui
