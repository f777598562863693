// The draw list: what the player sees of the tree.
#include <optional>

#include "scenes/art/ui_sample.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui::testing {
namespace {

// Builds small widget trees, turns them into draw commands and checks the commands instead of
// pixels. Draw() brings the layout up to date and collects the commands of the canvases, and
// BySource() and DrawnOf() find the one that belongs to a widget. Tests change a property and draw
// again, so a missing command means that the widget is not visible. Positions are in screen units
// with y pointing up, on a screen of 720 by 1280 unless a test sets another.
class DrawTest : public UiTest {
protected:
    Canvas* canvas = CreateCanvas("Canvas");
    // The layout is forced first, so changes made since the last frame show without stepping one.
    std::vector<DrawCommand> Draw() {
        Canvas::ForceUpdateCanvases();
        DrawBuilder b;
        BuildDrawList(b);
        return b.commands;
    }
    // The command drawn for g, pointing into cmds (which must outlive it).
    static const DrawCommand* BySource(const std::vector<DrawCommand>& cmds, const Graphic* g) {
        // Returns the first match. A text can yield several commands, one per line or run, and
        // then this is the first of them.
        for (auto& c : cmds)
            if (c.source == g) return &c;
        return nullptr;
    }
    static const DrawCommand* BySource(std::vector<DrawCommand>&&, const Graphic*) = delete;  // would dangle
    // A copy of the command drawn for g in a fresh draw, if any.
    std::optional<DrawCommand> DrawnOf(const Graphic* g) {
        std::vector<DrawCommand> cmds = Draw();
        const DrawCommand* c = BySource(cmds, g);
        // Copied because cmds ends with this function and a pointer into it would not stay valid.
        return c ? std::optional<DrawCommand>(*c) : std::nullopt;
    }
};

TEST_F(DrawTest, OrderFollowsSortingOrderThenHierarchy) {
    // Made before the images below but drawn last, because its sorting order of 5 outranks
    // creation order.
    Canvas* over = CreateCanvas("Over", 5);
    Image* top = CreateImage(over->transform(), "Top", nullptr, Color::white());
    Image* a = CreateImage(canvas->transform(), "A", nullptr, Color::white());
    Image* b = CreateImage(canvas->transform(), "B", nullptr, Color::white());
    auto cmds = Draw();
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].source, a);
    EXPECT_EQ(cmds[1].source, b);
    EXPECT_EQ(cmds[2].source, top);
    b->transform()->SetAsFirstSibling();
    cmds = Draw();
    EXPECT_EQ(cmds[0].source, b);
}

TEST_F(DrawTest, CanvasGroupsMultiplyAlphaAndHideAtZero) {
    GameObject* outer = CreateUIObject("Outer", canvas->transform());
    outer->AddComponent<CanvasGroup>()->alpha = 0.5f;
    GameObject* inner = CreateUIObject("Inner", outer->transform());
    CanvasGroup* innerGroup = inner->AddComponent<CanvasGroup>();
    innerGroup->alpha = 0.5f;
    Image* img = CreateImage(inner->transform(), "Img", nullptr, Color{1, 1, 1, 0.8f});
    auto cmds = Draw();
    ASSERT_NE(BySource(cmds, img), nullptr);
    // Both groups apply to the image's own alpha: 0.8 x 0.5 x 0.5 = 0.2.
    EXPECT_NEAR(BySource(cmds, img)->color.a, 0.2f, 1e-5f);
    innerGroup->ignoreParentGroups = true;
    // The outer group no longer counts: 0.8 x 0.5 = 0.4.
    EXPECT_NEAR(DrawnOf(img)->color.a, 0.4f, 1e-5f);
    innerGroup->alpha = 0;
    EXPECT_FALSE(DrawnOf(img));
}

TEST_F(DrawTest, GreyEffectAndGreyMaterialDrawGrey) {
    Image* img = CreateImage(canvas->transform(), "Btn", Sprite::RoundedRect(20), Color::FromRGB(0xFF8040));
    auto* fx = img->gameObject()->AddComponent<GrayscaleEffect>();
    auto colourOf = [&] { return DrawnOf(img)->Final(); };
    Color normal = colourOf();
    // Makes sure that the colour is not grey to begin with, or the comparisons below would prove
    // nothing.
    EXPECT_NE(normal.r, normal.b);
    fx->SetGrayscale(1);
    Color grey = colourOf();
    EXPECT_NEAR(grey.r, grey.g, 1e-5f);
    EXPECT_NEAR(grey.g, grey.b, 1e-5f);
    fx->SetGrayscale(0.5f);
    Color half = colourOf();
    EXPECT_NEAR(half.r, (normal.r + grey.r) / 2, 1e-5f);
    // The effect is switched off first so that the grey below comes from the material alone.
    fx->SetGrayscale(0);
    img->material = UIMaterial::Grayscale();
    Color mat = colourOf();
    EXPECT_NEAR(mat.r, mat.b, 1e-5f);
}

TEST_F(DrawTest, DisabledButtonIsTintedAfterTheFrame) {
    Button* b = CreateButton(canvas->transform(), "B", "구매");
    h.Frame();
    Color before = DrawnOf(b->targetGraphic)->color;
    b->interactable = false;
    // The tint is applied during a frame, not when the flag is set, so a draw straight after the
    // change could still show the old colour.
    h.Frame();
    Color after = DrawnOf(b->targetGraphic)->color;
    EXPECT_LT(after.a, before.a);
    // The small margin lets red stay the same, but not get brighter.
    EXPECT_LT(after.r, before.r + 1e-6f);
}

TEST_F(DrawTest, ScrolledAwayRowsAreNotDrawn) {
    ScrollRect* sr = CreateScrollView(canvas->transform(), "List", {400, 300}, 0);
    std::vector<Image*> rows;
    for (int i = 0; i < 10; ++i) rows.push_back(CreateImage(sr->content->transform(), "Row", nullptr, Palette::Panel, {400, 100}));
    auto cmds = Draw();
    int drawn = 0;
    for (Image* r : rows) drawn += BySource(cmds, r) ? 1 : 0;
    // Rows of 100 without spacing in a view of 300: three fit, and the other seven yield no
    // command at all.
    EXPECT_EQ(drawn, 3);
    EXPECT_TRUE(BySource(cmds, rows[0])->clipped);
    EXPECT_EQ(BySource(cmds, rows[9]), nullptr);
}

TEST_F(DrawTest, TextWrapsAlignsAndFormatsNumbers) {
    Text* t = CreateText(canvas->transform(), "Msg", "", 36, Palette::Ink, TextAlignment::Center, {400, 300});
    t->SetN0(1234567, "m");
    EXPECT_EQ(t->text, "1,234,567m");
    t->text = "서버와의 통신이 원활하지 않습니다.\n잠시 후 재시도해 주세요.";
    auto cmds = Draw();
    std::vector<const DrawCommand*> lines;
    for (auto& c : cmds)
        if (c.source == t) lines.push_back(&c);
    ASSERT_GE(lines.size(), 3u);  // the first sentence wraps at 400
    // A rectangle of 400 centred on a screen of 720 runs from 160 to 560, which gives the two
    // edges used here.
    for (auto* l : lines) {
        // Centred: equal room on both sides of each line within the rectangle.
        float left = l->corners[0].x - 160, right = 560 - l->corners[2].x;
        EXPECT_NEAR(left, right, 0.5f);
        EXPECT_LE(l->corners[2].x - l->corners[0].x, 400.01f);
        EXPECT_EQ(l->fontPx, 36);
    }
    EXPECT_EQ(lines.back()->text, "잠시 후 재시도해 주세요.");
    // The block is centred vertically too, lines top to bottom.
    float top = lines.front()->corners[1].y, bottom = lines.back()->corners[0].y;
    // The first line's top and the last line's bottom lie evenly around 640, half the screen
    // height.
    EXPECT_NEAR((top + bottom) / 2, 640, 0.5f);
    EXPECT_GT(lines[0]->textPos.y, lines[1]->textPos.y);
    // At a smaller screen the font shrinks with the canvas.
    SetScreen(450, 800);
    // The canvas shrinks to 450 / 720 = 0.625 of its size, and 36 x 0.625 = 22.5.
    EXPECT_NEAR(DrawnOf(t)->fontPx, 22.5f, 1e-4f);
}

TEST_F(DrawTest, RichTextColoursAndBoldensRuns) {
    Text* t = CreateText(canvas->transform(), "Warn", "", 30, Palette::Ink, TextAlignment::Left, {700, 200});
    t->text = "<color=#ff0000>[경고]</color> 데이터가 <b>존재</b> 합니다. <i>x</i>";
    std::vector<const DrawCommand*> runs;
    auto cmds = Draw();
    for (auto& c : cmds)
        if (c.source == t) runs.push_back(&c);
    // A new run starts where a tag changes the style: the red part, the plain text, the bold part
    // and the rest.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0]->text, "[경고]");
    EXPECT_EQ(runs[0]->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(runs[1]->text, " 데이터가 ");
    EXPECT_EQ(runs[1]->color, Palette::Ink);
    EXPECT_EQ(runs[2]->text, "존재");
    EXPECT_TRUE(runs[2]->bold);
    EXPECT_EQ(runs[3]->text, " 합니다. <i>x</i>");  // unknown tags stay text
    // Runs follow each other along the line.
    for (size_t i = 1; i < runs.size(); ++i) EXPECT_NEAR(runs[i]->corners[0].x, runs[i - 1]->corners[3].x, 0.01f);
    // The text's own fade reaches tagged runs too; without rich text tags show.
    t->SetAlpha(0.5f);
    cmds = Draw();
    // The first run is the one coloured by a tag, so this shows that the tag's colour takes on the
    // text's alpha.
    EXPECT_EQ(BySource(cmds, t)->color.a, 0.5f);
    t->richText = false;
    // A result of 0 from rfind at position 0 means that the text starts with the tag, now shown as
    // plain characters.
    EXPECT_EQ(DrawnOf(t)->text.rfind("<color=#ff0000>[경고]</color>", 0), 0u);
}

TEST_F(DrawTest, FilledImagesCarryTheirFill) {
    Image* timer = CreateImage(canvas->transform(), "Timer", Sprite::Circle(), Color::white());
    timer->type = Image::Type::Filled;
    timer->fillMethod = FillMethod::Radial360;
    timer->fillOrigin = Image::Top;
    timer->SetFillAmount(0.25f);
    std::optional<DrawCommand> c = DrawnOf(timer);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->filled);
    EXPECT_EQ(c->fillAmount, 0.25f);
    timer->SetFillAmount(0);
    // An empty fill draws nothing, so no command is made for it.
    EXPECT_FALSE(DrawnOf(timer));
}

// A 2x1 picture: a red and a blue pixel, as a BMP file.
std::string TinyBmp(int width, int height) {
    // Writes a 24-bit BMP: 54 bytes of headers, then the pixel rows. Pixels are added for the 2 by
    // 1 case alone; other sizes give a header without data, which is enough to test how a claimed
    // size is handled.
    std::string b;
    auto u16 = [&](int v) { b += char(v & 255); b += char((v >> 8) & 255); };
    // Takes a long long because the size of a huge picture does not fit in 32 bits. The lowest
    // four bytes are written, lowest first.
    auto u32 = [&](long long v) { for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 255); };
    // Rows are padded to a multiple of 4 bytes: two pixels take 6 bytes and become 8.
    int row = (width * 3 + 3) / 4 * 4;
    b += "BM";
    u32(54 + static_cast<long long>(row) * height);
    u32(0);
    u32(54);
    u32(40);
    u32(width);
    u32(height);
    u16(1);
    u16(24);
    u32(0);
    u32(static_cast<long long>(row) * height);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    if (width == 2 && height == 1) {
        // The length is given because the data contains zero bytes, which would otherwise end the
        // string early.
        b += std::string("\x00\x00\xff\xff\x00\x00\x00\x00", 8);  // BGR red, BGR blue, padding
    }
    return b;
}

TEST_F(DrawTest, DownloadedPictureShowsAtItsNativeSize) {
    std::string error;
    SpritePtr pic = Sprite::FromEncoded(TinyBmp(2, 1), "notice", &error);
    ASSERT_NE(pic, nullptr) << error;
    EXPECT_EQ(pic->nativeSize(), (Vector2{2, 1}));
    EXPECT_EQ(pic->pixels()[0], 255);  // red first
    // The file stores blue first, while pixels() holds four bytes per pixel with red first. Index
    // 6 is therefore the blue of the second pixel.
    EXPECT_EQ(pic->pixels()[6], 255);  // then blue
    Image* img = CreateImage(canvas->transform(), "Notice", pic, Color::white());
    img->SetNativeSize();
    EXPECT_EQ(RectTransform::Of(img->gameObject())->size(), (Vector2{2, 1}));
    EXPECT_EQ(DrawnOf(img)->sprite, pic);
    // Not a picture, or a header claiming a huge one: refused with a reason.
    EXPECT_EQ(Sprite::FromEncoded("<html>not found</html>", "x", &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Sprite::FromEncoded(TinyBmp(100000, 100000), "x", &error), nullptr);
    // The message is checked as well, because this picture has no pixel data and could also have
    // been refused for that.
    EXPECT_NE(error.find("larger"), std::string::npos);
}

TEST_F(DrawTest, SampleCanvasShowsKoreanWidgets) {
    Canvas* sample = BuildSampleCanvas();
    DrawBuilder b;
    Canvas::ForceUpdateCanvases();
    // Passing the canvas draws that one tree, without the fixture's own canvas.
    BuildDrawList(sample, b);
    bool korean = false;
    int shapes = 0;
    for (auto& c : b.commands) {
        if (c.kind == DrawCommand::Kind::Text && c.text.find("게임 시작") != std::string::npos) korean = true;
        if (c.kind == DrawCommand::Kind::Shape) ++shapes;
        // Everything lies on the screen.
        for (auto& p : c.corners) {
            // The screen is 720 by 1280, and one unit of slack on each side allows for rounding at
            // the edges.
            EXPECT_GE(p.x, -1);
            EXPECT_LE(p.x, 721);
            EXPECT_GE(p.y, -1);
            EXPECT_LE(p.y, 1281);
        }
    }
    EXPECT_TRUE(korean);
    EXPECT_GT(shapes, 10);
}

}  // namespace
}  // namespace platform::ui::testing
