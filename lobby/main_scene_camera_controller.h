#pragma once
// The lobby camera: a rig (this object) with the camera as its child, in one
// of four states. Title: high over the cats, looking at titleTarget with a
// slow nod. Main: low in the middle of the line-up, facing the shown cat (each
// cat has its own 36 degree sector). MoveChar: turns to another cat's sector.
// Zoom: the field of view for the equip screen (narrower) or back.
#include <functional>

#include "platform/core/game_object.h"
#include "platform/render/camera.h"

namespace Mewlark {

class MainSceneCameraController : public platform::Component {
public:
    enum class Status { Title = 0, Main = 1, MoveChar = 2, Zoom = 3 };

    static constexpr float normalFOV = 70;
    static constexpr float zoomFOV = 55;
    static constexpr float unzoomFOV = 90;
    static constexpr float kTurnSeconds = 0.67f;

    MainSceneCameraController() = default;
    MainSceneCameraController(const MainSceneCameraController&) = default;

    platform::Transform* cameraObj = nullptr;
    platform::Transform* titleTarget = nullptr;
    Status nowStatus = Status::Title;

    void SetStatus(Status status, float value, std::function<void()> callback = {});
    void SetZoom(bool to);
    // The rig's yaw that faces cat idx.
    static float YawOfChar(int idx) { return static_cast<float>(idx) * 36.f - 180.f; }

    void LateUpdate() override;
    void RemapReferences(const platform::Remapper& m) override;

private:
    platform::Camera* camera() const;
    void TweenFov(float to);
};

}  // namespace Mewlark
