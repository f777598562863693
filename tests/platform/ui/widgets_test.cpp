// Widgets: slider, toggle group, input field, drop-down, scroll view, fades.
#include "platform/input/input.h"
#include "platform/ui/ui_tween.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui::testing {
namespace {

class WidgetTest : public UiTest {
protected:
    Canvas* canvas = CreateCanvas("Canvas");
};

TEST_F(WidgetTest, SliderClampsRoundsAndReportsChanges) {
    Slider* s = CreateSlider(canvas->transform(), "S", 0, 1, 0, {400, 40});
    std::vector<float> seen;
    s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    // The option popup's set-up: range 1..25, whole numbers, stored value x 10.
    s->SetRange(1, 25);
    EXPECT_EQ(s->value(), 1);
    s->SetWholeNumbers(true);
    s->SetValue(5.4f);
    EXPECT_EQ(s->value(), 5);
    s->SetValue(5.2f);  // rounds to the same value: no event
    s->SetValue(99);
    EXPECT_EQ(s->value(), 25);
    EXPECT_EQ(seen, (std::vector<float>{1, 5, 25}));
    s->SetValueWithoutNotify(10);
    EXPECT_EQ(seen.size(), 3u);
    // The fill follows the value.
    EXPECT_NEAR(s->fillRect->anchorMax().x, (10.f - 1) / 24, 1e-5f);

    // Pointer: the handle area spans the track minus the handle's width.
    // Pressing at its left end gives the minimum, dragging to the middle half.
    Canvas::ForceUpdateCanvases();
    Rect area = s->handleRect->parentRect()->worldRect();
    EventSystem::PointerDown({area.x, area.y + area.height / 2});
    EXPECT_EQ(s->value(), 1);
    EventSystem::PointerMove({area.x + area.width / 2, area.y + area.height / 2});
    EventSystem::PointerUp({area.x + area.width / 2, area.y + area.height / 2});
    EXPECT_EQ(s->value(), 13);
    // Not interactable: neither the pointer nor SlideTo move it.
    s->interactable = false;
    EventSystem::Click({area.xMax(), area.y + area.height / 2});
    EXPECT_FALSE(s->SlideTo(20));
    EXPECT_EQ(s->value(), 13);
    s->interactable = true;
    EXPECT_TRUE(s->SlideTo(20));
    EXPECT_EQ(s->value(), 20);
}

TEST_F(WidgetTest, ToggleGroupKeepsOneOn) {
    GameObject* row = CreateUIObject("Row", canvas->transform());
    ToggleGroup* group = row->AddComponent<ToggleGroup>();
    std::vector<Toggle*> t;
    std::vector<std::vector<bool>> events(3);
    for (int i = 0; i < 3; ++i) {
        t.push_back(CreateToggle(row->transform(), "T" + std::to_string(i), "옵션", false));
        RectTransform::Of(t[i]->gameObject())->Place({0.5f, 0.5f}, {0, 100.f * static_cast<float>(i)}, {300, 64});
        t[i]->SetGroup(group);
        t[i]->onValueChanged.AddListener([&events, i](bool on) { events[i].push_back(on); });
    }
    t[0]->SetIsOn(true);
    t[2]->SetIsOn(true);
    EXPECT_FALSE(t[0]->isOn());
    EXPECT_TRUE(t[2]->isOn());
    EXPECT_EQ(events[0], (std::vector<bool>{true, false}));
    // Clicking the one that is on keeps it on; it cannot be set off alone.
    EXPECT_TRUE(t[2]->Click());
    t[2]->SetIsOn(false);
    EXPECT_TRUE(t[2]->isOn());
    EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{t[2]}));
    // A click through the pointer switches to another.
    EventSystem::ClickObject(t[1]->gameObject());
    EXPECT_TRUE(t[1]->isOn());
    EXPECT_FALSE(t[2]->isOn());
    // The check mark shows only on the toggle that is on.
    EXPECT_EQ(t[1]->graphic->visibility, 1.f);
    EXPECT_EQ(t[2]->graphic->visibility, 0.f);
    // With switch-off allowed the last one can go off.
    group->allowSwitchOff = true;
    EXPECT_TRUE(t[1]->Click());
    EXPECT_FALSE(group->AnyTogglesOn());
    // A non-interactable toggle ignores clicks.
    t[0]->interactable = false;
    EXPECT_FALSE(t[0]->Click());
    EventSystem::ClickObject(t[0]->gameObject());
    EXPECT_FALSE(t[0]->isOn());
}

TEST_F(WidgetTest, InputFieldEditsAndEndsOnce) {
    InputField* f = CreateInputField(canvas->transform(), "Name", "닉네임");
    f->characterLimit = 8;
    std::vector<std::string> changes, ends;
    f->onValueChanged.AddListener([&](const std::string& s) { changes.push_back(s); });
    f->onEndEdit.AddListener([&](const std::string& s) { ends.push_back(s); });
    EXPECT_TRUE(f->Type("고양이"));
    EXPECT_TRUE(f->isFocused());
    EventSystem::FeedText("123456789");  // the limit counts characters, not bytes
    EXPECT_EQ(f->text(), "고양이12345");
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(f->textComponent->text, f->text());
    // Return (through Input) ends the edit.
    Input::FeedKey(KeyCode::Backspace, true);
    h.Frame();
    Input::FeedKey(KeyCode::Backspace, false);
    Input::FeedKey(KeyCode::Return, true);
    h.Frame();
    Input::FeedKey(KeyCode::Return, false);
    EXPECT_EQ(ends, (std::vector<std::string>{"고양이1234"}));
    EXPECT_FALSE(f->isFocused());
    EXPECT_EQ(changes.back(), "고양이1234");
    // Pressing elsewhere ends an edit; Escape reverts it.
    EventSystem::ClickObject(f->gameObject());
    EXPECT_TRUE(f->isFocused());
    EventSystem::FeedText("x");
    EventSystem::Click({10, 10});
    EXPECT_EQ(ends.back(), "고양이1234x");
    f->Type("y");
    f->Cancel();
    EXPECT_EQ(ends.back(), "고양이1234x");
    EXPECT_EQ(ends.size(), 3u);
    // Content type filters what can be typed.
    InputField* id = CreateInputField(canvas->transform(), "MapId", "0");
    id->contentType = InputField::ContentType::IntegerNumber;
    id->Type("-12a3-");
    EXPECT_EQ(id->text(), "-123");
    id->Submit();
    id->interactable = false;
    EXPECT_FALSE(id->Type("4"));
    EXPECT_EQ(id->text(), "-123");
}

TEST_F(WidgetTest, DropdownListChoosesAnOption) {
    Dropdown* d = CreateDropdown(canvas->transform(), "Type", {"Normal", "Trap", "DecoTile", "DecoTileTop"});
    std::vector<int> seen;
    d->onValueChanged.AddListener([&](int v) { seen.push_back(v); });
    EXPECT_EQ(d->captionText->text, "Normal");
    EventSystem::ClickObject(d->gameObject());
    ASSERT_TRUE(d->IsExpanded());
    auto items = d->listItems();
    ASSERT_EQ(items.size(), 4u);
    EventSystem::ClickObject(items[2]);
    EXPECT_FALSE(d->IsExpanded());
    EXPECT_EQ(d->value(), 2);
    EXPECT_EQ(d->captionText->text, "DecoTile");
    EXPECT_EQ(seen, (std::vector<int>{2}));
    // A click outside the open list closes it without a choice.
    EventSystem::ClickObject(d->gameObject());
    EventSystem::Click({5, 5});
    EXPECT_FALSE(d->IsExpanded());
    EXPECT_EQ(seen.size(), 1u);
    h.Frame();
    EXPECT_EQ(GameObject::Find("Dropdown List"), nullptr);
    // The map tool writes its own caption for a mixed selection.
    d->captionText->text = "-";
    EXPECT_TRUE(d->Choose(3));
    EXPECT_EQ(d->captionText->text, "DecoTileTop");
}

class ScrollTest : public WidgetTest {
protected:
    ScrollRect* sr = nullptr;
    void MakeList(int rows) {
        sr = CreateScrollView(canvas->transform(), "List", {400, 500}, 0);
        RectTransform::Of(sr->gameObject())->Place({0.5f, 0.5f}, {0, 0}, {400, 500});
        for (int i = 0; i < rows; ++i) CreateImage(sr->content->transform(), "Row", nullptr, Palette::Panel, {400, 100});
        LayoutRebuilder::ForceRebuildLayoutImmediate(sr->content);
        sr->onValueChanged.AddListener([this](Vector2 v) { values.push_back(v.y); });
        h.Frame();
        values.clear();
    }
    std::vector<float> values;
};

TEST_F(ScrollTest, NormalizedPositionRunsFromTopToBottom) {
    MakeList(10);  // 1000 of content in a 500 view
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 1, 1e-4f);
    sr->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(sr->content->anchoredPosition().y, 500, 0.01f);
    sr->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(sr->content->anchoredPosition().y, 250, 0.01f);
    h.Frame();
    ASSERT_FALSE(values.empty());
    EXPECT_NEAR(values.back(), 0.5f, 1e-4f);
}

TEST_F(ScrollTest, PullingPastTheBottomReportsBelowZeroThenSpringsBack) {
    MakeList(10);
    sr->SetVerticalNormalizedPosition(0);
    h.Frame();
    values.clear();
    // Drag the list up by 300 past its bottom (the pull is damped).
    EventSystem::PointerDown({360, 500});
    for (int i = 1; i <= 10; ++i) {
        EventSystem::PointerMove({360, 500 + 30.f * static_cast<float>(i)});
        h.Frame();
    }
    ASSERT_FALSE(values.empty());
    float pulled = values.back();
    EXPECT_LT(pulled, -2.f / 10);  // the ranking list's "load more" condition
    float stretch = sr->content->anchoredPosition().y - 500;
    EXPECT_GT(stretch, 50);
    EXPECT_LT(stretch, 200);  // elastic: much less than the pointer moved
    EventSystem::PointerUp({360, 800});
    h.Seconds(1.0);
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 0, 1e-3f);
    EXPECT_NEAR(values.back(), 0, 1e-3f);
}

TEST_F(ScrollTest, PullingPastTheTopReportsAboveOne) {
    MakeList(10);
    EventSystem::Drag({360, 600}, {360, 400}, 10);
    h.Frame();
    ASSERT_FALSE(values.empty());
    EXPECT_GT(values.front(), 1);  // the notice list's condition
}

TEST_F(ScrollTest, ShortListReadsZeroOrOne) {
    MakeList(3);  // 300 of content in a 500 view
    EXPECT_EQ(sr->verticalNormalizedPosition(), 0);
    EventSystem::Drag({360, 600}, {360, 450}, 5);
    h.Frame();
    EXPECT_EQ(sr->verticalNormalizedPosition(), 1);
}

TEST_F(WidgetTest, FadesEndOnTimeAndQuietlyOnDestroy) {
    GameObject* g = CreateUIObject("Cover", canvas->transform());
    CanvasGroup* cg = g->AddComponent<CanvasGroup>();
    cg->alpha = 0;
    Image* img = CreateImage(g->transform(), "Img", nullptr, Color::white());
    img->SetAlpha(1);
    bool done = false;
    Fade(cg, 1, 0.5f).OnComplete([&] { done = true; });
    Fade(img, 0, 0.5f).SetDelay(0.5f);
    h.Frames(29);
    EXPECT_LT(cg->alpha, 1);
    EXPECT_FALSE(done);
    h.Frame();
    EXPECT_EQ(cg->alpha, 1);
    EXPECT_TRUE(done);
    EXPECT_NEAR(img->alpha(), 1, 1e-3f);
    h.Frames(15);
    EXPECT_GT(img->alpha(), 0);
    EXPECT_LT(img->alpha(), 1);
    Destroy(g);
    h.Frames(30);  // no crash, no write into the destroyed image
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

// Laid-out text shows a malformed UTF-8 sequence as U+FFFD and keeps every
// letter after it (a stray lead byte must not swallow the next letter).
TEST(TextLayoutTest, MalformedUtf8BecomesOneReplacementAndLosesNoLetter) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        std::string in, shown;
    } cases[] = {
        {"a\xC3" "bc", "a" + r + "bc"},            // a lead byte without its continuation
        {"\xE2\x82" "x", r + r + "x"},            // a cut three-byte sequence
        {"\xC0\xAF" "z", r + r + "z"},            // an overlong '/'
        {"\xED\xA0\x80!", r + r + r + "!"},       // a surrogate
        {"\xEC\xA0\x90", "\xEC\xA0\x90"},       // well-formed (점) stays
    };
    for (const Case& c : cases) {
        TextLayout l = TextMetrics::Layout(c.in, 30, false, 0, 1);
        ASSERT_EQ(l.lines.size(), 1u) << c.in;
        EXPECT_EQ(l.lines[0].text, c.shown) << c.in;
    }
}

}  // namespace
}  // namespace platform::ui::testing
