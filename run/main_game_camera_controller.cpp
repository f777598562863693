#include "run/main_game_camera_controller.h"

#include <algorithm>

#include "platform/tween/tween.h"

namespace Mewlark {
using platform::Quaternion;
using platform::Tween;
using platform::Vector3;

void MainGameCameraController::Init() {
    isMoveUpdate = true;
    if (!cameraObj) return;
    Tween::Kill(cameraObj);
    cameraObj->SetLocalRotation(Quaternion::Euler(20, 0, 0));
}

void MainGameCameraController::LateUpdate() {
    if (!isMoveUpdate || !cameraObj || !player) return;
    Vector3 p = playerView ? playerView->RenderedPosition() : player->position();
    cameraPos = {p.x, std::max(p.y + minYDistance, minYDistance), p.z - minZDistance};
    cameraObj->SetPosition(cameraPos);
}

void MainGameCameraController::PlayGameOverMove(float aniTime) {
    isMoveUpdate = false;
    if (!cameraObj || !player) return;
    Tween::Kill(cameraObj);
    Tween::MoveZ(cameraObj, player->position().z - deathZDistance, aniTime);
    Tween::LocalRotateQuaternion(cameraObj, Quaternion::Euler(60, 0, 0), aniTime);
}

void FogFollow::Start() { nextPosition = transform()->position(); }

void FogFollow::Update() {
    if (!target) return;
    nextPosition.z = target->position().z;
    transform()->SetPosition(nextPosition);
}

}  // namespace Mewlark
