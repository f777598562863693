#pragma once
// OptionPopup: the settings: how the cat is steered (tilt, joystick or
// buttons) with each kind's extras (tilt sensitivity and a test ball that
// rolls with the device's tilt, joystick sensitivity, the jump button's
// place in the button row), the music, effect and push switches, the
// version, the legal page, the support page, the intro replay and account
// linking. Every change is stored in PlayerSettings at once (nothing is
// saved on close): the switches act on the sound at once, the steering
// settings in the run that reads them.
#include <functional>
#include <vector>

#include "lobby/popup_base.h"
#include "platform/base/math.h"
#include "platform/core/event.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"

namespace Mewlark {

class OptionPopup : public PopupBase {
public:
    MEWLARK_POPUP_CLASS(OptionPopup)

    OptionPopup() = default;
    OptionPopup(const OptionPopup&) = default;

    static constexpr float kSensitivityMin = 1, kSensitivityMax = 25;  // slider units: sensitivity x 10
    static constexpr float kTiltSectionHeight = 577, kOtherSectionHeight = 580;
    static constexpr float kBallRange = 200;  // the test ball rolls within +-200
    static constexpr float kBallStep = 0.02f;  // seconds per ball step

    // Raised when the player replays the intro (analytics).
    static inline platform::Event<> onPlayIntro;
    // The lobby's intro (wired by the lobby scene; unset in the game scene).
    static inline std::function<void()> playIntro;

    platform::ui::RectTransform* optionListArea = nullptr;  // the list's content
    platform::ui::RectTransform* controlTypeOptionArea = nullptr;
    std::vector<platform::ui::Toggle*> controlTypeList;  // tilt, joystick, buttons
    std::vector<platform::GameObject*> controlTypeMoreOptionList;
    platform::ui::Text* tiltSensitivityText = nullptr;
    platform::ui::Slider* tiltSensitivitySlider = nullptr;
    platform::ui::RectTransform* checkBall = nullptr;
    platform::ui::Text* joystickSensitivityText = nullptr;
    platform::ui::Slider* joystickSensitivitySlider = nullptr;
    std::vector<platform::ui::Toggle*> buttonPosList;
    platform::ui::Slider* musicSet = nullptr;
    platform::ui::Slider* fxSet = nullptr;
    platform::ui::Slider* pushSet = nullptr;
    platform::ui::Text* versionText = nullptr;
    platform::ui::SpritePtr controlToggleEnableSprite;
    platform::ui::SpritePtr controlToggleDisableSprite;
    platform::ui::Button* federation = nullptr;

    bool isInit = false;
    platform::Vector2 ballNewPos;
    float xMoveValue = 0;

    void Open() override;
    void OnControlChanged(int idx);
    void OnTiltSensitivityChanged(float value);
    void OnJoystickSensitivityChanged(float value);
    void OnInputButtonPositionChanged(int idx);
    void OnMusicToggled(float val);
    void OnFxToggled(float val);
    void OnPushToggled(float val);
    void ShowAgreementPopup();
    void ShowIntro();
    void OnClickCS();
    void OnClickFederation();
    void OnClickChangeAccount();
    void OnFinishFederationPopup() {}

    // "Sensitivity : 0.5"
    static std::string SensitivityText(float sensitivity);

    void Update() override;
    void RemapReferences(const platform::Remapper& m) override;

private:
    void BallStep();
    float ballTime_ = 0;
};

}  // namespace Mewlark
