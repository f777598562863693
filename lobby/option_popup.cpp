/*
 * Shows the stored player settings in the option widgets and writes changes back to PlayerSettings
 * as the handlers run. Open fills the widgets and calls several handlers itself, so that texts,
 * sections and stored values agree; the control, sensitivity and button-position handlers do
 * nothing until Open has set isInit. Update separately drives a small ball that previews the tilt
 * sensitivity, reading the stored value each frame, so a slider change is felt at once.
 */
#include "lobby/option_popup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lobby/agreement_popup.h"
#include "lobby/federation_popup.h"
#include "lobby/popup_manager.h"
#include "online/backend_server_behaviour.h"
#include "platform/core/app.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/ui/layout.h"
#include "playerdata/player_settings.h"
#include "runui/debug_popup.h"

namespace Mewlark {
using platform::ui::Toggle;

namespace {
// Switches every toggle on exactly when its position is `on`.
void SelectToggle(const std::vector<Toggle*>& list, int on) {
    // The chosen toggle goes on before the others go off, so a valid choice never leaves the list
    // with none on. With three toggles and on = 1, toggle 1 goes on first, then 0 and 2 go off. An
    // index outside the list switches all of them off.
    if (on >= 0 && on < static_cast<int>(list.size()) && list[static_cast<size_t>(on)])
        list[static_cast<size_t>(on)]->SetIsOn(true);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]) list[i]->SetIsOn(static_cast<int>(i) == on);
}
}  // namespace

std::string OptionPopup::SensitivityText(float sensitivity) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "Sensitivity : %.1f", static_cast<double>(sensitivity));
    return buf;
}

void OptionPopup::Open() {
    PopupBase::Open();
    // Must come before the handler calls below, which would otherwise return at once.
    isInit = true;

    int type = static_cast<int>(PlayerSettings::PlayerControlType());
    // The stored type's number serves as the list position, so the toggles must stand in the order
    // of the ControlType values.
    SelectToggle(controlTypeList, type);
    OnControlChanged(type);

    for (auto [slider, value, handler] :
         {std::tuple{tiltSensitivitySlider, PlayerSettings::TiltSensitivity(), &OptionPopup::OnTiltSensitivityChanged},
          std::tuple{joystickSensitivitySlider, PlayerSettings::JoystickSensitivity(),
                     &OptionPopup::OnJoystickSensitivityChanged}}) {
        if (!slider) continue;
        // The sliders work in tenths: a stored 1.5 is shown as 15 and the handler turns it back
        // into 1.5. The range is set before the value, and the handler gets the slider's own
        // value, so the text and the stored setting follow what the slider really holds.
        slider->SetRange(kSensitivityMin, kSensitivityMax);
        slider->SetValue(value * 10.f);
        (this->*handler)(slider->value());
    }

    int pos = PlayerSettings::InputButtonPosition();
    SelectToggle(buttonPosList, pos);
    OnInputButtonPositionChanged(pos);

    // Shown as they are, without running the switch handlers.
    if (musicSet) musicSet->SetValueWithoutNotify(PlayerSettings::IsMusicOn() ? 1.f : 0.f);
    if (fxSet) fxSet->SetValueWithoutNotify(PlayerSettings::IsFxOn() ? 1.f : 0.f);
    // OnPushToggled has no check for an unchanged state, so a notification here could send the
    // push setting to the server session each time the popup opens.
    if (pushSet) pushSet->SetValueWithoutNotify(PlayerSettings::IsPushOn() ? 1.f : 0.f);

    // BallStep adds to ballNewPos, so the kept position and the shown one are reset together.
    ballNewPos = {0, 0};
    if (checkBall) checkBall->SetAnchoredPosition(ballNewPos);
    if (versionText) versionText->SetText("Ver " + platform::App::version());
}

// Handles a toggle going on as well as off. Going off only changes its picture; going on also
// resizes the section, shows the matching options and stores the type.
void OptionPopup::OnControlChanged(int idx) {
    if (!isInit || idx < 0 || idx >= static_cast<int>(controlTypeList.size())) return;
    Toggle* t = controlTypeList[static_cast<size_t>(idx)];
    if (!t) return;
    if (auto* img = dynamic_cast<platform::ui::Image*>(t->targetGraphic))
        img->SetSprite(t->isOn() ? controlToggleEnableSprite : controlToggleDisableSprite);
    if (!t->isOn()) return;
    if (controlTypeOptionArea) {
        float h = idx == 0 ? kTiltSectionHeight : kOtherSectionHeight;
        platform::Vector2 s = controlTypeOptionArea->sizeDelta();
        controlTypeOptionArea->SetSizeDelta({s.x, h});
        // The layout element gets the same height as the rectangle, so that a layout pass working
        // from preferred heights agrees with it.
        if (auto* le = controlTypeOptionArea->gameObject()->GetComponent<platform::ui::LayoutElement>())
            le->preferredHeight = h;
    }
    for (size_t i = 0; i < controlTypeMoreOptionList.size(); ++i)
        if (controlTypeMoreOptionList[i]) controlTypeMoreOptionList[i]->SetActive(static_cast<int>(i) == idx);
    // Runs after the height and the visible options have changed, so the list is laid out from the
    // new sizes immediately.
    if (optionListArea) platform::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(optionListArea);
    using CT = PlayerSettings::ControlType;
    PlayerSettings::SetPlayerControlType(idx == 0 ? CT::Tilt : idx == 1 ? CT::Joystick : CT::Button);
}

void OptionPopup::OnTiltSensitivityChanged(float value) {
    if (!isInit) return;
    float s = value * 0.1f;
    if (tiltSensitivityText) tiltSensitivityText->SetText(SensitivityText(s));
    PlayerSettings::SetTiltSensitivity(s);
}

void OptionPopup::OnJoystickSensitivityChanged(float value) {
    if (!isInit) return;
    float s = value * 0.1f;
    if (joystickSensitivityText) joystickSensitivityText->SetText(SensitivityText(s));
    PlayerSettings::SetJoystickSensitivity(s);
}

void OptionPopup::OnInputButtonPositionChanged(int idx) {
    if (!isInit || idx < 0 || idx >= static_cast<int>(buttonPosList.size())) return;
    Toggle* t = buttonPosList[static_cast<size_t>(idx)];
    // The toggle being switched off is ignored, so moving from position 0 to 1 stores 1 whichever
    // of the two events comes first.
    if (t && t->isOn()) PlayerSettings::SetInputButtonPosition(idx);
}

// A switch set to the state it already has changes nothing (the music would
// otherwise start over).
void OptionPopup::OnMusicToggled(float val) {
    bool on = val > 0.5f;
    if (on != PlayerSettings::IsMusicOn()) PlayerSettings::SetIsMusicOn(on);
}

void OptionPopup::OnFxToggled(float val) {
    bool on = val > 0.5f;
    if (on != PlayerSettings::IsFxOn()) PlayerSettings::SetIsFxOn(on);
}

void OptionPopup::OnPushToggled(float val) {
    bool on = val > 0.5f;
    // Stored even when there is no server session to tell.
    PlayerSettings::SetIsPushOn(on);
    if (Quillon::BackendServerBehaviour* s = Quillon::BackendServerBehaviour::Instance()) s->SetPush(on);
}

void OptionPopup::ShowAgreementPopup() {
    if (AgreementPopup* p = PopupManager::GetInstance()->OpenPopup<AgreementPopup>())
        p->SetURL(AgreementPopup::PageURL(AgreementPopup::kTermsPath));
}

void OptionPopup::ShowIntro() {
    if (playIntro) playIntro();
    onPlayIntro.Invoke();
}

void OptionPopup::OnClickCS() {
    if (Quillon::BackendServerBehaviour* s = Quillon::BackendServerBehaviour::Instance()) s->OpenCSWebView();
}

void OptionPopup::OnClickFederation() {
    FederationPopup* p = PopupManager::GetInstance()->OpenPopup<FederationPopup>();
    if (!p) return;
    // The callback can outlive this popup, so it holds a weak reference and does nothing once the
    // popup is gone.
    platform::Weak<OptionPopup> self(this);
    p->onFinish = [self] {
        if (OptionPopup* o = self.get()) o->OnFinishFederationPopup();
    };
    p->SetActiveCloseButton(true);
    p->SetBackkeyEnable(true);
}

void OptionPopup::OnClickChangeAccount() { OnClickFederation(); }

void OptionPopup::Update() {
    // Tilt test: the ball rolls with the device's sideways tilt. Steps run on
    // real time so that it also rolls over a paused game.
    float ax = platform::Input::acceleration().x;
    // The floor keeps a stored sensitivity of 0 from causing a division by zero below.
    float sens = std::max(0.01f, PlayerSettings::TiltSensitivity());
    float sign = ax > 0 ? 1.f : ax < 0 ? -1.f : 0.f;
    // Full speed is reached when the tilt equals the sensitivity value, so a larger value needs
    // more tilt. With 0.6, a tilt of -0.3 gives -0.5, and 0.9 is capped at 1.
    xMoveValue = sign * std::min(std::fabs(ax) / sens, 1.f);
    ballTime_ += platform::Time::unscaledDeltaTime;
    int steps = 0;
    // Fixed steps keep the ball's speed independent of the frame rate; time short of a full step
    // carries over to the next frame.
    while (ballTime_ >= kBallStep && steps < 10) {
        ballTime_ -= kBallStep;
        BallStep();
        ++steps;
    }
    // After a long frame the backlog is dropped instead of being caught up later: with 25 steps
    // due, 10 run and 15 are discarded.
    if (steps == 10) ballTime_ = 0;
}

void OptionPopup::BallStep() {
    // The ball stops at either end of the range, and with no tilt it stays where it is instead of
    // returning to the middle.
    ballNewPos.x = std::clamp(ballNewPos.x + xMoveValue * DebugPopup::GetLRPower(), -kBallRange, kBallRange);
    if (checkBall) checkBall->SetAnchoredPosition(ballNewPos);
}

// A widget pointer added to this class needs its own line here too.
void OptionPopup::RemapReferences(const platform::Remapper& m) {
    PopupBase::RemapReferences(m);
    m.Remap(optionListArea);
    m.Remap(controlTypeOptionArea);
    m.Remap(controlTypeList);
    m.Remap(controlTypeMoreOptionList);
    m.Remap(tiltSensitivityText);
    m.Remap(tiltSensitivitySlider);
    m.Remap(checkBall);
    m.Remap(joystickSensitivityText);
    m.Remap(joystickSensitivitySlider);
    m.Remap(buttonPosList);
    m.Remap(musicSet);
    m.Remap(fxSet);
    m.Remap(pushSet);
    m.Remap(versionText);
    m.Remap(federation);
}

}  // namespace Mewlark
