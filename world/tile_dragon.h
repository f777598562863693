#pragma once
// The dragon of a tile: standing or flying over its tile and turning to the
// cat, dropping a rock on the tile, or (on a decoration heap) taking off and
// flying across the run once the cat comes near.
#include <functional>

#include "platform/base/math.h"
#include "world/invincible_blocker.h"

namespace platform {
class Animator;
class Collider;
}  // namespace platform

namespace Mewlark {

class DragonSkinController;

class TileDragon : public InvincibleBlocker {
public:
    enum class DragonStatus : int { Ground = 0, Air = 1, DestroyGround = 2, MoveTrap = 3, Deco_Flying_Move = 4 };

    // Values of the animator integer "animation".
    static constexpr int kAniStand = 0;
    static constexpr int kAniHover = 1;
    static constexpr int kAniFly = 2;
    static constexpr int kAniFlyAcross = 17;
    static constexpr int kSkinDrawMax = 32;  // skins 0..32 are drawn

    // Template references
    platform::GameObject* rockObj = nullptr;  // carries a TileBigStone
    platform::GameObject* dragonObj = nullptr;
    platform::GameObject* rotObj = nullptr;
    platform::Animator* animator = nullptr;
    DragonSkinController* skin = nullptr;
    platform::Collider* hitCollider = nullptr;

    // State
    DragonStatus dragonStatus = DragonStatus::Ground;
    float speed = 0;
    float upDownPer = 1;
    float randomWeight = 1;
    platform::Vector3 targetVec{};
    platform::Vector3 flyDirVec{};
    platform::Vector3 flyUpDownVec{};
    bool isFly = false;

    void RemapReferences(const platform::Remapper& m) override;

    void Init(DragonStatus status);
    // The rock falls to local y 0 over 0.45 s, then `callback` runs.
    void DoRockMoveDown(std::function<void()> callback);
    void Update() override;

protected:
    void OnInvincibleSet(bool invincible) override;

private:
    void SetAnimation(int value);
    platform::RoutineHandle moveRoutine_ = 0;
};

}  // namespace Mewlark
