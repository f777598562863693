/*
 * Moves the lobby camera by tweening the rig's transform and the child camera's field of view.
 * Each SetStatus call first stops the tweens of both, then starts those of the new state, so
 * states can interrupt each other. The meaning of its value argument depends on the state.
 */
#include "lobby/main_scene_camera_controller.h"

#include "platform/tween/tween.h"

namespace Mewlark {
using platform::Tween;

void MainSceneCameraController::RemapReferences(const platform::Remapper& m) {
    m.Remap(cameraObj);
    m.Remap(titleTarget);
}

platform::Camera* MainSceneCameraController::camera() const {
    return cameraObj ? cameraObj->gameObject()->GetComponent<platform::Camera>() : nullptr;
}

void MainSceneCameraController::TweenFov(float to) {
    platform::Camera* cam = camera();
    if (!cam) return;
    platform::Weak<platform::Camera> w(cam);
    // The camera is the tween's key, which is how SetStatus and SetZoom find and stop it. The weak
    // handle covers a camera destroyed during the tween.
    Tween::To([w] { return w ? w->fieldOfView : 0.f; }, [w](float v) { if (w) w->fieldOfView = v; }, to, kTurnSeconds)
        .SetTargetKey(cam);
}

void MainSceneCameraController::SetStatus(Status status, float value, std::function<void()> callback) {
    nowStatus = status;
    platform::Transform* rig = transform();
    Tween::Kill(rig);
    if (platform::Camera* cam = camera()) Tween::Kill(static_cast<const void*>(cam));
    switch (status) {
        case Status::Title:
            rig->SetLocalPosition({0, 10, 10});
            rig->SetLocalEulerAngles({37.5f, -180, 0});
            Tween::LocalRotate(rig, {40, -180, 0}, 5).SetEase(platform::Ease::InOutSine).SetLoops(-1, platform::LoopType::Yoyo);
            break;
        case Status::Main:
            Tween::LocalMove(rig, {0, 2, 0}, 1);
            // Here value is the negated sector angle: for cat 2 the lobby passes -72, giving -180
            // + 72 = -108, the same yaw as YawOfChar(2).
            Tween::LocalRotate(rig, {23.5f, -180 - value, 0}, kTurnSeconds);
            break;
        case Status::MoveChar: {
            // Here value is the cat index itself: 2 gives 72 - 180 = -108.
            auto t = Tween::LocalRotateY(rig, value * 36 - 180, kTurnSeconds);
            if (callback) t.OnComplete(std::move(callback));
            break;
        }
        case Status::Zoom:
            TweenFov(value < 0 ? normalFOV : zoomFOV);
            break;
    }
}

void MainSceneCameraController::SetZoom(bool to) {
    if (platform::Camera* cam = camera()) Tween::Kill(static_cast<const void*>(cam));
    TweenFov(to ? 50.f : 60.f);
}

void MainSceneCameraController::LateUpdate() {
    if (nowStatus == Status::Title && titleTarget) transform()->LookAt(titleTarget->position());
}

}  // namespace Mewlark
