#pragma once
// The device-local options: how the cat is steered, the steering
// sensitivities, where the jump button sits, and the music, sound-effect and
// push switches. They live only in the local preferences (platform::Prefs),
// never on the server, and nothing is cached: every getter reads the store,
// so a wipe of the preferences (account switch) returns every option to its
// default at once.
//
//   key                  stored as          default
//   PlayerControlType    integer            Tilt (0)
//   TiltSensitivity      float              0.5
//   JoystickSensitivity  float              1.0
//   InputButtonPosition  integer            1
//   IsMusicOn            integer 1/0        on
//   IsFxOn               integer 1/0        on
//   IsPushOn             integer 1/0        on
//
// A switch is on exactly when its stored integer is 1. A stored control type
// outside the three kinds reads as Tilt, the default.
#include <cstdint>

#include "platform/core/event.h"

namespace Mewlark {

class PlayerSettings {
public:
    enum class ControlType : std::int32_t { Tilt = 0, Joystick = 1, Button = 2 };

    // Raised by the setters after the new value is stored (the sensitivity
    // setters raise nothing).
    static inline platform::Event<> OnControlTypeChanged;
    static inline platform::Event<> OnMusicChanged;
    static inline platform::Event<> OnFxChanged;
    static inline platform::Event<> OnPushChanged;
    static inline platform::Event<> OnInputBtnPosChanged;

    static ControlType PlayerControlType();
    static void SetPlayerControlType(ControlType value);
    static float TiltSensitivity();
    static void SetTiltSensitivity(float value);
    static float JoystickSensitivity();
    static void SetJoystickSensitivity(float value);
    // Index of the jump button among the controls of the button steering row.
    static int InputButtonPosition();
    static void SetInputButtonPosition(int value);
    static bool IsMusicOn();
    static void SetIsMusicOn(bool value);
    static bool IsFxOn();
    static void SetIsFxOn(bool value);
    static bool IsPushOn();
    static void SetIsPushOn(bool value);
};

}  // namespace Mewlark
