#pragma once
// The run camera: behind and above the cat while following, swung over it at
// game over. FogFollow keeps the fog level with the cat along the run.
#include "platform/base/math.h"
#include "platform/core/game_object.h"
#include "platform/physics/rigidbody_interpolation.h"

namespace Mewlark {

class MainGameCameraController : public platform::Component {
public:
    platform::Transform* cameraObj = nullptr;
    platform::Transform* player = nullptr;
    // When set, the camera follows where the cat is drawn (between physics
    // steps) rather than where physics left it, so the view never stands still.
    platform::RigidbodyInterpolation* playerView = nullptr;
    float minYDistance = 4;
    float minZDistance = 5;
    float deathZDistance = 3;
    platform::Vector3 cameraPos{};
    bool isMoveUpdate = false;

    void RemapReferences(const platform::Remapper& m) override {
        m.Remap(cameraObj);
        m.Remap(player);
        m.Remap(playerView);
    }
    void Init();
    void PlayGameOverMove(float aniTime);
    void LateUpdate() override;
};

class FogFollow : public platform::Component {
public:
    platform::Transform* target = nullptr;
    platform::Vector3 nextPosition{};
    void RemapReferences(const platform::Remapper& m) override { m.Remap(target); }
    void Start() override;
    void Update() override;
};

}  // namespace Mewlark
