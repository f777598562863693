/*
 * Turns held keys, mouse drags and wheel steps into camera movement once per frame. rotVec is the
 * running orientation that right drags add to, so whatever sets the angles directly must copy them
 * back into it. beforeMousePos carries the pointer from one frame to the next and is updated after
 * both drags have used it.
 */
#include "maptool/map_tool_camera_controller.h"

#include "platform/core/time.h"
#include "platform/input/input.h"

namespace Mewlark::MapTool {
using platform::Input;
using platform::KeyCode;
using platform::Vector2;
using platform::Vector3;

namespace {
bool CtrlHeld() { return Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl); }
}  // namespace

void MapToolCameraController::Start() {
    rotVec = transform()->localEulerAngles();
    beforeMousePos = Input::mousePosition();
}

void MapToolCameraController::SetPreset(int key) {
    struct Preset {
        Vector3 pos;
        float rx, ry;
    };
    // Each row is a position, then pitch and yaw in degrees; key 4 looks straight down from a
    // height of 80.
    static const Preset presets[] = {
        {{0, 10, -10}, 20, 0}, {{25, 3, 40}, 0, -90}, {{-25, 3, 40}, 0, 90}, {{0, 80, 40}, 90, 0}};
    if (key < 1 || key > 4) return;
    const Preset& p = presets[key - 1];
    transform()->SetLocalPosition(p.pos);
    transform()->SetLocalEulerAngles({p.rx, p.ry, 0});
    // Without this, the next right drag would snap back to the angles held before the jump.
    rotVec = transform()->localEulerAngles();
}

// Rows are 2 units apart: row 10 lies at z = 20, so the camera goes to z = 1.3.
void MapToolCameraController::LookAtRow(int row) {
    // Pitched 58 degrees down from 30 up, the view's centre lies about 18.7 ahead.
    transform()->SetLocalPosition({0, 30, 2.f * static_cast<float>(row) - 18.7f});
    transform()->SetLocalEulerAngles({58, 0, 0});
    rotVec = transform()->localEulerAngles();
}

void MapToolCameraController::Update() {
    // Ctrl+key belongs to the editor's shortcuts (Ctrl+S, Ctrl+Z...), not to flying.
    moveVec = {};
    const bool keys = !CtrlHeld() && !keysBlocked;
    if (keys) {
        if (Input::GetKey(KeyCode::W)) moveVec.z += 1;
        if (Input::GetKey(KeyCode::S)) moveVec.z -= 1;
        if (Input::GetKey(KeyCode::D)) moveVec.x += 1;
        if (Input::GetKey(KeyCode::A)) moveVec.x -= 1;
        if (Input::GetKey(KeyCode::E)) moveVec.y += 1;
        if (Input::GetKey(KeyCode::Q)) moveVec.y -= 1;
        if (Input::GetKey(KeyCode::LeftShift)) moveVec = moveVec * 5.f;
    }
    // Unscaled time keeps the camera flying when game time is slowed or stopped.
    float dt = platform::Time::unscaledDeltaTime;
    transform()->Translate(moveVec * dt * 10.f);

    Vector2 mouse = Input::mousePosition();
    if (Input::GetMouseButton(1) && !Input::GetMouseButtonDown(1)) {
        Vector2 d = beforeMousePos - mouse;
        float len = d.magnitude();
        // Normalising turns the view one degree per frame however fast the pointer moves; a still
        // pointer is skipped, as it would divide by zero. A move of (3, 4) pixels changes pitch by
        // -0.8 and yaw by +0.6.
        if (len > 0) {
            d = Vector2{d.x / len, d.y / len};
            rotVec.x += d.y;
            rotVec.y -= d.x;
            transform()->SetLocalEulerAngles(rotVec);
        }
    }
    // Middle drag pans: the world follows the pointer, a tenth of a unit per pixel.
    if (Input::GetMouseButton(2) && !Input::GetMouseButtonDown(2)) {
        Vector2 d = mouse - beforeMousePos;
        transform()->Translate(Vector3{-d.x, -d.y, 0} * 0.1f);
    }
    if (pendingWheel != 0 && pointerOverWorld) transform()->Translate(Vector3{0, 0, pendingWheel * 3.f});
    // Cleared even when unused, or steps made over a panel would pile up and move the camera
    // later.
    pendingWheel = 0;
    beforeMousePos = mouse;

    if (keys) {
        const KeyCode presets[] = {KeyCode::Alpha1, KeyCode::Alpha2, KeyCode::Alpha3, KeyCode::Alpha4};
        for (int i = 0; i < 4; ++i)
            if (Input::GetKeyDown(presets[i])) SetPreset(i + 1);
    }
}

}  // namespace Mewlark::MapTool
