// The lobby's moving parts: the camera's sectors, the sliding panels, the
// intro's skip, replay and close, grounding over a gap, the timed grey-out.
#include "tests/lobby/flow/lobby_fixture.h"

#include <cmath>

#include "lobby/intro_ui.h"
#include "lobby/main_scene_camera_controller.h"
#include "lobby/title_ui.h"
#include "lobby/ui_button_fx.h"
#include "lobby/ui_effect_ext.h"
#include "platform/core/screen.h"
#include "platform/input/input.h"
#include "progression/cat_ani_setter.h"
#include "scenes/lobby/lobby_cat.h"
#include "platform/physics/box_collider.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_factory.h"

using namespace platform;
using namespace Mewlark;

namespace {

struct Presentation : Testing::LobbyTest {};

TEST_F(Presentation, BrowsingToTheLastCatTurnsTheCameraToItsSectorThenTheCatGreets) {
    UI* ui = OpenLobby();
    PassTitle();
    Seconds(1);
    // Ten cats share the full circle, so each sector is 360 / 10 = 36 degrees. The yaw expected
    // below rests on that count, so the test stops here if it differs.
    int n = ui->mainSceneCharController->GetCharCount();
    ASSERT_EQ(n, 10);
    Tap(Scenes::LobbyLayout::kPrevCat);  // 0 -> 9
    Seconds(0.75);
    float yaw = ui->cameraController->transform()->localEulerAngles().y;
    EXPECT_NEAR(yaw, 144.f, 0.5f);  // 9 x 36 - 180
    Animator* a = ui->mainSceneCharController->catList[9]->GetComponent<Animator>();
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Hi"));
    // The animator parameter is a float that carries a whole index, so exact comparison is right;
    // a value such as 0.5 would blend two idles and fails here.
    float idle = a->GetFloat("RandomIdleMain");
    EXPECT_TRUE(idle == 0 || idle == 1 || idle == 2);
}

TEST_F(Presentation, APanelShownAgainJumpsOffScreenAndSlidesBackIn) {
    UI* ui = OpenLobby();
    PassTitle();
    Seconds(1);
    UIMove* top = ui->mainUIMove.front();
    auto* rt = ui::RectTransform::Of(top->gameObject());
    ASSERT_NEAR(rt->anchoredPosition().y, 0, 0.01f);
    // The panel already stands in its place. Showing it again has to move it to the hidden offset
    // within this very call, so the position is read before a frame runs.
    top->ToggleTo(true, 1);
    EXPECT_NEAR(rt->anchoredPosition().y, top->HiddenOffset().y, 0.01f);
    EXPECT_GT(top->HiddenOffset().y, 1000);
    Seconds(0.5);
    float mid = rt->anchoredPosition().y;
    EXPECT_GT(mid, 0);
    // With the smallest offset the check above admits, just over 1000, the panel must be within
    // just over 200 units of its place after half a second. A linear slide would still be near the
    // middle.
    EXPECT_LT(mid, top->HiddenOffset().y * 0.2f);  // exponential ease-out: most of the way early
    // This makes 1.1 s since the call, by when the panel has to be home to within half a unit.
    Seconds(0.6);
    EXPECT_NEAR(rt->anchoredPosition().y, 0, 0.5f);
}

TEST_F(Presentation, TheIntroSkipsReplaysAndClosesByItsButtons) {
    // The flag is static and outlives scenes. It must be cleared before the lobby opens, because
    // that is when the overlay is shown or left out.
    UI::isIntroShown = false;
    UI* ui = OpenLobby();
    IntroUI* intro = ui->introUI;
    ASSERT_TRUE(Shown(intro->gameObject()));
    // Both helpers look at the buttons afresh at each call, so the same pair can be asked after
    // every step. The ended state needs the first and the last end button together.
    auto playing = [&] { return Shown(intro->introPlayingBtns.front()); };
    auto ended = [&] { return Shown(intro->introPlayEndBtns.front()) && Shown(intro->introPlayEndBtns.back()); };
    EXPECT_TRUE(playing());
    EXPECT_FALSE(ended());
    Tap(Scenes::LobbyLayout::kIntroSkip);
    EXPECT_TRUE(ended());
    EXPECT_FALSE(playing());
    Animator* a = intro->introAni->introAni;
    // Skipping parks the animation at the story's end, with speed zero, and not at the end of the
    // clip. The stretch after that point is what the close button plays.
    EXPECT_EQ(a->speed, 0.f);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, IntroAni::kStoryEnd, 0.01f);
    // Replay: from the start.
    Press(dynamic_cast<ui::Button*>(intro->introPlayEndBtns.front()->GetComponent<ui::Button>()));
    EXPECT_TRUE(playing());
    EXPECT_LT(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.05f);
    // Played through, it stops at the story's end by itself.
    Seconds(14.5);
    EXPECT_TRUE(ended());
    // Reaching the story's end swaps the buttons but leaves the overlay up; it goes away when the
    // close button is pressed.
    EXPECT_TRUE(Shown(intro->gameObject()));
    // Close plays the rest and hides the overlay; the title then takes taps.
    Tap(Scenes::LobbyLayout::kIntroClose);
    // The end buttons vanish as soon as closing begins, while the overlay needs the rest of the
    // clip before it hides.
    EXPECT_FALSE(ended());
    Seconds(1.5);
    EXPECT_FALSE(Shown(intro->gameObject()));
    PassTitle();
    EXPECT_EQ(ui->lastUI, UI::UIEnum::Main);
}

TEST_F(Presentation, ACatOverAGapKeepsItsPlaceAndOneOverGroundStandsOnIt) {
    GameObject* floor = GameObject::Create("Floor");
    auto* box = floor->AddComponent<BoxCollider>();
    // The box is 1 high with its centre at y 0.75, so its top is at 0.75 + 0.5 = 1.25, and it
    // reaches from -2 to 2 in x and z.
    box->SetSize({4, 1, 4});
    floor->transform()->SetPosition({0, -0.5f + 1.25f, 0});  // top at y 1.25
    GameObject* cat = GameObject::Create("Cat");
    auto* g = cat->AddComponent<CatWorldPositionSetter>();
    struct Case {
        Vector3 from;
        Vector3 to;
    };
    // The first cat starts above the box and must drop from 3 to 1.25, while x 1.004 settles at 1.
    // The second is far outside the box's edges, finds no ground and keeps its whole position,
    // height included.
    for (Case c : {Case{{1.004f, 3, 0.5f}, {1.f, 1.25f, 0.5f}}, Case{{20, 3, 20}, {20, 3, 20}}}) {
        cat->transform()->SetPosition(c.from);
        h_.Frames(2);
        g->ForceUpdate();
        Vector3 p = cat->transform()->position();
        // The tolerance is smaller than the 0.004 that has to disappear, so a cat whose x was left
        // alone would fail.
        EXPECT_NEAR(p.x, c.to.x, 0.001f);
        EXPECT_NEAR(p.y, c.to.y, 0.01f);
        EXPECT_NEAR(p.z, c.to.z, 0.001f);
    }
}

TEST_F(Presentation, AGreyOutReversedHalfwayTakesHalfTheTimeToRestore) {
    ui::Canvas* canvas = ui::CreateCanvas("C");
    ui::Button* b = ui::CreateButton(canvas->transform(), "B", "x");
    auto* fx = b->gameObject()->AddComponent<ui::GrayscaleEffect>();
    UIEffectEXT::GrayScale(b, true, 0.3f);
    Seconds(0.15);
    // 0.15 s of 0.3 s is half-way. At sixty frames a second one frame moves the factor by 1/18,
    // about 0.056, so the tolerance allows for one frame either way.
    EXPECT_NEAR(fx->effectFactor, 0.5f, 0.07f);
    // The way back starts from about 0.5 and keeps the full-range speed, so it needs about 0.15 s.
    // After 0.1 s some grey is left; after 0.18 s none is. Spreading the half over the whole 0.3 s
    // would leave 0.2.
    UIEffectEXT::GrayScale(b, false, 0.3f);
    Seconds(0.1);
    EXPECT_GT(fx->effectFactor, 0.f);
    Seconds(0.08);
    // Exact equality holds because the fade lands on its end value and does not stop just short of
    // it.
    EXPECT_EQ(fx->effectFactor, 0.f);
    UIEffectEXT::GrayScale(b, true, 0.3f);
    Seconds(0.35);
    EXPECT_EQ(fx->effectFactor, 1.f);
}

TEST_F(Presentation, TheTabBarShowsTheChosenTabsLookAndDrawsItOnTop) {
    ui::Canvas* canvas = ui::CreateCanvas("C");
    GameObject* row = ui::CreateUIObject("Tabs", canvas->transform());
    auto* bar = row->AddComponent<UITap>();
    std::vector<ui::Button*> buttons;
    for (int i = 0; i < 3; ++i) {
        ui::Button* b = ui::CreateButton(row->transform(), "Tab", "t");
        GameObject* on = GameObject::Create("On", b->transform());
        GameObject* off = GameObject::Create("Off", b->transform());
        // The order is button, look when chosen, look when not chosen; the checks below read them
        // as active and deactive.
        bar->taps.push_back({b, on, off});
        buttons.push_back(b);
    }
    // The index has to be set before the first frame, since Start reads it.
    bar->selectIndex = 1;
    h_.Frame();  // Start selects tab 1
    for (int chosen : {1, 0, 2}) {
        SCOPED_TRACE(chosen);
        // Tab 1 was already chosen by Start, so the first round checks that result without a
        // click.
        if (chosen != 1) bar->OnClickTap(buttons[static_cast<size_t>(chosen)]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(bar->taps[static_cast<size_t>(i)].active->activeSelf(), i == chosen);
            EXPECT_EQ(bar->taps[static_cast<size_t>(i)].deactive->activeSelf(), i != chosen);
        }
        // The last sibling is drawn last, hence over its neighbours. Choosing a tab therefore
        // reorders the children, which is why the buttons are kept in a separate list and not
        // looked up by child index.
        EXPECT_EQ(row->transform()->GetChild(2), buttons[static_cast<size_t>(chosen)]->transform());
    }
}

TEST_F(Presentation, ButtonsGrowUnderThePointerAndShrinkWhileHeld) {
    ui::Canvas* canvas = ui::CreateCanvas("C");
    ui::Button* b = ui::CreateButton(canvas->transform(), "B", "x", {200, 100});
    auto* fx = b->gameObject()->AddComponent<UIButtonFx>();
    h_.Frame();
    // The pointer starts in a corner, away from the button, so the resting state is seen before
    // the hover.
    Input::FeedPointer({10, 10});
    h_.Frames(2);
    // The states run 0 at rest, 1 under the pointer, 2 while held.
    EXPECT_EQ(fx->visualState(), 0);
    EXPECT_NEAR(b->transform()->localScale().x, 1.f, 1e-4f);
    Input::FeedPointer({360, 640});
    h_.Frames(2);
    EXPECT_EQ(fx->visualState(), 1);
    EXPECT_NEAR(b->transform()->localScale().x, UIButtonFx::kHoverScale, 1e-4f);
    Input::FeedMouseButton(0, true);
    h_.Frames(2);
    EXPECT_EQ(fx->visualState(), 2);
    EXPECT_NEAR(b->transform()->localScale().x, UIButtonFx::kPressScale, 1e-4f);
    Input::FeedMouseButton(0, false);
    h_.Frames(2);
    // The pointer is still over the button after the release, so it returns to the hover state and
    // not to rest.
    EXPECT_EQ(fx->visualState(), 1);
}

TEST_F(Presentation, TheSafeAreaFitsItsRectangleAndTheIndicatorSpins) {
    ui::Canvas* canvas = ui::CreateCanvas("C");
    GameObject* safe = ui::CreateUIObject("Safe", canvas->transform());
    // The safe area is a process-wide value, so it is put back. Doing that in mid-test also shows
    // that the component follows a change.
    Rect saved = platform::Screen::safeArea;
    platform::Screen::safeArea = {0, 72, 720, 1136};  // a notch above, a home bar below
    // The anchors are checked with no frame in between: the component fits its rectangle as it is
    // added. The area spans 72 to 1208 of 1280, giving anchors 0.05625 and 0.94375.
    safe->AddComponent<SafeAreaController>();
    auto* rt = ui::RectTransform::Of(safe);
    EXPECT_NEAR(rt->anchorMin().y, 72.f / 1280.f, 1e-5f);
    EXPECT_NEAR(rt->anchorMax().y, (72.f + 1136.f) / 1280.f, 1e-5f);
    EXPECT_NEAR(rt->anchorMax().x, 1.f, 1e-5f);
    platform::Screen::safeArea = saved;
    h_.Frame();
    EXPECT_NEAR(rt->anchorMin().y, 0.f, 1e-5f);

    GameObject* spin = ui::CreateUIObject("Busy", canvas->transform());
    auto* ind = spin->AddComponent<Indicator>();
    // The speed counts degrees per frame, not per second: three frames at 10 give the 30 degrees
    // expected below.
    ind->speed = 10;
    ind->SetEnable(true);
    h_.Frames(3);
    EXPECT_NEAR(spin->transform()->localEulerAngles().z, 30.f, 0.5f);
    ind->SetEnable(false);
    h_.Frames(3);
    EXPECT_FALSE(spin->activeSelf());
    // Switching off hides the object and leaves the angle where it was, although three more frames
    // have run.
    EXPECT_NEAR(spin->transform()->localEulerAngles().z, 30.f, 0.5f);
}

TEST_F(Presentation, ATitleCatRedrawsTheOtherIdlesVariationOncePerLoop) {
    GameObject* holder = GameObject::Create("Holder");
    GameObject* cat = Scenes::BuildLobbyCat(holder->transform(), 0, Physics::DefaultRaycastLayers);
    Animator* a = cat->GetComponent<Animator>();
    auto* setter = cat->GetComponent<CatAniSetter>();
    h_.Frame();
    ASSERT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("RandomIdle 0"));
    for (int v : {0, 1}) {
        float x = a->GetFloat(CatAniSetter::ParameterName(v));
        // Both variations are floats holding whole numbers from 0 to 8; the floor comparison
        // rejects anything in between.
        EXPECT_TRUE(x >= 0 && x <= 8 && x == std::floor(x)) << x;
    }
    // Half-way through the first loop of "RandomIdle 0", variation 1 is drawn and the loop counted.
    Seconds(2.4 * 0.6);
    EXPECT_EQ(setter->lastRandomTime0, 1);
    // The other idle has not played yet, so its own counter has not moved.
    EXPECT_EQ(setter->lastRandomTime1, 0);
    Seconds(2.4 * 0.6);
    EXPECT_EQ(setter->lastRandomTime0, 1);  // not again until half-way through the next loop (t 1.2)
    // The loop takes 2.4 s, so the steps reach 0.6, 1.2 and 1.6 loops. The draws fall at 0.5 and
    // 1.5, which is why the count stays at 1 in the middle step and becomes 2 in this one.
    Seconds(2.4 * 0.4);
    EXPECT_EQ(setter->lastRandomTime0, 2);  // t 1.6
}

}  // namespace
