#pragma once
// The editor's free camera: W/S forward and back, A/D sideways, Q/E down and
// up (Left Shift five times faster), the right mouse button turns it, the
// middle button pans it, the wheel (fed by the window) moves it along its
// view, and keys 1-4 jump to preset views.
#include "platform/base/math.h"
#include "platform/core/game_object.h"

namespace Mewlark::MapTool {

class MapToolCameraController : public platform::Component {
public:
    platform::Vector3 moveVec;
    platform::Vector3 rotVec;          // Euler angles, degrees
    platform::Vector2 beforeMousePos;
    // Wheel steps fed by the window since the last frame (positive: towards the view).
    static inline float pendingWheel = 0;
    // False while the pointer is over a panel: the wheel and drags belong to it.
    static inline bool pointerOverWorld = true;
    // True while a text field has the keyboard: typing must not fly the camera.
    static inline bool keysBlocked = false;

    void Start() override;
    void Update() override;
    void SetPreset(int key);  // 1..4
    // The opening view, moved along the run so that `row` is in the middle of it.
    void LookAtRow(int row);
};

}  // namespace Mewlark::MapTool
