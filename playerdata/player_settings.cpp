/*
 * Keeps the device's settings directly in the local preferences, with no cache, so each getter
 * sees the latest write. The keys do not pass through PlayerData, which is why ClearCache leaves
 * them alone on an account switch. Setters that have an event store first and raise it second.
 */
#include "playerdata/player_settings.h"

#include "platform/core/prefs.h"

namespace Mewlark {
namespace {

// These strings name the saved entries; changing one makes the saved setting read as its default.
constexpr const char* kControlType = "PlayerControlType";
constexpr const char* kTiltSensitivity = "TiltSensitivity";
constexpr const char* kJoystickSensitivity = "JoystickSensitivity";
constexpr const char* kInputButtonPosition = "InputButtonPosition";
constexpr const char* kMusic = "IsMusicOn";
constexpr const char* kFx = "IsFxOn";
constexpr const char* kPush = "IsPushOn";

// A switch never written counts as on; a stored number other than 1 counts as off.
bool GetSwitch(const char* key) { return platform::Prefs::GetInt(key, 1) == 1; }
void SetSwitch(const char* key, bool on) { platform::Prefs::SetInt(key, on ? 1 : 0); }

}  // namespace

PlayerSettings::ControlType PlayerSettings::PlayerControlType() {
    int v = platform::Prefs::GetInt(kControlType, static_cast<int>(ControlType::Tilt));
    switch (v) {
        case static_cast<int>(ControlType::Joystick): return ControlType::Joystick;
        case static_cast<int>(ControlType::Button): return ControlType::Button;
        // A stored number that matches no control type reads as Tilt, so callers never receive an
        // invalid enum value.
        default: return ControlType::Tilt;
    }
}
void PlayerSettings::SetPlayerControlType(ControlType value) {
    platform::Prefs::SetInt(kControlType, static_cast<int>(value));
    OnControlTypeChanged.Invoke();
}

float PlayerSettings::TiltSensitivity() { return platform::Prefs::GetFloat(kTiltSensitivity, 0.5f); }
// Stored without a range check or an event; users of the value must read it again to notice a
// change.
void PlayerSettings::SetTiltSensitivity(float value) { platform::Prefs::SetFloat(kTiltSensitivity, value); }

float PlayerSettings::JoystickSensitivity() { return platform::Prefs::GetFloat(kJoystickSensitivity, 1.0f); }
void PlayerSettings::SetJoystickSensitivity(float value) { platform::Prefs::SetFloat(kJoystickSensitivity, value); }

int PlayerSettings::InputButtonPosition() { return platform::Prefs::GetInt(kInputButtonPosition, 1); }
void PlayerSettings::SetInputButtonPosition(int value) {
    platform::Prefs::SetInt(kInputButtonPosition, value);
    OnInputBtnPosChanged.Invoke();
}

bool PlayerSettings::IsMusicOn() { return GetSwitch(kMusic); }
void PlayerSettings::SetIsMusicOn(bool value) {
    SetSwitch(kMusic, value);
    // Has to follow the write: PlayerDataRunServices answers this event by reading IsMusicOn and
    // would otherwise pass on the old state.
    OnMusicChanged.Invoke();
}

bool PlayerSettings::IsFxOn() { return GetSwitch(kFx); }
void PlayerSettings::SetIsFxOn(bool value) {
    SetSwitch(kFx, value);
    OnFxChanged.Invoke();
}

bool PlayerSettings::IsPushOn() { return GetSwitch(kPush); }
// Only stores the choice and tells listeners; acting on it is left to them.
void PlayerSettings::SetIsPushOn(bool value) {
    SetSwitch(kPush, value);
    OnPushChanged.Invoke();
}

}  // namespace Mewlark
