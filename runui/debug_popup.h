#pragma once
// DebugPopup: the run HUD's tuning panel for testing: four float sliders
// over the cat's movement values (kept in the local preferences) and a
// debug text that can be shown or hidden. Of the getters only GetLRPower is
// read by the game (the option popup's tilt test ball).
//
//   slider              key                   label          range       base  getter default
//   leftRightMovePower  "leftRightMovePower"  좌우이동속도   2.5 .. 100  5     7.5
//   speed               "speed"               전진속도       5 .. 500    10    12
//   jumo                "jumo"                점프파워       1 .. 100    10    10
//   gravity             "gravity"             중력           1 .. 500    25    25
#include "platform/core/game_object.h"
#include "platform/ui/text.h"
#include "runui/value_slider.h"

namespace Mewlark {

class DebugPopup : public platform::Component {
public:
    DebugPopup() = default;
    DebugPopup(const DebugPopup&) = default;

    static constexpr const char* lrValStr = "leftRightMovePower";
    static constexpr const char* speedValStr = "speed";
    static constexpr const char* jumpValStr = "jumo";
    static constexpr const char* gravityValStr = "gravity";

    platform::ui::Text* debugText = nullptr;
    ValueSlider* leftRightMovePower = nullptr;
    ValueSlider* speed = nullptr;
    ValueSlider* jumo = nullptr;
    ValueSlider* gravity = nullptr;

    static float GetLRPower();
    static float GetSpeed();
    static float GetJump();
    static float GetGravity();

    void OnToggleDebugLog();

    void Start() override;
    void RemapReferences(const platform::Remapper& m) override;
};

}  // namespace Mewlark
