// Pointer events: raycast order, interactability, canvas groups, drags, the
// Input path, the world behind the UI, and bound listeners on copies.
#include "platform/input/input.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui::testing {
namespace {

class PointerTest : public UiTest {};

// One way of setting up the upper of two overlapping buttons, with the number of clicks each
// button should get from a single click on the shared spot.
struct OverlapCase {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so a setup reaches the canvas
    // group, image or parent through the button it is given.
    void (*setupUpper)(Button* upper);
    int expectLower, expectUpper;
};

TEST_F(PointerTest, ClickGoesToTheTopmostButtonThatTakesIt) {
    const OverlapCase cases[] = {
        {"both interactable", [](Button*) {}, 0, 1},
        {"upper not interactable still covers", [](Button* b) { b->interactable = false; }, 0, 0},
        {"upper group not interactable", [](Button* b) { b->gameObject()->AddComponent<CanvasGroup>()->interactable = false; }, 0, 0},
        {"upper group lets raycasts through",
         [](Button* b) { b->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false; }, 1, 0},
        {"upper parent group lets raycasts through",
         [](Button* b) { b->transform()->parent()->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false; }, 1, 0},
        {"upper image is no raycast target", [](Button* b) { b->targetGraphic->raycastTarget = false; }, 1, 0},
        {"upper hidden", [](Button* b) { b->gameObject()->SetActive(false); }, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the case from an empty scene, so the buttons of the case before cannot take this
        // click.
        Engine::Get().Reset();
        Canvas* canvas = CreateCanvas("Canvas");
        int lower = 0, upper = 0;
        Button* a = CreateButton(canvas->transform(), "Lower", "아래");
        // Upper gets a stretched parent of its own, so a case can put a CanvasGroup on that parent
        // without touching Lower, which hangs directly from the canvas. The holder is created
        // after Lower, which makes it the later sibling and puts Upper on top.
        GameObject* holder = CreateUIObject("Holder", canvas->transform());
        RectTransform::Of(holder)->Stretch();
        Button* b = CreateButton(holder->transform(), "Upper", "위");
        a->onClick.AddListener([&] { ++lower; });
        b->onClick.AddListener([&] { ++upper; });
        c.setupUpper(b);
        // This is the centre of the 720x1280 screen, where the two buttons overlap.
        EventSystem::Click({360, 640});
        EXPECT_EQ(lower, c.expectLower);
        EXPECT_EQ(upper, c.expectUpper);
        // Press() from code obeys the same checks.
        lower = upper = 0;
        // Press() does no raycast, so Lower counts 1 even in the cases where Upper covers it.
        // Upper counts by IsInteractable() alone: with its image off as a raycast target the click
        // above passed it by, yet Press() still reaches it.
        a->Press();
        b->Press();
        EXPECT_EQ(lower, 1);
        EXPECT_EQ(upper, b->IsInteractable() ? 1 : 0);
    }
}

TEST_F(PointerTest, HigherSortingOrderCanvasIsHitFirst) {
    // Top is created first, so creation order alone would put Bottom over it; only the sorting
    // order 10 against 0 makes Top win.
    Canvas* top = CreateCanvas("Top", 10);
    Canvas* bottom = CreateCanvas("Bottom", 0);
    int hits[2] = {0, 0};
    CreateButton(top->transform(), "T", "T")->onClick.AddListener([&] { ++hits[0]; });
    CreateButton(bottom->transform(), "B", "B")->onClick.AddListener([&] { ++hits[1]; });
    EventSystem::Click({360, 640});
    EXPECT_EQ(hits[0], 1);
    EXPECT_EQ(hits[1], 0);
    // With Top hidden the same point hits Bottom, which shows that Bottom was under the pointer
    // before and was merely covered.
    top->gameObject()->SetActive(false);
    EventSystem::Click({360, 640});
    EXPECT_EQ(hits[1], 1);
}

TEST_F(PointerTest, ReleaseOffTheButtonOrDraggingAListCancelsTheClick) {
    Canvas* canvas = CreateCanvas("Canvas");
    int clicks = 0;
    Button* b = CreateButton(canvas->transform(), "B", "B", {200, 100});
    b->onClick.AddListener([&] { ++clicks; });
    EventSystem::PointerDown({360, 640});
    EXPECT_TRUE(b->isPressed());
    // The button is 100 high and was hit at y 640, so y 900 is well off it. The release must clear
    // the pressed state as well as drop the click.
    EventSystem::PointerUp({360, 900});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b->isPressed());

    // A button inside a scroll view: a drag scrolls the list instead.
    ScrollRect* sr = CreateScrollView(canvas->transform(), "List", {400, 300});
    // Puts the list at the bottom centre, x 160 to 560 and y 50 to 350, clear of the first button
    // in the middle of the screen.
    RectTransform::Of(sr->gameObject())->Place({0.5f, 0}, {0, 50}, {400, 300});
    for (int i = 0; i < 6; ++i) {
        // Six rows of 100 need about twice the 300 of the view, which gives the content room to
        // scroll.
        Button* row = CreateButton(sr->content->transform(), "Row", "Row", {400, 100});
        row->onClick.AddListener([&] { ++clicks; });
    }
    // The rows need their places and the content its height before the drag, since both the hit
    // test and the scroll range depend on them.
    LayoutRebuilder::ForceRebuildLayoutImmediate(sr->content);
    Vector2 rowPoint{360, 300};
    float before = sr->content->anchoredPosition().y;
    // Moves 120 up in 6 steps of 20, past the fixture's drag threshold of 10. The check below asks
    // for more than 90 of travel and not the exact 120.
    EventSystem::Drag(rowPoint, rowPoint + Vector2{0, 120}, 6);
    EXPECT_EQ(clicks, 0);
    EXPECT_GT(sr->content->anchoredPosition().y, before + 90);
    // A plain click at the same point counts, so it was the drag that cancelled the earlier one
    // and not a row out of reach.
    EventSystem::Click(rowPoint);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerTest, InputMouseEventsReachTheButtonOnTheNextFrame) {
    Canvas* canvas = CreateCanvas("Canvas");
    int clicks = 0;
    CreateButton(canvas->transform(), "B", "B")->onClick.AddListener([&] { ++clicks; });
    // Feeding only records the input; the event system acts on it during h.Frame(). The press and
    // the release get a frame each, and the click comes with the release.
    Input::FeedPointer({360, 640});
    Input::FeedMouseButton(0, true);
    h.Frame();
    EXPECT_EQ(clicks, 0);
    Input::FeedMouseButton(0, false);
    h.Frame();
    EXPECT_EQ(clicks, 1);
    // The right button does not click.
    Input::FeedMouseButton(1, true);
    // The pointer still rests on the button from the first feed, so the mouse button index is all
    // that differs from the click above.
    h.Frame();
    Input::FeedMouseButton(1, false);
    h.Frame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerTest, PressesThatMissTheUiGoToTheWorld) {
    Canvas* canvas = CreateCanvas("Canvas");
    Button* b = CreateButton(canvas->transform(), "B", "B", {200, 100});
    // The button now covers x 260 to 460 and y 0 to 100, so {360, 50} is its middle and {360, 900}
    // is bare canvas.
    RectTransform::Of(b->gameObject())->Place({0.5f, 0}, {0, 0}, {200, 100});
    std::vector<std::string> seen;
    float dragged = 0;
    // The handlers capture seen and dragged by reference, so the subscriptions are declared after
    // them and are destroyed first.
    EventSubscription s1(EventSystem::onWorldPointerDown, [&](const PointerEventData&) { seen.push_back("down"); });
    EventSubscription s2(EventSystem::onWorldClick, [&](const PointerEventData&) { seen.push_back("click"); });
    EventSubscription s3(EventSystem::onWorldBeginDrag, [&](const PointerEventData&) { seen.push_back("begin"); });
    EventSubscription s4(EventSystem::onWorldDrag, [&](const PointerEventData& e) { dragged += e.delta.x; });
    EventSubscription s5(EventSystem::onWorldEndDrag, [&](const PointerEventData&) { seen.push_back("end"); });
    EventSystem::Click({360, 50});  // on the button
    EXPECT_TRUE(seen.empty());
    EventSystem::Click({360, 900});
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "click"}));
    seen.clear();
    EventSystem::Drag({100, 900}, {300, 900}, 4);
    // A drag ends without a "click", and "begin" comes once although the pointer moves in 4 steps.
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "begin", "end"}));
    // The deltas add up to the whole way, 300 - 100 = 200, so the travel before the threshold is
    // not lost.
    EXPECT_NEAR(dragged, 200, 0.01f);
    EXPECT_TRUE(EventSystem::IsPointerOverUI({360, 50}));
    EXPECT_FALSE(EventSystem::IsPointerOverUI({360, 900}));
}

// A component a template's button is bound to.
struct Counter : Component {
    int hits = 0;
    void Hit() { ++hits; }
};

TEST_F(PointerTest, BoundListenersOfACopyCallTheCopy) {
    // A null parent makes the template a root outside any canvas; the cast gives the argument the
    // type Transform*.
    GameObject* tpl = CreateUIObject("Template", static_cast<Transform*>(nullptr));
    RectTransform::Of(tpl)->Stretch();
    Counter* counter = tpl->AddComponent<Counter>();
    Button* b = CreateButton(tpl->transform(), "B", "B");
    // The listener is kept as a component and a member function, not as a closure, which lets a
    // copy call its own Counter.
    b->onClick.AddBound(counter, &Counter::Hit);
    // Copies of an inactive template start inactive too, so each one below is switched on by hand.
    tpl->SetActive(false);

    Canvas* canvas = CreateCanvas("Canvas");
    GameObject* copy = Instantiate(tpl, canvas->transform());
    copy->SetActive(true);
    Counter* copyCounter = copy->GetComponent<Counter>();
    EventSystem::Click({360, 640});
    EXPECT_EQ(copyCounter->hits, 1);
    EXPECT_EQ(counter->hits, 0);
    // A runtime listener stays with the widget it was added to.
    int runtime = 0;
    // Added to the template's button before the second copy is made, so that copy would be the one
    // to carry it over.
    b->onClick.AddListener([&] { ++runtime; });
    GameObject* copy2 = Instantiate(tpl, canvas->transform());
    copy2->SetActive(true);
    EventSystem::Click({360, 640});  // the newest copy is on top
    EXPECT_EQ(copy2->GetComponent<Counter>()->hits, 1);
    EXPECT_EQ(runtime, 0);
    // Once its target is gone a bound listener is skipped.
    Button* b2 = copy2->GetComponentInChildren<Button>();
    // The frame lets the destruction take effect before the press. Press() still returns true: the
    // button accepts it even though the target of its listener is gone.
    platform::Destroy(copy2->GetComponent<Counter>());
    h.Frame();
    EXPECT_TRUE(b2->Press());
}

}  // namespace
}  // namespace platform::ui::testing
