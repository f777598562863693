#pragma once
// The cat line-up of the lobby: one model per cat of the price table, each in
// its own 36 degree sector around the middle. On the title the cats sit close
// together; entering the main screen they walk out to their places; browsing
// greets the shown cat; dragging turns it.
//
// Each model root holds an Animator (bool "Idle", triggers "Hi" and "Walk",
// float "RandomIdleMain"), a CharEquipment and a CatWorldPositionSetter.
#include <vector>

#include "platform/core/game_object.h"
#include "platform/physics/physics.h"

namespace Mewlark {

// Keeps a model on the terrain: every frame (and on ForceUpdate) a ray from
// 10 units above its x and z (rounded to 2 decimals) straight down; a hit puts
// it on the ground, tilted to the slope (pitch only). No hit: it stays.
class CatWorldPositionSetter : public platform::Component {
public:
    CatWorldPositionSetter() = default;
    CatWorldPositionSetter(const CatWorldPositionSetter&) = default;

    platform::Vector3 charPos;
    platform::RaycastHit hitInfo;
    int layerMask = platform::Physics::DefaultRaycastLayers;

    void ForceUpdate();
    void Update() override { ForceUpdate(); }
};

class MainSceneCharController : public platform::Component {
public:
    MainSceneCharController() = default;
    MainSceneCharController(const MainSceneCharController&) = default;

    static constexpr float kMainDistance = 3.5f;
    static constexpr float kTurnSeconds = 0.33f;

    std::vector<platform::GameObject*> catList;

    int GetCharCount() const { return static_cast<int>(catList.size()); }
    void Init(bool setTitlePos);
    void MoveCharMainPosition();
    void SelectCharChange(int idx);
    void CharRotate(int targetIdx, float value);
    void ResetCharRotate(int targetIdx);

    void RemapReferences(const platform::Remapper& m) override { m.Remap(catList); }

private:
    platform::GameObject* Cat(int idx) const;
};

}  // namespace Mewlark
