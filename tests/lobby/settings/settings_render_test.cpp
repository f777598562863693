// The settings, account and upgrade popups as the player sees them, drawn in
// a window on the X display in $DISPLAY (Xvfb with Mesa's software renderer
// under scripts/test). Screenshots go to build/screenshots/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/skip.h"
#include "lobby/agreement_popup.h"
#include "lobby/federation_popup.h"
#include "lobby/nick_name_popup.h"
#include "lobby/option_popup.h"
#include "lobby/popup_manager.h"
#include "lobby/terms_popup.h"
#include "platform/base/config.h"
#include "platform/core/app.h"
#include "platform/core/engine.h"
#include "platform/core/prefs.h"
#include "platform/core/resources.h"
#include "platform/render_gl/window.h"
#include "platform/ui/ui_factory.h"
#include "platform/ui_imgui/ui_imgui.h"
#include "playerdata/player_data.h"
#include "playerdata/player_settings.h"
#include "progression/upgrade_popup.h"
#include "scenes/popups/popup_templates.h"
#include "scenes/popups/settings_popup_templates.h"
#include "scenes/upgrade/upgrade_popup_scene.h"
#include "runui/debug_popup.h"
#include "scenes/runui/debug_popup_scene.h"
#include "tests/support/screenshot.h"

namespace Mewlark {
namespace {

using namespace platform::ui;
using platform::Color;
using GlobalData::SkillType;

using testsupport::Picture;
using testsupport::Luma;

// Light and Ink leave a gap between 0.45 and 0.85, so the blended edges of letters count as
// neither.
bool Light(Color c) { return Luma(c) > 0.85f; }
bool Ink(Color c) { return Luma(c) < 0.45f; }

// Draws real popups and judges them by the share of pixels of a colour in a box. SetUp starts from
// a reset engine with fresh templates, Open puts a popup on the canvas, and Shoot fills the
// Picture that the checks read.
class SettingsRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        // An empty DISPLAY counts the same as one that is not set.
        if (!d || !*d) MEWLARK_SKIP_OR_FAIL("DISPLAY is not set: no X display to render on");
        platform::Engine::Get().Reset();
        platform::Prefs::Open("");
        platform::SetResourceDir(MEWLARK_SOURCE_DIR "/data");
        platform::Resources::ClearTemplates();
        Scenes::RegisterPopupTemplates();
        Scenes::RegisterSettingsPopupTemplates();
        Scenes::RegisterUpgradePopupTemplate();
        InstallImGuiDrawing();
        Canvas* canvas = CreateCanvas("Canvas");
        Image* bg = CreateImage(canvas->transform(), "Background", nullptr, Color::FromRGB(0x9ED8F0));
        RectTransform::Of(bg->gameObject())->Stretch();
        // Created after the background on the same canvas, so the popups are drawn over it.
        platform::GameObject* parent = CreateUIObject("PopupParent", canvas->transform());
        RectTransform::Of(parent)->Stretch();
        PopupManager::GetInstance()->InitPopupParent(parent->transform());
    }
    template <typename T>
    T* Open() {
        T* p = PopupManager::GetInstance()->OpenPopup<T>();
        EXPECT_NE(p, nullptr);
        return p;
    }
    // Callers assert on the result, because the pixel checks mean nothing without a filled
    // picture.
    bool Shoot(const std::string& name, Picture& pic, int frame = 30) { return testsupport::Shoot(name, frame, pic); }
};

TEST_F(SettingsRenderTest, UpgradePopupWithSeveralStarCounts) {
    // Set before the popup opens. The levels are chosen around the change from normal to super
    // stars: 7 is below it, 13 is three past ten, and 20 is the top.
    PlayerData::SetPlayerUpgradeLev(SkillType::INVINCIBLE, 7);
    PlayerData::SetPlayerUpgradeLev(SkillType::FISH_MAGNET, 13);
    PlayerData::SetPlayerUpgradeLev(SkillType::FISH_BOX, 20);
    PlayerData::SetPlayerUpgradeLev(SkillType::FISH_BONUS, 0);
    PlayerData::SetFishCount(12345);
    PlayerData::SetGoldFishCount(87);
    Open<UpgradePopup>();
    Picture pic;
    ASSERT_TRUE(Shoot("upgrade_popup.png", pic));
    // Purple marks the super stars. The boxes are left, top, right and bottom in pixels, with y
    // growing downwards, and the limits are shares of the box from 0 to 1.
    auto purple = [](Color c) { return c.r > 0.45f && c.b > 0.8f && c.g < 0.65f; };
    auto orange = [](Color c) { return c.r > 0.8f && c.g > 0.33f && c.g < 0.65f && c.b < 0.3f; };
    // Rows top to bottom: level 7 (normal stars only), 13 (three super), 20 (all super, MAX), 0.
    EXPECT_LT(pic.Share(220, 305, 625, 345, purple), 0.01);
    // Ten stars span about 220 to 625, some 40 pixels each, so the first three end near 340. This
    // box must hold purple, and the next one, over the other seven, must not.
    EXPECT_GT(pic.Share(220, 545, 340, 572, purple), 0.2);
    EXPECT_LT(pic.Share(352, 545, 625, 572, purple), 0.01);
    EXPECT_GT(pic.Share(220, 775, 625, 815, purple), 0.2);
    EXPECT_GT(pic.Share(430, 820, 645, 890, orange), 0.4);  // the MAX badge
    EXPECT_GT(pic.Share(60, 710, 660, 735, [](Color c) { return c.r > 0.9f && c.b < c.g - 0.12f; }), 0.4);  // gold card
    EXPECT_GT(pic.Share(230, 170, 330, 195, Ink), 0.05);  // the fish total
}

TEST_F(SettingsRenderTest, OptionPopupTop) {
    platform::App::SetVersion("1.0.0");
    Open<OptionPopup>();
    Picture pic;
    ASSERT_TRUE(Shoot("option_popup_top.png", pic));
    // No setting is written in this test, so the popup shows the defaults: tilt steering at a
    // sensitivity of 0.5.
    auto orange = [](Color c) { return c.r > 0.9f && c.g > 0.6f && c.g < 0.8f && c.b < 0.5f; };
    EXPECT_GT(pic.Share(85, 245, 245, 270, orange), 0.8);   // tilt chosen
    EXPECT_LT(pic.Share(280, 245, 440, 270, orange), 0.05);  // joystick not
    EXPECT_GT(pic.Share(335, 585, 385, 630, [](Color c) { return c.b > 0.8f && c.r < 0.6f; }), 0.5);  // test ball
    EXPECT_GT(pic.Share(80, 430, 280, 465, [](Color c) { return Luma(c) < 0.65f; }), 0.02);  // "Sensitivity : 0.5"
}

TEST_F(SettingsRenderTest, OptionPopupBottom) {
    PlayerSettings::SetPlayerControlType(PlayerSettings::ControlType::Button);
    PlayerSettings::SetIsFxOn(false);
    auto* p = Open<OptionPopup>();
    auto* scroll = p->transform()->Find("Panel/OptionList")->gameObject()->GetComponent<ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    // One frame runs first so that the list has its layout; a scroll position needs the content's
    // height to mean anything.
    platform::Engine::Get().StepFrames(1);
    // 0 is the bottom of the list and 1 the top.
    scroll->SetVerticalNormalizedPosition(0);
    Picture pic;
    ASSERT_TRUE(Shoot("option_popup_bottom.png", pic));
    auto green = [](Color c) { return c.g > c.r + 0.25f && c.g > 0.6f; };
    EXPECT_GT(pic.Share(520, 270, 590, 310, green), 0.4);  // music on
    // The box covers the full width of the switch, so green left on either side would be found.
    EXPECT_LT(pic.Share(520, 395, 630, 435, green), 0.02);  // effects off
    EXPECT_GT(pic.Share(300, 1130, 420, 1165, [](Color c) { return Luma(c) < 0.7f; }), 0.03);  // the version
}

TEST_F(SettingsRenderTest, OptionPopupWithButtonSteering) {
    PlayerSettings::SetPlayerControlType(PlayerSettings::ControlType::Button);
    // Position 2 is the right-hand place. The second check below looks at the mirrored place on
    // the left, so a jump key drawn in both would fail.
    PlayerSettings::SetInputButtonPosition(2);
    Open<OptionPopup>();
    Picture pic;
    ASSERT_TRUE(Shoot("option_popup_buttons.png", pic));
    auto orange = [](Color c) { return c.r > 0.8f && c.g > 0.33f && c.g < 0.7f && c.b < 0.4f; };
    EXPECT_GT(pic.Share(440, 605, 530, 680, orange), 0.5);  // the jump key at the right of the preview
    EXPECT_LT(pic.Share(190, 605, 280, 680, orange), 0.05);
}

TEST_F(SettingsRenderTest, TermsPopup) {
    auto* p = Open<TermsPopup>();
    // One agreement is ticked and its neighbour is not, so the same green test has to give
    // opposite answers for two boxes of equal size, 95 pixels apart.
    p->termsService->SetIsOn(true);
    Picture pic;
    ASSERT_TRUE(Shoot("terms_popup.png", pic));
    auto green = [](Color c) { return c.g > c.r + 0.2f && c.g > c.b; };
    EXPECT_GT(pic.Share(95, 610, 145, 660, green), 0.1);  // the terms of service are ticked
    EXPECT_LT(pic.Share(95, 705, 145, 755, green), 0.01);  // privacy is not
    EXPECT_GT(pic.Share(70, 460, 650, 550, [](Color c) { return c.r > 0.8f && c.g > 0.33f && c.b < 0.4f; }), 0.5);
}

TEST_F(SettingsRenderTest, AgreementPopup) {
    auto* p = Open<AgreementPopup>();
    p->SetURL(AgreementPopup::PageURL(AgreementPopup::kTermsPath));
    Picture pic;
    ASSERT_TRUE(Shoot("agreement_popup.png", pic));
    double ink = pic.Share(70, 200, 650, 1000, Ink);
    EXPECT_GT(ink, 0.03);  // a page of text on white
    // The upper limit catches a solid dark area, which would pass the lower limit just as well as
    // text does.
    EXPECT_LT(ink, 0.4);
    EXPECT_GT(pic.Share(70, 200, 650, 1000, Light), 0.5);
}

TEST_F(SettingsRenderTest, NicknamePopupWithAnError) {
    auto* p = Open<NickNamePopup>();
    p->inputField->SetText("냥냥_펀치");
    // The underscore breaks the nickname rule, so OnClickOK stops at the warning and no server is
    // needed for the picture.
    p->OnClickOK();
    Picture pic;
    ASSERT_TRUE(Shoot("nickname_popup.png", pic));
    EXPECT_GT(pic.Share(100, 690, 620, 725, [](Color c) { return c.r > 0.75f && c.g < 0.5f && c.b < 0.4f; }),
              0.02);  // the warning in red
    EXPECT_GT(pic.Share(110, 580, 300, 640, Ink), 0.02);  // the typed name
}

TEST_F(SettingsRenderTest, FederationPopup) {
    platform::App::SetPlatform(platform::RuntimePlatform::Android);
    auto* p = Open<FederationPopup>();
    // The buttons were chosen while the popup opened, so the platform can go back to desktop at
    // once without changing the picture, even if a later check fails.
    platform::App::SetPlatform(platform::RuntimePlatform::LinuxPlayer);
    p->SetActiveCloseButton(true);
    Picture pic;
    ASSERT_TRUE(Shoot("federation_popup.png", pic));
    auto blue = [](Color c) { return c.b > 0.7f && c.r < 0.4f && c.g < 0.55f; };
    EXPECT_GT(pic.Share(200, 780, 600, 860, blue), 0.5);  // Facebook
    EXPECT_GT(pic.Share(200, 650, 600, 740, Light), 0.6);  // Google on Android
}

TEST_F(SettingsRenderTest, TuningPanelOfTheRunHud) {
    // Stored before the panel is built, so the speed slider has a value to start from.
    platform::Prefs::SetFloat(DebugPopup::speedValStr, 120);
    Canvas* canvas = CreateCanvas("Hud", 5);
    DebugPopup* panel = Scenes::BuildDebugPopup(canvas->transform());
    // The panel is built directly and not opened through PopupManager, so the test switches it on
    // itself.
    panel->gameObject()->SetActive(true);
    panel->debugText->SetText("distance 523 m  fps 60");
    Picture pic;
    ASSERT_TRUE(Shoot("debug_popup.png", pic));
    // Four rows of sliders on the dark glass, each with its orange fill.
    auto orange = [](Color c) { return c.r > 0.8f && c.g > 0.33f && c.g < 0.7f && c.b < 0.4f; };
    // The box takes in the whole block of rows, mostly glass, so the fills make up a small share
    // and the limit is low.
    EXPECT_GT(pic.Share(60, 300, 560, 800, orange), 0.01);
    EXPECT_GT(pic.Share(60, 300, 660, 800, Light), 0.03);
}

}  // namespace
}  // namespace Mewlark
