// The option popup over a run: the HUD's option button opens it and pauses;
// a steering type chosen there is stored, and the next run steers by it
// with the sensitivity set there.
#include <gtest/gtest.h>

#include <cmath>

#include "lobby/option_popup.h"
#include "platform/core/prefs.h"
#include "runui/debug_popup.h"
#include "playerdata/player_settings.h"
#include "run/player_controller.h"
#include "tests/runui/run_hud_fixture.h"

namespace Mewlark {
namespace {

using CT = PlayerSettings::ControlType;

// The run reads its steering from the stored settings, as the game's own
// services do; the rest stays in memory.
struct SettingsRunServices : Testing::CoverRunServices {
    RunControlType ControlType() override {
        return static_cast<RunControlType>(static_cast<int>(PlayerSettings::PlayerControlType()));
    }
    float JoystickSensitivity() override { return PlayerSettings::JoystickSensitivity(); }
    float TiltSensitivity() override { return PlayerSettings::TiltSensitivity(); }
};

struct OptionInRun : Testing::HudRun {
    void Prepare() override {
        services = std::make_shared<SettingsRunServices>();
        RunServices::Install(services);
        PlayerSettings::SetPlayerControlType(CT::Tilt);
    }
    OptionPopup* TopOption() {
        platform::Transform* parent = hud->popupParent;
        for (int i = parent->childCount() - 1; i >= 0; --i) {
            platform::GameObject* g = parent->GetChild(i)->gameObject();
            if (g->activeSelf()) return g->GetComponent<OptionPopup>();
        }
        return nullptr;
    }
};

TEST_F(OptionInRun, SwitchingSteeringInTheOptionPopupSteersTheNextRun) {
    EXPECT_TRUE(Shown(hud->inputObj[0]));
    hud->OpenOptionPopup();
    OptionPopup* option = TopOption();
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(hud->isPaused());
    EXPECT_TRUE(option->controlTypeList[0]->isOn());

    ASSERT_TRUE(option->controlTypeList[1]->Click());
    ASSERT_TRUE(option->joystickSensitivitySlider->SlideTo(25));
    EXPECT_EQ(PlayerSettings::PlayerControlType(), CT::Joystick);
    EXPECT_FLOAT_EQ(PlayerSettings::JoystickSensitivity(), 2.5f);

    // The back key closes the popup first; the run stays paused under it.
    PressBack();
    EXPECT_EQ(TopOption(), nullptr);
    EXPECT_TRUE(hud->isPaused());

    hud->OnRestartClicked();
    ASSERT_TRUE(h.FramesUntil([&] { return gm->isGameStart && cat->started; }, 900));
    EXPECT_FALSE(Shown(hud->inputObj[0]));
    EXPECT_TRUE(Shown(hud->inputObj[1]));
    EXPECT_FALSE(Shown(hud->inputObj[2]));
    // Half a push on the joystick: the cat moves by 0.5^(1/2.5), and tilt plays no part.
    platform::Input::FeedAcceleration({-1, -1, 0});
    cat->joystickValue = 0.5f;
    h.Frame();
    EXPECT_NEAR(cat->xMoveValue, std::pow(0.5f, 1 / 2.5f), 1e-4);
}

TEST_F(OptionInRun, AStoredButtonSteeringShowsTheButtonRowWithTheJumpButtonWhereChosen) {
    hud->OpenOptionPopup();
    OptionPopup* option = TopOption();
    ASSERT_NE(option, nullptr);
    ASSERT_TRUE(option->controlTypeList[2]->Click());
    ASSERT_TRUE(option->buttonPosList[0]->Click());
    EXPECT_TRUE(Shown(hud->inputObj[2]));
    EXPECT_EQ(hud->inputJumpButton->transform()->GetSiblingIndex(), 0);
    ASSERT_TRUE(option->buttonPosList[2]->Click());
    EXPECT_EQ(hud->inputJumpButton->transform()->GetSiblingIndex(), 2);
}

TEST_F(OptionInRun, QuickTapsOnTheVersionLabelOpenTheTuningPanelOnTheStoredValues) {
    platform::Prefs::SetFloat(DebugPopup::speedValStr, 42);
    ASSERT_NE(hud->DebugPopup, nullptr);
    EXPECT_FALSE(Shown(hud->DebugPopup));
    // One tap is not enough outside a development build; a quick run of taps is.
    auto* label = hud->versionText->gameObject()->GetComponent<platform::ui::Button>();
    label->Press();
    h.Frame();
    EXPECT_FALSE(Shown(hud->DebugPopup));
    for (int i = 1; i < MainGameUI::kDebugTaps; ++i) label->Press();
    h.Frame();
    ASSERT_TRUE(Shown(hud->DebugPopup));
    auto* panel = hud->DebugPopup->GetComponent<DebugPopup>();
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ(panel->speed->slider->value(), 42);
    EXPECT_EQ(panel->speed->explainText->text, "전진속도");
    EXPECT_FLOAT_EQ(panel->leftRightMovePower->slider->value(), 5);  // its base, nothing stored
    ASSERT_TRUE(panel->gravity->slider->SlideTo(100));
    EXPECT_FLOAT_EQ(DebugPopup::GetGravity(), 100);
    // The debug text is the HUD's, shown and hidden by the panel's button.
    hud->SetDebugText("fps 60");
    EXPECT_EQ(panel->debugText->text, "fps 60");
    bool before = panel->debugText->gameObject()->activeSelf();
    panel->OnToggleDebugLog();
    EXPECT_NE(panel->debugText->gameObject()->activeSelf(), before);
}

}  // namespace
}  // namespace Mewlark
