#pragma once
// Keys, pointer, touches emulated from the mouse, device acceleration and
// application focus. Headless; no SDL.
//
// The window layer feeds raw events through Input::Feed*; a scripted source
// (ScriptedInput, input_script.h) feeds them from a JSON lines file in headless
// runs. Events are applied in Engine::onFrameStart: the per-frame down/up flags
// of the previous frame are cleared first, then the events fed since are
// applied in the order they came. So a key fed between two frames reads
// GetKeyDown() == true for exactly the next frame, GetKey() == true until its
// release is applied, and GetKeyUp() == true for the frame that applies the
// release. Events fed while a frame is running (after the frame-start hook,
// e.g. from an onFrameStart listener added later) are applied at once and seen
// by the rest of that frame.
//
// Screen positions are pixels with the origin at the bottom-left corner (y up),
// like platform/core/screen.h.
//
// Device acceleration is in g, x sideways (positive to the right). On desktop
// it is emulated, per the setting "input.tilt":
//   "keys"  (default) x = -1 while only the left arrow is held, +1 while only
//           the right arrow is held, else 0;
//   "mouse" x = the pointer's horizontal position mapped from [0, Screen::width]
//           to [-1, 1].
// The emulated y is -1 (device held upright), z is 0. A value fed through
// FeedAcceleration (a real sensor, or the script) takes over from the emulation
// until the next engine reset.
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/math.h"

namespace platform {

enum class KeyCode {
    None = 0,
    Escape,  // also the device back key
    Space,
    Return,
    Backspace,
    Tab,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

// Mouse buttons: 0 left, 1 right, 2 middle.
constexpr int kMouseButtonCount = 3;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // screen pixels, origin bottom-left
    Vector2 deltaPosition;  // movement since the previous frame
    TouchPhase phase = TouchPhase::Stationary;
};

enum class TiltSource { Keys, Mouse };

class Input {
public:
    // --- reading (game code) ---
    static bool GetKey(KeyCode key);      // held
    static bool GetKeyDown(KeyCode key);  // pressed this frame
    static bool GetKeyUp(KeyCode key);    // released this frame
    static bool anyKey();                 // any key or mouse button held
    static bool anyKeyDown();             // any key or mouse button pressed this frame

    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 mousePosition();  // screen pixels, origin bottom-left
    static Vector2 mouseDelta();     // pointer movement applied this frame

    // Touches emulated from the left mouse button: one touch while it is held
    // and in the frame it is released (phase Ended), none otherwise.
    static int touchCount();
    static Touch GetTouch(int index);

    static Vector3 acceleration();
    static TiltSource tiltSource();
    static void SetTiltSource(TiltSource s);

    // --- feeding (window layer, scripted source) ---
    static void FeedKey(KeyCode key, bool down);
    static void FeedMouseButton(int button, bool down);
    static void FeedPointer(Vector2 screenPos);
    // Losing focus is "sent to the background": applied through App::SetFocused.
    static void FeedFocus(bool focused);
    static void FeedAcceleration(Vector3 g);

    // --- names ---
    // "Escape", "Space", "Return", "LeftArrow", "A", "Alpha1", "F11"...; also
    // accepted when parsing: "Back" (= Escape), "Enter" (= Return), single
    // letters or digits ("a", "7"), case-insensitive.
    static const char* KeyName(KeyCode key);
    static std::optional<KeyCode> ParseKey(std::string_view name);

    // Subscribes the engine hooks (done on first use of any function above;
    // call it at start-up so the first frame sees early events). Clears all
    // input state on Engine::onReset and rereads "input.tilt".
    static void Install();
};

}  // namespace platform
