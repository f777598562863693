/*
 * Sets up a tile's dragon for one status, then drives it each update. Init chooses between rock
 * and body and sets pose, collider and animation; Update then turns a Ground or Air dragon to the
 * cat, or holds a decoration dragon until the cat is near and flies it. The rock's fall is
 * separate: Init with DestroyGround lifts the rock, and DoRockMoveDown brings it down.
 */
#include "world/tile_dragon.h"

#include <cmath>

#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/render/animator.h"
#include "run/game_manager.h"
#include "world/dragon_skin_controller.h"
#include "world/local_move.h"
#include "world/tile_big_stone.h"

namespace Mewlark {
using platform::Quaternion;
using platform::Random;
using platform::Vector3;

void TileDragon::RemapReferences(const platform::Remapper& m) {
    m.Remap(rockObj);
    m.Remap(dragonObj);
    m.Remap(rotObj);
    m.Remap(animator);
    m.Remap(skin);
    m.Remap(hitCollider);
}

void TileDragon::SetAnimation(int value) {
    if (animator && animator->HasParameter("animation")) animator->SetInteger("animation", value);
}

void TileDragon::Init(DragonStatus status) {
    dragonStatus = status;
    if (skin) skin->SetSkin(Random::Range(0, kSkinDrawMax));
    // A fall left over from an earlier use would go on moving the rock after it is lifted again
    // below.
    if (moveRoutine_) {
        StopRoutine(moveRoutine_);
        moveRoutine_ = 0;
    }
    bool rock = status == DragonStatus::DestroyGround;
    if (rockObj) rockObj->SetActive(rock);
    if (dragonObj) dragonObj->SetActive(!rock);

    if (status == DragonStatus::Deco_Flying_Move) {
        if (dragonObj) dragonObj->transform()->SetLocalPosition({0, 1.1f, 0});
        SetAnimation(kAniHover);
        if (rotObj) {
            rotObj->transform()->SetLocalPosition({});
            rotObj->transform()->SetLocalRotation(Quaternion::identity());
        }
        if (hitCollider) hitCollider->SetEnabled(false);
        speed = Random::Range(2.5f, 10.f);
        upDownPer = Random::Range(0.5f, 2.5f);
        randomWeight = Random::Range(-15.f, 15.f);
        // Read after the body's local position is set, so the lift of 1.1 counts. The target
        // differs from the body in x alone: from x = 6 the direction is (-1, 0, 0), then turned by
        // up to 15 degrees about the up axis.
        Vector3 own = dragonObj ? dragonObj->transform()->position() : transform()->position();
        targetVec = {0, own.y, own.z};
        Vector3 dir = targetVec - own;
        flyDirVec = (Quaternion::AngleAxis(randomWeight, Vector3::up()) * dir).normalized();
        isFly = false;
        return;
    }

    // Undoes the turn and the bobbing that Update gave rotObj in an earlier use.
    if (rotObj) {
        rotObj->transform()->SetLocalPosition({});
        rotObj->transform()->SetLocalRotation(Quaternion::identity());
    }
    if (rock && rockObj) {
        rockObj->transform()->SetLocalPosition({0, 50, 0});
        if (auto* stone = rockObj->GetComponent<TileBigStone>()) stone->Init();
    }
    if (dragonObj) {
        if (status == DragonStatus::Air) dragonObj->transform()->SetLocalPosition({0, 3.5f, 0});
        else if (status == DragonStatus::Ground) dragonObj->transform()->SetLocalPosition({0, 1.1f, 0});
    }
    // A flight turns the collider off, so the other statuses must turn it on again.
    if (hitCollider) hitCollider->SetEnabled(true);
    // A pooled dragon may come back from a flight: a standing dragon stands.
    SetAnimation(status == DragonStatus::Air ? kAniFly : kAniStand);
}

void TileDragon::DoRockMoveDown(std::function<void()> callback) {
    // Without a rock the callback runs at once, so the caller's follow-up still happens.
    if (!rockObj) {
        if (callback) callback();
        return;
    }
    if (moveRoutine_) StopRoutine(moveRoutine_);
    moveRoutine_ = StartRoutine(MoveLocalY(rockObj->transform(), 0.f, 0.45f, std::move(callback)));
}

void TileDragon::Update() {
    GameManager* session = GameManager::instance;
    if (!session || !rotObj) return;
    Vector3 cat = session->GetPlayerPos();
    switch (dragonStatus) {
        case DragonStatus::Ground:
        case DragonStatus::Air:
            rotObj->transform()->LookAt(cat);
            break;
        case DragonStatus::DestroyGround:
        case DragonStatus::MoveTrap:
            break;
        case DragonStatus::Deco_Flying_Move: {
            if (!dragonObj) break;
            platform::Transform* body = dragonObj->transform();
            if (!isFly) {
                // With the body at z 120 the wait ends once the cat reaches z 70; isFly then skips
                // this test until the next Init.
                if (body->position().z - cat.z > 50.f) {
                    rotObj->transform()->LookAt(cat);
                    break;
                }
                isFly = true;
                rotObj->transform()->LookAt(targetVec);
                SetAnimation(kAniFlyAcross);
            }
            body->Translate(flyDirVec * speed * platform::Time::deltaTime, true);
            Vector3 p = rotObj->transform()->localPosition();
            // The height is set afresh rather than added up, so it stays within upDownPer of 0;
            // randomWeight shifts the phase.
            p.y = std::sin(static_cast<float>(platform::Time::timeSinceLevelLoad) + randomWeight) * upDownPer;
            rotObj->transform()->SetLocalPosition(p);
            break;
        }
    }
}

void TileDragon::OnInvincibleSet(bool invincible) {
    if (hitCollider) hitCollider->SetIsTrigger(invincible);
}

}  // namespace Mewlark
