// Texts drawn in a window on the X display in $DISPLAY at the three window
// sizes of a phone's portrait screen (360x640, 720x1280, 1080x1920): the
// resume countdown's outlined digit and a small dark label on a light plate.
// On each screenshot the edges must be hard (the step from one colour to the
// next takes about one pixel, where a magnified or haloed glyph takes
// several), the digit must grow with the window, and the colours must keep
// their contrast (3:1 for large text, 4.5:1 for small). Screenshots:
// build/screenshots/text_crisp_*.png.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render_gl/window.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_factory.h"
#include "platform/ui_imgui/ui_imgui.h"
#include "tests/support/skip.h"

namespace platform::ui {
namespace {

struct Rgb {
    int r, g, b;
};
Rgb FromColor(Color c) {
    return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f), static_cast<int>(c.b * 255 + 0.5f)};
}
double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double Luminance(Rgb p) { return 0.2126 * Linear(p.r / 255.0) + 0.7152 * Linear(p.g / 255.0) + 0.0722 * Linear(p.b / 255.0); }
double Ratio(Rgb a, Rgb b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
bool Near(Rgb p, Rgb q, int tol = 14) {
    return std::abs(p.r - q.r) <= tol && std::abs(p.g - q.g) <= tol && std::abs(p.b - q.b) <= tol;
}

struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    Rgb At(int x, int y) const {
        const unsigned char* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3];
        return {p[0], p[1], p[2]};
    }
};

// Along each row of a box: every step between two of the given colours, and
// how many pixels of neither colour lie between them.
struct Edges {
    int steps = 0;
    long between = 0;
    double mean() const { return steps ? static_cast<double>(between) / steps : 99; }
};
Edges MeasureEdges(const Shot& s, int x0, int y0, int x1, int y1, const std::vector<Rgb>& colours, int tol = 14) {
    Edges e;
    for (int y = y0; y < y1; ++y) {
        int last = -1, gap = 0;
        for (int x = x0; x < x1; ++x) {
            int k = -1;
            for (size_t i = 0; i < colours.size(); ++i)
                if (Near(s.At(x, y), colours[i], tol)) k = static_cast<int>(i);
            if (k < 0) {
                ++gap;
                continue;
            }
            if (last >= 0 && k != last && gap <= 12) {
                ++e.steps;
                e.between += gap;
            }
            last = k;
            gap = 0;
        }
    }
    return e;
}

// Rows (top, bottom) with a pixel of the colour in a box; -1 if none.
std::pair<int, int> RowsWith(const Shot& s, int x0, int y0, int x1, int y1, Rgb c) {
    int top = -1, bottom = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (Near(s.At(x, y), c, 8)) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
    return {top, bottom};
}

const Color kSky = Color::FromRGB(0xA7D3F2);
const Color kDigitRing = Color::FromRGB(0xB4541C);
const Color kPlate = Color::FromRGB(0xFFF4E0);
const Color kInk = Color::FromRGB(0x4A3F45);

TEST(TextRender, DigitsAndLabelsAreCrispAtEveryWindowSize) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) MEWLARK_SKIP_OR_FAIL("DISPLAY is not set: no X display to render on");
    std::filesystem::path dir = std::filesystem::path(MEWLARK_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    struct Size {
        int w, h;
    };
    std::map<int, int> digitHeight;
    for (Size size : {Size{360, 640}, Size{720, 1280}, Size{1080, 1920}}) {
        std::string at = std::to_string(size.w) + "x" + std::to_string(size.h);
        Engine::Get().Reset();
        InstallImGuiDrawing();
        Canvas* canvas = CreateCanvas("Canvas");
        Image* sky = CreateImage(canvas->transform(), "Sky", nullptr, kSky, {720, 1280});
        RectTransform::Of(sky->gameObject())->Stretch();
        // The resume countdown's digit: white, bold, 240 units, an 8-unit outline.
        Text* digit = CreateText(canvas->transform(), "Digit", "3", 240, Color::white(), TextAlignment::Center, {400, 300});
        digit->bold = true;
        digit->outlineColor = kDigitRing;
        digit->outlineWidth = 8;
        RectTransform::Of(digit->gameObject())->Place({0.5f, 0.5f}, {0, 200}, {400, 300});
        // A small label (30 units) on a light plate.
        Image* plate = CreateImage(canvas->transform(), "Plate", nullptr, kPlate, {600, 120});
        RectTransform::Of(plate->gameObject())->Place({0.5f, 0.5f}, {0, -250}, {600, 120});
        Text* label = CreateText(plate->transform(), "Label", "계속하기 점프 3m", 30, kInk, TextAlignment::Center, {600, 120});
        RectTransform::Of(label->gameObject())->Stretch();

        std::string path = (dir / ("text_crisp_" + at + ".png")).string();
        std::filesystem::remove(path);
        WindowOptions opts;
        opts.width = size.w;
        opts.height = size.h;
        opts.fixedStep = true;
        opts.screenshotPath = path;
        opts.screenshotFrame = 3;
        ASSERT_EQ(RunWindowed(opts), 0) << at;
        Shot s;
        int n = 0;
        unsigned char* data = stbi_load(path.c_str(), &s.w, &s.h, &n, 3);
        ASSERT_NE(data, nullptr) << at;
        s.px.assign(data, data + static_cast<size_t>(s.w) * static_cast<size_t>(s.h) * 3);
        stbi_image_free(data);
        ASSERT_EQ(s.w, size.w);
        ASSERT_EQ(s.h, size.h);
        float k = static_cast<float>(size.w) / 720.f;
        auto px = [k](float units) { return static_cast<int>(units * k); };

        // The digit: its box on screen (top-left origin).
        int dx0 = px(160), dx1 = px(560), dy0 = px(640 - 200 - 150), dy1 = px(640 - 200 + 150);
        auto [top, bottom] = RowsWith(s, dx0, dy0, dx1, dy1, FromColor(kDigitRing));
        ASSERT_GE(top, 0) << at << ": no digit drawn";
        digitHeight[size.w] = bottom - top + 1;
        Edges digitEdges = MeasureEdges(s, dx0, top, dx1, bottom + 1,
                                        {FromColor(kSky), FromColor(kDigitRing), FromColor(Color::white())});
        EXPECT_GT(digitEdges.steps, 40) << at;
        EXPECT_LT(digitEdges.mean(), 2.0) << at << ": the digit's edges blur over " << digitEdges.mean() << " px";
        EXPECT_GE(Ratio(FromColor(Color::white()), FromColor(kDigitRing)), 3.0);
        EXPECT_GE(Ratio(FromColor(kSky), FromColor(kDigitRing)), 3.0);
        // The fill and the ring are both there, in their own colours.
        int fill = 0, ring = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = dx0; x < dx1; ++x) {
                fill += Near(s.At(x, y), FromColor(Color::white()), 8);
                ring += Near(s.At(x, y), FromColor(kDigitRing), 8);
            }
        EXPECT_GT(fill, ring) << at;
        EXPECT_GT(ring, px(8) * (bottom - top)) << at << ": the outline is not solid";

        // The label on its plate.
        int lx0 = px(60), lx1 = px(660), ly0 = px(640 + 250 - 60) + 2, ly1 = px(640 + 250 + 60) - 2;
        ASSERT_GE(RowsWith(s, lx0, ly0, lx1, ly1, FromColor(kInk)).first, 0) << at << ": no label drawn";
        Edges labelEdges = MeasureEdges(s, lx0, ly0, lx1, ly1, {FromColor(kPlate), FromColor(kInk)}, 40);
        EXPECT_GT(labelEdges.steps, 30) << at;
        EXPECT_LT(labelEdges.mean(), 1.5) << at << ": the label's edges blur over " << labelEdges.mean() << " px";
        EXPECT_GE(Ratio(FromColor(kPlate), FromColor(kInk)), 4.5);
        std::printf("%s: digit %d px tall, edges %.2f px (digit) %.2f px (label)\n", at.c_str(), digitHeight[size.w],
                    digitEdges.mean(), labelEdges.mean());
    }
    // The digit is drawn at the window's scale, not at one size for all.
    ASSERT_GT(digitHeight[360], 50);
    EXPECT_NEAR(static_cast<double>(digitHeight[720]) / digitHeight[360], 2.0, 0.06);
    EXPECT_NEAR(static_cast<double>(digitHeight[1080]) / digitHeight[360], 3.0, 0.09);
}

}  // namespace
}  // namespace platform::ui
