// The popups as the player sees them: an ask popup drawn in a window on the X
// display in $DISPLAY (Xvfb with Mesa's software renderer under
// scripts/test); the screenshot goes to build/screenshots/ and is checked for
// a dimmed screen, a light panel with dark text and the two buttons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/screenshot.h"
#include "lobby/ask_popup.h"
#include "lobby/loading_ui.h"
#include "lobby/popup_manager.h"
#include "platform/core/engine.h"
#include "platform/render_gl/window.h"
#include "platform/ui/ui_factory.h"
#include "platform/ui_imgui/ui_imgui.h"
#include "scenes/popups/popup_templates.h"
#include "tests/support/skip.h"

namespace Mewlark {
namespace {

using testsupport::Luma;
using testsupport::Picture;
using testsupport::Shoot;

using namespace platform::ui;


class PopupRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) MEWLARK_SKIP_OR_FAIL("DISPLAY is not set: no X display to render on");
        platform::Engine::Get().Reset();
        Scenes::RegisterPopupTemplates();
        InstallImGuiDrawing();
    }
};

TEST_F(PopupRenderTest, AskPopupDimsTheSceneAndShowsItsPanel) {

    const platform::Color sky = platform::Color::FromRGB(0x9ED8F0);
    Canvas* canvas = CreateCanvas("Canvas");
    Image* bg = CreateImage(canvas->transform(), "Background", nullptr, sky);
    RectTransform::Of(bg->gameObject())->Stretch();
    platform::GameObject* parent = CreateUIObject("PopupParent", canvas->transform());
    RectTransform::Of(parent)->Stretch();
    PopupManager::GetInstance()->InitPopupParent(parent->transform());
    AskPopup* p = AskPopup::ShowQuestion("게임을 종료하시겠습니까?", [] {});
    ASSERT_NE(p, nullptr);

    Picture pic;
    ASSERT_TRUE(Shoot("ask_popup.png", 30, pic));  // the pop-in is over by frame 30

    // Around the panel the sky is dimmed well below its own brightness.
    platform::Color corner = pic.At(30, 30);
    EXPECT_LT(Luma(corner), Luma(sky) * 0.55f);
    EXPECT_GT(corner.b, corner.r);  // still the sky's hue, not black
    // The panel (600x470 at the centre) is light, with dark text on it.
    EXPECT_GT(pic.Share(100, 460, 620, 560, [](platform::Color c) { return Luma(c) > 0.85f; }), 0.6);
    double ink = pic.Share(100, 500, 620, 620, [](platform::Color c) { return Luma(c) < 0.45f; });
    EXPECT_GT(ink, 0.01);
    EXPECT_LT(ink, 0.4);
    // Yes (orange) on the right, no (soft grey) on the left, along the bottom.
    auto orange = [](platform::Color c) { return c.r > 0.8f && c.g > 0.33f && c.g < 0.7f && c.b < 0.4f; };
    EXPECT_GT(pic.Share(400, 700, 600, 760, orange), 0.3);
    EXPECT_LT(pic.Share(120, 700, 320, 760, orange), 0.05);
}

TEST_F(PopupRenderTest, LoadingCoverHidesTheSceneWhileUp) {
    Canvas* canvas = CreateCanvas("Canvas");
    Image* bg = CreateImage(canvas->transform(), "Background", nullptr, platform::Color::FromRGB(0x2E7D32));
    RectTransform::Of(bg->gameObject())->Stretch();
    LoadingUI* cover = LoadingUI::GetInstance();
    ASSERT_NE(cover, nullptr);
    cover->TurnTo(true);
    Picture pic;
    ASSERT_TRUE(Shoot("loading_cover.png", 40, pic));
    // No green of the scene shows through; the cover is its light cream.
    auto green = [](platform::Color c) { return c.g > c.r + 0.2f && c.g > c.b + 0.2f; };
    EXPECT_LT(pic.Share(0, 0, 720, 1280, green), 0.001);
    EXPECT_GT(pic.Share(0, 0, 720, 300, [](platform::Color c) { return Luma(c) > 0.85f; }), 0.7);
    // The hopping paw and the text in the middle.
    EXPECT_GT(pic.Share(260, 400, 460, 720, [](platform::Color c) { return c.r > 0.9f && c.g < 0.7f && c.b < 0.75f; }),
              0.02);
    EXPECT_GT(pic.Share(200, 750, 520, 850, [](platform::Color c) { return Luma(c) < 0.45f; }), 0.01);
}

}  // namespace
}  // namespace Mewlark
