/*
 * Turns fed key, button, pointer, focus and tilt events into per-frame state that can be queried.
 * Feed calls go through Push, which applies an event at once while a frame is open and otherwise
 * queues it for BeginFrame. BeginFrame clears the one-frame marks, replays the queue and opens the
 * frame; the end-of-frame hook closes it. The public calls install these hooks on first need. The
 * state is one shared object without a lock, so feeding and querying belong on one thread.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "platform/base/config.h"
#include "platform/base/log.h"
#include "platform/core/app.h"
#include "platform/core/engine.h"
#include "platform/core/screen.h"

namespace platform {
namespace {

constexpr int kKeys = static_cast<int>(KeyCode::Count);

// One event in a common shape. The kind decides which fields count: code and down for keys and
// buttons, down alone for focus, value for pointer and tilt.
struct Fed {
    enum Kind { Key, Button, Pointer, Focus, Accel } kind;
    int code = 0;
    bool down = false;
    Vector3 value;
};

// The held arrays last from press to release, while the down and up arrays and delta cover one
// frame only.
struct State {
    std::array<bool, kKeys> held{}, down{}, up{};
    std::array<bool, kMouseButtonCount> mHeld{}, mDown{}, mUp{};
    Vector2 pointer;
    Vector2 delta;
    Vector3 fedAccel;
    bool hasFedAccel = false;
    TiltSource tilt = TiltSource::Keys;
    std::vector<Fed> queue;
    bool frameOpen = false;  // between our frame-start hook and the end of the frame
    bool installed = false;
};

State& S() {
    static State s;
    return s;
}

// An unknown value is logged and falls back to keys, so a typing error in the settings does not
// stop input.
TiltSource TiltFromSettings() {
    std::string v = Config::Get("input.tilt", "keys");
    for (auto& ch : v) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (v == "mouse") return TiltSource::Mouse;
    if (v != "keys") Log::Warning("input.tilt: unknown value \"" + v + "\"; using \"keys\"");
    return TiltSource::Keys;
}

// Uses e.code as an array index without a check; FeedKey and FeedMouseButton drop values out of
// range before they get here. A press and release in one frame leave both down and up set with
// held false, so a short tap is still seen.
void Apply(const Fed& e) {
    State& s = S();
    switch (e.kind) {
        case Fed::Key: {
            size_t k = static_cast<size_t>(e.code);
            if (e.down) {
                if (!s.held[k]) s.down[k] = true;  // auto-repeat is not a new press
                s.held[k] = true;
            } else if (s.held[k]) {
                s.held[k] = false;
                s.up[k] = true;
            }
            break;
        }
        case Fed::Button: {
            size_t b = static_cast<size_t>(e.code);
            if (e.down) {
                if (!s.mHeld[b]) s.mDown[b] = true;
                s.mHeld[b] = true;
            } else if (s.mHeld[b]) {
                s.mHeld[b] = false;
                s.mUp[b] = true;
            }
            break;
        }
        case Fed::Pointer: {
            Vector2 p{e.value.x, e.value.y};
            // Moves add up over the frame: from x 10 to 14 and then to 11 gives 4 - 3 = 1.
            s.delta = s.delta + (p - s.pointer);
            s.pointer = p;
            break;
        }
        case Fed::Focus:
            App::SetFocused(e.down);
            break;
        case Fed::Accel:
            s.fedAccel = e.value;
            s.hasFedAccel = true;
            break;
    }
}

// Events that arrive between frames must wait, because BeginFrame clears the down and up marks and
// would wipe them before any component saw them.
void Push(const Fed& e) {
    Input::Install();
    if (S().frameOpen)
        Apply(e);
    else
        S().queue.push_back(e);
}

void BeginFrame() {
    State& s = S();
    // The one-frame marks must be cleared before the queue is replayed, or the queued presses
    // would be lost.
    s.down.fill(false);
    s.up.fill(false);
    s.mDown.fill(false);
    s.mUp.fill(false);
    s.delta = Vector2{};
    // Apply by index: a focus change may call back into components that feed more.
    for (size_t i = 0; i < s.queue.size(); ++i) {
        // Copied, because an event fed during Apply is pushed to this same queue and may move its
        // storage.
        Fed e = s.queue[i];
        Apply(e);
    }
    s.queue.clear();
    // Opened only after the replay, so events fed by callbacks join the end of the queue and keep
    // their order.
    s.frameOpen = true;
}

// Drops held keys, queued events and fed tilt, and reads the tilt setting again. The installed
// flag is carried over so that Install does not subscribe the hooks twice.
void ResetState() {
    State& s = S();
    bool installed = s.installed;
    s = State{};
    s.installed = installed;
    s.tilt = TiltFromSettings();
}

// None is refused as well, so it can be neither fed nor reported as held.
bool ValidKey(KeyCode k) { return k > KeyCode::None && k < KeyCode::Count; }
bool ValidButton(int b) { return b >= 0 && b < kMouseButtonCount; }

struct Named {
    KeyCode key;
    const char* name;
};
// KeyName uses the key's number as the index here, so the rows must stand in the order of KeyCode.
// The assert below checks only their count, not their order.
constexpr Named kNames[] = {
    {KeyCode::None, "None"},
    {KeyCode::Escape, "Escape"},
    {KeyCode::Space, "Space"},
    {KeyCode::Return, "Return"},
    {KeyCode::Backspace, "Backspace"},
    {KeyCode::Tab, "Tab"},
    {KeyCode::LeftShift, "LeftShift"},
    {KeyCode::RightShift, "RightShift"},
    {KeyCode::LeftControl, "LeftControl"},
    {KeyCode::RightControl, "RightControl"},
    {KeyCode::LeftAlt, "LeftAlt"},
    {KeyCode::RightAlt, "RightAlt"},
    {KeyCode::LeftArrow, "LeftArrow"},
    {KeyCode::RightArrow, "RightArrow"},
    {KeyCode::UpArrow, "UpArrow"},
    {KeyCode::DownArrow, "DownArrow"},
    {KeyCode::A, "A"}, {KeyCode::B, "B"}, {KeyCode::C, "C"}, {KeyCode::D, "D"}, {KeyCode::E, "E"},
    {KeyCode::F, "F"}, {KeyCode::G, "G"}, {KeyCode::H, "H"}, {KeyCode::I, "I"}, {KeyCode::J, "J"},
    {KeyCode::K, "K"}, {KeyCode::L, "L"}, {KeyCode::M, "M"}, {KeyCode::N, "N"}, {KeyCode::O, "O"},
    {KeyCode::P, "P"}, {KeyCode::Q, "Q"}, {KeyCode::R, "R"}, {KeyCode::S, "S"}, {KeyCode::T, "T"},
    {KeyCode::U, "U"}, {KeyCode::V, "V"}, {KeyCode::W, "W"}, {KeyCode::X, "X"}, {KeyCode::Y, "Y"},
    {KeyCode::Z, "Z"},
    {KeyCode::Alpha0, "Alpha0"}, {KeyCode::Alpha1, "Alpha1"}, {KeyCode::Alpha2, "Alpha2"},
    {KeyCode::Alpha3, "Alpha3"}, {KeyCode::Alpha4, "Alpha4"}, {KeyCode::Alpha5, "Alpha5"},
    {KeyCode::Alpha6, "Alpha6"}, {KeyCode::Alpha7, "Alpha7"}, {KeyCode::Alpha8, "Alpha8"},
    {KeyCode::Alpha9, "Alpha9"},
    {KeyCode::F1, "F1"}, {KeyCode::F2, "F2"}, {KeyCode::F3, "F3"}, {KeyCode::F4, "F4"},
    {KeyCode::F5, "F5"}, {KeyCode::F6, "F6"}, {KeyCode::F7, "F7"}, {KeyCode::F8, "F8"},
    {KeyCode::F9, "F9"}, {KeyCode::F10, "F10"}, {KeyCode::F11, "F11"}, {KeyCode::F12, "F12"},
};
static_assert(std::size(kNames) == static_cast<size_t>(KeyCode::Count), "every key has a name");

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// Subscribes once and returns early afterwards, so it is cheap to call from each query. When first
// called in the middle of a frame, frameOpen is still false, and events wait for the next frame
// start.
void Input::Install() {
    State& s = S();
    if (s.installed) return;
    s.installed = true;
    s.tilt = TiltFromSettings();
    Engine& e = Engine::Get();
    e.onFrameStart.Subscribe([] { BeginFrame(); });
    e.onEndOfFrame.Subscribe([] { S().frameOpen = false; });
    e.onReset.Subscribe([] { ResetState(); });
}

bool Input::GetKey(KeyCode key) {
    Install();
    return ValidKey(key) && S().held[static_cast<size_t>(key)];
}
// True for the whole frame of the press, however often it is asked; reading does not clear it.
bool Input::GetKeyDown(KeyCode key) {
    Install();
    return ValidKey(key) && S().down[static_cast<size_t>(key)];
}
bool Input::GetKeyUp(KeyCode key) {
    Install();
    return ValidKey(key) && S().up[static_cast<size_t>(key)];
}
// Despite the name, mouse buttons count too, here and in anyKeyDown.
bool Input::anyKey() {
    Install();
    const State& s = S();
    return std::any_of(s.held.begin(), s.held.end(), [](bool b) { return b; }) ||
           std::any_of(s.mHeld.begin(), s.mHeld.end(), [](bool b) { return b; });
}
bool Input::anyKeyDown() {
    Install();
    const State& s = S();
    return std::any_of(s.down.begin(), s.down.end(), [](bool b) { return b; }) ||
           std::any_of(s.mDown.begin(), s.mDown.end(), [](bool b) { return b; });
}

bool Input::GetMouseButton(int button) {
    Install();
    return ValidButton(button) && S().mHeld[static_cast<size_t>(button)];
}
bool Input::GetMouseButtonDown(int button) {
    Install();
    return ValidButton(button) && S().mDown[static_cast<size_t>(button)];
}
bool Input::GetMouseButtonUp(int button) {
    Install();
    return ValidButton(button) && S().mUp[static_cast<size_t>(button)];
}
Vector2 Input::mousePosition() {
    Install();
    return S().pointer;
}
Vector2 Input::mouseDelta() {
    Install();
    return S().delta;
}

// The left button acts as a single finger. The frame of the release still counts as a touch, so
// that callers can see the Ended phase.
int Input::touchCount() {
    Install();
    const State& s = S();
    return (s.mHeld[0] || s.mUp[0]) ? 1 : 0;
}

Touch Input::GetTouch(int index) {
    Install();
    const State& s = S();
    Touch t;
    // Any index but 0, or no touch at all, gives a default Touch.
    if (index != 0 || touchCount() == 0) return t;
    t.position = s.pointer;
    t.deltaPosition = s.delta;
    // The order decides when several apply: a press and release within one frame reports Ended and
    // not Began, and a press with movement reports Began.
    if (!s.mHeld[0])
        t.phase = TouchPhase::Ended;
    else if (s.mDown[0])
        t.phase = TouchPhase::Began;
    else if (s.delta.x != 0 || s.delta.y != 0)
        t.phase = TouchPhase::Moved;
    else
        t.phase = TouchPhase::Stationary;
    return t;
}

Vector3 Input::acceleration() {
    Install();
    const State& s = S();
    // Once a value has been fed it overrides keys and mouse until the state is reset.
    if (s.hasFedAccel) return s.fedAccel;
    float x = 0;
    if (s.tilt == TiltSource::Keys) {
        bool l = s.held[static_cast<size_t>(KeyCode::LeftArrow)];
        bool r = s.held[static_cast<size_t>(KeyCode::RightArrow)];
        // Both arrows together cancel out, the same as neither.
        x = (l == r) ? 0.f : (l ? -1.f : 1.f);
    } else if (Screen::width > 0) {
        // Maps the pointer from left edge to right edge onto -1 to 1: at 600 of 800 pixels, 0.75 *
        // 2 - 1 = 0.5. The clamp covers a pointer outside the window.
        x = std::clamp(s.pointer.x / static_cast<float>(Screen::width) * 2.f - 1.f, -1.f, 1.f);
    }
    return Vector3{x, -1.f, 0.f};
}

TiltSource Input::tiltSource() {
    Install();
    return S().tilt;
}
// Lasts until the next reset, which goes back to the configured source.
void Input::SetTiltSource(TiltSource s) {
    Install();
    S().tilt = s;
}

void Input::FeedKey(KeyCode key, bool down) {
    if (!ValidKey(key)) return;
    Push(Fed{Fed::Key, static_cast<int>(key), down, {}});
}
void Input::FeedMouseButton(int button, bool down) {
    if (!ValidButton(button)) return;
    Push(Fed{Fed::Button, button, down, {}});
}
// The position travels in the x and y of the event's value, and Apply takes it out again.
void Input::FeedPointer(Vector2 p) { Push(Fed{Fed::Pointer, 0, false, Vector3{p.x, p.y, 0}}); }
void Input::FeedFocus(bool focused) { Push(Fed{Fed::Focus, 0, focused, {}}); }
void Input::FeedAcceleration(Vector3 g) { Push(Fed{Fed::Accel, 0, false, g}); }

// A number outside the table gives "None", so the result is never null.
const char* Input::KeyName(KeyCode key) {
    int i = static_cast<int>(key);
    if (i < 0 || i >= kKeys) return "None";
    return kNames[i].name;
}

// Case does not matter. The aliases come first and work one way: "Enter" gives Return, whose
// KeyName is "Return".
std::optional<KeyCode> Input::ParseKey(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (EqualsNoCase(name, "Back")) return KeyCode::Escape;
    if (EqualsNoCase(name, "Enter")) return KeyCode::Return;
    if (name.size() == 1) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        // Relies on the letters standing in a row in KeyCode: "d" becomes 'D', 3 past 'A', which
        // gives KeyCode::D. Digits work the same way from Alpha0.
        if (c >= 'A' && c <= 'Z') return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (c - 'A'));
        if (c >= '0' && c <= '9')
            return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (c - '0'));
    }
    // Starts at 1, so the text "None" gives nullopt and not a key.
    for (int i = 1; i < kKeys; ++i)
        if (EqualsNoCase(name, kNames[i].name)) return kNames[i].key;
    return std::nullopt;
}

}  // namespace platform
