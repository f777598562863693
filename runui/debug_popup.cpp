/*
 * Links four movement sliders to stored preferences: Start gives each slider its key, label, range
 * and base value, and the static getters read the same keys without needing a panel.
 */
#include "runui/debug_popup.h"

#include "platform/core/prefs.h"

namespace Mewlark {
using platform::Prefs;

// The 7.5 applies while the key holds no value; it is separate from the slider's base of 5 in
// Start.
float DebugPopup::GetLRPower() { return Prefs::GetFloat(lrValStr, 7.5f); }
float DebugPopup::GetSpeed() { return Prefs::GetFloat(speedValStr, 12.f); }
float DebugPopup::GetJump() { return Prefs::GetFloat(jumpValStr, 10.f); }
float DebugPopup::GetGravity() { return Prefs::GetFloat(gravityValStr, 25.f); }

void DebugPopup::Start() {
    if (leftRightMovePower) leftRightMovePower->Init(lrValStr, "좌우이동속도", 2.5f, 100.f, 5.f);
    if (speed) speed->Init(speedValStr, "전진속도", 5.f, 500.f, 10.f);
    if (jumo) jumo->Init(jumpValStr, "점프파워", 1.f, 100.f, 10.f);
    if (gravity) gravity->Init(gravityValStr, "중력", 1.f, 500.f, 25.f);
}

void DebugPopup::OnToggleDebugLog() {
    if (debugText) debugText->gameObject()->SetActive(!debugText->gameObject()->activeSelf());
}

void DebugPopup::RemapReferences(const platform::Remapper& m) {
    m.Remap(debugText);
    m.Remap(leftRightMovePower);
    m.Remap(speed);
    m.Remap(jumo);
    m.Remap(gravity);
}

}  // namespace Mewlark
