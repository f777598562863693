// Glyphs rasterised at the size they are drawn at: a glyph at four times the
// size is four times as tall (not a small bitmap to be magnified), its
// outline is the glyph grown by the outline width with a hard edge, and the
// advances the layout measures with scale exactly with the size.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/ui_imgui/glyph_rasterizer.h"
#include "tests/support/skip.h"

namespace platform::ui {
namespace {

constexpr const char* kRegular = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf";

// Share of the touched pixels that are only partly covered: a hard edge
// leaves about one such pixel per edge crossing.
double PartialShare(const GlyphBitmap& b) {
    long touched = 0, partial = 0;
    for (std::uint8_t c : b.coverage) {
        if (c == 0) continue;
        ++touched;
        if (c < 250) ++partial;
    }
    return touched ? static_cast<double>(partial) / static_cast<double>(touched) : 1;
}

class GlyphRasterizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kRegular)) MEWLARK_SKIP_OR_FAIL("fonts-nanum is not installed");
        ASSERT_TRUE(raster_.Open(kRegular, kBold));
    }
    GlyphRasterizer raster_;
};

TEST_F(GlyphRasterizerTest, GlyphsAreRasterisedAtTheSizeAsked) {
    struct Case {
        char32_t cp;
        bool bold;
    };
    for (Case c : {Case{U'3', true}, Case{U'점', true}, Case{U'M', false}, Case{U'g', false}}) {
        GlyphBitmap small, large;
        ASSERT_TRUE(raster_.Render(c.cp, 30, c.bold, 0, small));
        ASSERT_TRUE(raster_.Render(c.cp, 120, c.bold, 0, large));
        ASSERT_GT(small.height, 5);
        EXPECT_NEAR(large.height, small.height * 4, 4) << static_cast<unsigned>(c.cp);
        EXPECT_NEAR(large.width, small.width * 4, 5) << static_cast<unsigned>(c.cp);
        // Edges are a pixel wide at any size: at four times the size the
        // share of half-covered pixels falls, where a magnified bitmap keeps it.
        EXPECT_LT(PartialShare(large), PartialShare(small) * 0.6) << static_cast<unsigned>(c.cp);
        // The glyph sits on the baseline of a line as tall as the size.
        EXPECT_LE(large.top, raster_.Ascent(120, c.bold) + 1);
    }
}

TEST_F(GlyphRasterizerTest, AnOutlineIsTheGlyphGrownWithAHardEdge) {
    for (float width : {3.f, 8.f, 12.f}) {
        GlyphBitmap fill, ring;
        ASSERT_TRUE(raster_.Render(U'3', 240, true, 0, fill));
        ASSERT_TRUE(raster_.Render(U'3', 240, true, width, ring));
        EXPECT_NEAR(ring.width, fill.width + 2 * width, 2.5) << width;
        EXPECT_NEAR(ring.height, fill.height + 2 * width, 2.5) << width;
        EXPECT_NEAR(ring.left, fill.left - width, 1.5) << width;
        EXPECT_NEAR(ring.top, fill.top + width, 1.5) << width;
        // Solid right to its edge, as hard as the glyph's own: a soft halo
        // would leave a wide band of half-covered pixels around it.
        EXPECT_LE(PartialShare(ring), PartialShare(fill) * 1.05) << width;
    }
}

TEST_F(GlyphRasterizerTest, AdvancesScaleExactlyWithTheSize) {
    for (char32_t cp : {U'A', U'i', U'점', U'프', U' '}) {
        float a = raster_.Advance(cp, 20, true), b = raster_.Advance(cp, 70, true);
        EXPECT_GT(a, 0) << static_cast<unsigned>(cp);
        EXPECT_NEAR(b, a * 3.5f, 1e-3f) << static_cast<unsigned>(cp);
    }
    // A character the font lacks falls back to a glyph it has.
    GlyphBitmap b;
    EXPECT_TRUE(raster_.Render(U'\U0001F600', 40, false, 0, b));
    EXPECT_GT(b.width, 0);
}

}  // namespace
}  // namespace platform::ui
