// Rect transforms (anchors, pivots, offsets, screen scaling, direct moves,
// safe area) and layout groups.
#include "platform/ui/safe_area.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui::testing {
namespace {

class RectTransformTest : public UiTest {};

// Anchors, pivot, position and size go in as units of the 720x1280 reference. The expected rects
// are in screen pixels, with x and y at the lower-left corner and y going up.
struct AnchorCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, anchoredPos, sizeDelta;
    // For the top-left case the pivot lands at (20, 1280 - 30) = (20, 1250), and the height of 50
    // puts the lower edge at 1200. At 450x800 the scale is 0.625, so 1200 becomes 750; at 1280x720
    // it is 0.5625, which gives 675.
    Rect at720x1280, at450x800, at1280x720;
};

TEST_F(RectTransformTest, AnchorsAndPivotsGiveScreenRectsAtEverySize) {
    // In the stretched case the size delta is added to the parent's size: 720 - 40 = 680 and 1280
    // - 60 = 1220. The centre moves to (350, 630), so the lower-left corner is (350 - 340, 630 -
    // 610) = (10, 20).
    const AnchorCase cases[] = {
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {20, -30}, {100, 50},
         {20, 1200, 100, 50}, {12.5f, 750, 62.5f, 31.25f}, {11.25f, 675, 56.25f, 28.125f}},
        {"stretched with offsets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-10, -10}, {-40, -60},
         {10, 20, 680, 1220}, {6.25f, 12.5f, 425, 762.5f}, {5.625f, 11.25f, 1257.5f, 686.25f}},
        {"centre, pivot lower-right", {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 0}, {0, 0}, {200, 100},
         {160, 640, 200, 100}, {100, 400, 125, 62.5f}, {527.5f, 360, 112.5f, 56.25f}},
        {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {-100, 80},
         {50, 40, 620, 80}, {31.25f, 25, 387.5f, 50}, {28.125f, 22.5f, 1223.75f, 45}},
    };
    Canvas* canvas = CreateCanvas("Canvas");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // From the second case on, the object is set up on the 1280x720 screen that the case
        // before left behind, and must still come out right after the switch to 720x1280.
        GameObject* g = CreateUIObject(c.name, canvas->transform());
        RectTransform* rt = RectTransform::Of(g);
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchoredPos);
        SetScreen(720, 1280);
        ExpectRect(rt->worldRect(), c.at720x1280.x, c.at720x1280.y, c.at720x1280.width, c.at720x1280.height);
        SetScreen(450, 800);
        ExpectRect(rt->worldRect(), c.at450x800.x, c.at450x800.y, c.at450x800.width, c.at450x800.height);
        // Landscape: the 720x1280 reference fits the height; the canvas widens.
        SetScreen(1280, 720);
        // At the scale 720 / 1280 = 0.5625 the canvas is 1280 / 0.5625, about 2275.56 units wide.
        // The stretched case is thus 2235.56 units or 1257.5 pixels wide. The width is not a round
        // number, hence the looser tolerance.
        ExpectRect(rt->worldRect(), c.at1280x720.x, c.at1280x720.y, c.at1280x720.width, c.at1280x720.height, 0.05f);
        // The anchored position is kept through all of it.
        EXPECT_NEAR(rt->anchoredPosition().x, c.anchoredPos.x, 1e-3f);
        EXPECT_NEAR(rt->anchoredPosition().y, c.anchoredPos.y, 1e-3f);
    }
}

TEST_F(RectTransformTest, OffsetsMatchAnchoredPositionAndSize) {
    Canvas* canvas = CreateCanvas("Canvas");
    RectTransform* rt = RectTransform::Of(CreateUIObject("Stretch", canvas->transform()));
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetOffsetMin({10, 20});
    // The maximum offset counts from the upper-right anchor, so negative values go inwards: 720 -
    // 10 - 30 = 680 wide and 1280 - 20 - 40 = 1220 high.
    rt->SetOffsetMax({-30, -40});
    ExpectRect(rt->worldRect(), 10, 20, 680, 1220);
    EXPECT_EQ(rt->offsetMin(), (Vector2{10, 20}));
    EXPECT_EQ(rt->offsetMax(), (Vector2{-30, -40}));
}

TEST_F(RectTransformTest, DirectTransformMovesBecomeTheAnchoredPosition) {
    Canvas* canvas = CreateCanvas("Canvas");
    GameObject* panel = CreateUIObject("Panel", canvas->transform());
    RectTransform* prt = RectTransform::Of(panel);
    // The panel covers x 160 to 560. Its local origin is the pivot in its centre, which puts its
    // lower-left corner at local (-200, -200).
    prt->Place({0.5f, 0.5f}, {0, 0}, {400, 400});
    GameObject* icon = CreateUIObject("Icon", panel->transform());
    RectTransform* rt = RectTransform::Of(icon);
    // Place uses the one point as anchor and pivot, so the icon's position is that of its own
    // lower-left corner.
    rt->Place({0, 0}, {10, 10}, {50, 50});
    // A tween or a flight path writes the Transform directly.
    icon->transform()->SetLocalPosition({-150, 0, 0});
    EXPECT_NEAR(rt->anchoredPosition().x, 50, 1e-3f);  // from the lower-left anchor at x -200
    EXPECT_NEAR(rt->anchoredPosition().y, 200, 1e-3f);
    // A world (screen) position: the icon's pivot lands there.
    icon->transform()->SetPosition({100, 900, 0});
    Canvas::ForceUpdateCanvases();
    Rect r = rt->worldRect();
    EXPECT_NEAR(r.x, 100, 1e-3f);
    EXPECT_NEAR(r.y, 900, 1e-3f);
    // The parent grows: the anchored position is kept, the icon follows its anchor.
    prt->SetSizeDelta({600, 400});
    // Read between the resize and the update, to show that the update does not rewrite the
    // anchored position to hold the icon still.
    Vector2 ap = rt->anchoredPosition();
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(rt->anchoredPosition(), ap);
    EXPECT_NEAR(rt->worldRect().x, 100 - 100, 1e-3f);
}

TEST_F(RectTransformTest, TemplateCopyKeepsItsLocalLayoutUnderANewParent) {
    GameObject* tpl = CreateUIObject("Template", static_cast<Transform*>(nullptr));
    RectTransform::Of(tpl)->Place({1, 0}, {-20, 30}, {100, 80});
    Canvas* canvas = CreateCanvas("Canvas");
    // Nothing is placed after the copy is made, so anchor, pivot and offset must carry over as
    // they are. From the lower-right corner they give x = 720 - 20 - 100 = 600 and y = 30.
    GameObject* copy = Instantiate(tpl, canvas->transform());
    Canvas::ForceUpdateCanvases();
    ExpectRect(RectTransform::Of(copy)->worldRect(), 720 - 20 - 100, 30, 100, 80);
}

TEST_F(RectTransformTest, SafeAreaFollowsTheScreen) {
    Canvas* canvas = CreateCanvas("Canvas");
    GameObject* g = CreateUIObject("Safe", canvas->transform());
    RectTransform::Of(g)->SetSizeDelta({0, 0});
    // Set before the component is added, so that its first fit already sees the margins of 60 at
    // the top and bottom.
    Screen::safeArea = Rect{0, 60, 720, 1160};
    g->AddComponent<SafeArea>();
    Canvas::ForceUpdateCanvases();
    ExpectRect(RectTransform::Of(g)->worldRect(), 0, 60, 720, 1160);
    // A notch on another device: the next frame refits it.
    Screen::width = 1080;
    Screen::height = 1920;
    Screen::safeArea = Rect{0, 90, 1080, 1740};
    h.Frame();
    Canvas::ForceUpdateCanvases();
    ExpectRect(RectTransform::Of(g)->worldRect(), 0, 90, 1080, 1740, 0.05f);
}

// ----------------------------------------------------------------- layouts

class LayoutTest : public UiTest {
protected:
    // The base class is constructed before this initializer runs, so the canvas is created with
    // the harness up and the screen size set.
    Canvas* canvas = CreateCanvas("Canvas");
    // Anchor and pivot are both the top-left corner, so the group hangs down from y 1280 and the
    // expected rows count down from there.
    RectTransform* Group(Vector2 size) {
        GameObject* g = CreateUIObject("Group", canvas->transform());
        RectTransform* rt = RectTransform::Of(g);
        rt->Place({0, 1}, {0, 0}, size);  // top-left corner of the screen
        return rt;
    }
    // Makes a bare rect with no layout component, so a group that does not control an axis uses
    // the size given here. Children are laid out in the order they are created.
    RectTransform* Child(RectTransform* parent, Vector2 size, const char* name = "Child") {
        RectTransform* rt = RectTransform::Of(CreateUIObject(name, parent->transform()));
        rt->SetSizeDelta(size);
        return rt;
    }
};

TEST_F(LayoutTest, VerticalGroupStacksChildrenInsidePadding) {
    RectTransform* g = Group({300, 400});
    auto* v = g->gameObject()->AddComponent<VerticalLayoutGroup>();
    // The order is left, right, top, bottom: the rows start at x 10, are 300 - 10 - 20 = 270 wide,
    // and the first one begins 30 below the top.
    v->padding = {10, 20, 30, 40};
    v->spacing = 5;
    v->childControlWidth = true;
    v->childControlHeight = false;
    v->childForceExpandWidth = true;
    v->childForceExpandHeight = false;
    RectTransform* a = Child(g, {100, 50});
    RectTransform* b = Child(g, {80, 60});
    RectTransform* hidden = Child(g, {80, 70});
    hidden->gameObject()->SetActive(false);
    RectTransform* ignored = Child(g, {10, 10});
    ignored->gameObject()->AddComponent<LayoutElement>()->ignoreLayout = true;
    LayoutRebuilder::ForceRebuildLayoutImmediate(g);
    // Widths fill the padded width; heights stay; rows go down from the top.
    ExpectRect(a->worldRect(), 10, 1280 - 30 - 50, 270, 50);
    // The second row lies below the padding of 30, the first row of 50 and the gap of 5, so its
    // lower edge is at 1280 - 30 - 50 - 5 - 60 = 1135.
    ExpectRect(b->worldRect(), 10, 1280 - 30 - 50 - 5 - 60, 270, 60);
    // Had the group taken this child in, its width would have become 270.
    EXPECT_EQ(ignored->sizeDelta(), (Vector2{10, 10}));
}

TEST_F(LayoutTest, HorizontalGroupSharesSpareWidthByFlexibleSize) {
    RectTransform* g = Group({500, 100});
    auto* hz = g->gameObject()->AddComponent<HorizontalLayoutGroup>();
    hz->spacing = 10;
    hz->childForceExpandWidth = false;
    hz->childForceExpandHeight = true;
    // A flex of -1 leaves the first child without a share of the spare width; the other two divide
    // it 1 to 2.
    struct {
        float pref, flex;
    } specs[] = {{100, -1}, {100, 1}, {50, 2}};
    std::vector<RectTransform*> kids;
    for (auto& s : specs) {
        // The size is zero, so the widths checked below can come only from the LayoutElement and
        // the group.
        RectTransform* c = Child(g, {0, 0});
        auto* le = c->gameObject()->AddComponent<LayoutElement>();
        le->preferredWidth = s.pref;
        le->flexibleWidth = s.flex;
        kids.push_back(c);
    }
    LayoutRebuilder::ForceRebuildLayoutImmediate(g);
    // Takes the preferred widths of 250 and two gaps of 10 from 500, which leaves 230. The widths
    // become 100, about 176.67 and about 203.33, and with the gaps they fill the 500 exactly.
    float spare = 500 - (250 + 20);
    float x = 0;
    float widths[] = {100, 100 + spare / 3, 50 + spare * 2 / 3};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ExpectRect(kids[i]->worldRect(), x, 1180, widths[i], 100, 0.02f);
        x += widths[i] + 10;
    }
}

TEST_F(LayoutTest, ChildAlignmentCentresARowThatDoesNotFill) {
    RectTransform* g = Group({400, 200});
    auto* hz = g->gameObject()->AddComponent<HorizontalLayoutGroup>();
    hz->spacing = 20;
    // With sizes neither controlled nor expanded, the spare room stays empty and the alignment
    // decides where the row goes.
    hz->childControlWidth = hz->childControlHeight = false;
    hz->childForceExpandWidth = hz->childForceExpandHeight = false;
    hz->childAlignment = TextAnchor::MiddleCenter;
    RectTransform* a = Child(g, {100, 40}, "A");
    RectTransform* b = Child(g, {100, 60}, "B");
    LayoutRebuilder::ForceRebuildLayoutImmediate(g);
    // The row is 100 + 20 + 100 = 220 wide, so it starts at (400 - 220) / 2 = 90 and B follows at
    // 210. Each child is centred on y 1180 by its own height, which puts A at 1160 and B at 1150.
    ExpectRect(a->worldRect(), 90, 1280 - 100 - 20, 100, 40);
    ExpectRect(b->worldRect(), 210, 1280 - 100 - 30, 100, 60);
    // Moving a child among its siblings and rebuilding swaps the places at once.
    b->transform()->SetSiblingIndex(0);
    LayoutRebuilder::ForceRebuildLayoutImmediate(g);
    EXPECT_NEAR(b->worldRect().x, 90, 0.01f);
    EXPECT_NEAR(a->worldRect().x, 210, 0.01f);
}

TEST_F(LayoutTest, ContentSizeFitterGrowsWithRowsAtOnce) {
    RectTransform* content = Group({400, 0});
    content->SetPivot({0, 1});
    auto* v = content->gameObject()->AddComponent<VerticalLayoutGroup>();
    v->spacing = 10;
    v->padding = {0, 0, 5, 5};
    v->childControlHeight = false;
    v->childForceExpandHeight = false;
    // Sits on the same object as the group and sets its height to what the group asks for, so the
    // content starts at height 0.
    content->gameObject()->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    for (int i = 0; i < 3; ++i) Child(content, {400, 100});
    LayoutRebuilder::ForceRebuildLayoutImmediate(content);
    // Three rows of 100 have two gaps of 10 between them, which with the padding of 5 at each end
    // makes 330.
    EXPECT_NEAR(content->size().y, 5 + 300 + 20 + 5, 0.01f);
    // A text row whose preferred height depends on its wrapped width.
    Text* t = CreateText(content->transform(), "Body", std::string(40, 'a') + " " + std::string(40, 'a'), 20);
    // Once the group controls heights, the three bare rows have no preferred height and shrink to
    // 0. They still count for gaps: four children have three, so the content is the text's height
    // plus 5 + 5 + 30.
    v->childControlHeight = true;
    LayoutRebuilder::ForceRebuildLayoutImmediate(content);
    RectTransform* trt = RectTransform::Of(t->gameObject());
    float lineH = 20 * TextMetrics::kLineHeight;
    // One and a half line heights tells two lines from one without fixing the exact height.
    EXPECT_GT(trt->size().y, lineH * 1.5f);  // two lines at 400 wide
    EXPECT_NEAR(content->size().y, 5 + 3 * 0 + trt->size().y + 5 + 3 * 10, 0.01f);
}

TEST_F(LayoutTest, GridPlacesCellsRowByRow) {
    RectTransform* g = Group({600, 600});
    auto* grid = g->gameObject()->AddComponent<GridLayoutGroup>();
    grid->cellSize = {100, 100};
    grid->spacing = {10, 20};
    // Five cells take 5 * 100 + 4 * 10 = 540 of the 600. Cell 4 ends the first row at x 4 * 110 =
    // 440, and cell 5 opens the second at y 1280 - 100 - 20 - 100 = 1060.
    grid->constraintCount = 5;
    std::vector<RectTransform*> cells;
    // The children ask for 1x1, so the 100x100 checked below comes from cellSize.
    for (int i = 0; i < 7; ++i) cells.push_back(Child(g, {1, 1}));
    LayoutRebuilder::ForceRebuildLayoutImmediate(g);
    ExpectRect(cells[0]->worldRect(), 0, 1180, 100, 100);
    ExpectRect(cells[4]->worldRect(), 440, 1180, 100, 100);
    ExpectRect(cells[5]->worldRect(), 0, 1060, 100, 100);
}

}  // namespace
}  // namespace platform::ui::testing
