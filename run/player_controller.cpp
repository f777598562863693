/*
 * Drives the cat through a run. Update turns held keys, joystick or tilt into one steering value,
 * and FixedUpdate uses it at each physics step to test for a fall or a stuck cat, refresh the
 * ground state, start a pending jump and write the body's velocity. Contacts go through HitObj,
 * which reports pickups and fatal hits to GameManager. GameStartInit puts the cat in a waiting
 * state, StartGame sets it running and SetGameOver stops it; steering, physics steps and contacts
 * are ignored unless isAlive is set. Timed effects run as routines whose handles are zero when
 * idle, and PlayerMagnet separately draws fish in.
 */
#include "run/player_controller.h"

#include <cmath>

#include "platform/base/log.h"
#include "platform/input/input.h"
#include "platform/core/time.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/constant_force.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/animator.h"
#include "run/game_manager.h"
#include "run/run_services.h"
#include "run/sound_manager.h"
#include "world/box_obj.h"
#include "world/fish_obj.h"
#include "world/tile_obj_in_game.h"

namespace Mewlark {
using platform::Time;
using platform::Vector3;

namespace {
// A missing layer gives a negative index, which cannot be shifted, so the mask becomes 0 and
// selects no layer.
int GroundMask() {
    int l = platform::LayerMask::NameToLayer("PlayerGroundCheck");
    return l >= 0 ? (1 << l) : 0;
}
float Sign(float v) { return v > 0 ? 1.f : (v < 0 ? -1.f : 0.f); }
void PlaySfx(SoundList::SoundType t) {
    if (SoundManager* sm = SoundManager::GetInstance()) sm->PlaySound(t);
}
}  // namespace

void PlayerController::RemapReferences(const platform::Remapper& m) {
    m.Remap(charAnimator);
    m.Remap(charRigidbody);
    m.Remap(gravity);
    m.Remap(groundCheckArea);
    m.Remap(bodyObj);
    m.Remap(invincibleEffectObj);
    m.Remap(magnetEffectObj);
}

// Adds 0.002 of speed per unit run to the base of 12 and stops at 16: a distance of 500 gives 13,
// and from 2000 on the speed stays at 16.
float PlayerController::ForwardSpeed(float moveDistance) {
    return std::clamp(speed + moveDistance * 0.01f * 0.2f, 0.f, 16.f);
}

void PlayerController::Init() {
    int idx = RunServices::Get().NowSelectedCharIdx();
    if (applyCharLook) applyCharLook(idx);
}

// The callers here pass 0 while waiting, 1 when the run starts and 2 at game over. The animator
// and the face hook get the same index, so body and face stay in step.
void PlayerController::SetCharAniState(int idx) {
    if (charAnimator) charAnimator->SetInteger("CharState", idx);
    if (applyFace) applyFace(idx);
}

void PlayerController::GameStartInit(Vector3 pos) {
    // Read before the routines are stopped: a stopped InvincibleTimer never reaches its own
    // closing broadcast, so listeners would go on believing the cat is invincible. The false
    // broadcast below stands in for it.
    bool wasInvincible = invincibleRoutine_ && IsRoutineRunning(invincibleRoutine_);
    StopRoutine(invincibleRoutine_);
    StopRoutine(magnetRoutine_);
    StopRoutine(slowRoutine_);
    invincibleRoutine_ = magnetRoutine_ = slowRoutine_ = 0;
    if (wasInvincible && GameManager_InGame::instance) GameManager_InGame::instance->BroadcastPlayerInvincibleSet(false);
    isAlive = false;
    started = false;
    gameOverCause.clear();
    transform()->SetPosition(pos);
    if (charRigidbody) {
        charRigidbody->SetVelocity({});
        // Also drops the vertical lock that SetGround may have left from the previous run.
        charRigidbody->SetConstraints(platform::RigidbodyConstraints::FreezeRotation);
    }
    // The pull stays off until StartGame, so this force does not drag the cat down while it waits.
    if (gravity) gravity->SetEnabled(false);
    joystickValue = 0;
    leftCheck = rightCheck = jumpCheck = isJumping = false;
    isGround = false;
    xMoveValue = 0;
    stuckCheck = false;
    lastTime = lastPos = 0;
    SetCharAniState(0);
    // Start of the stretch that the stuck test in FixedUpdate leaves alone: with a start at z 0,
    // the test begins beyond z 10.
    lastPosition = pos.z;
    PlayerPosition = pos;
    isInvincible = false;
    isMagnet = false;
    if (bodyObj) bodyObj->transform()->SetLocalScale({0.8f, 0.8f, 0.8f});
    if (invincibleEffectObj) invincibleEffectObj->SetActive(false);
    if (magnetEffectObj) magnetEffectObj->SetActive(false);
}

void PlayerController::StartGame() {
    isAlive = true;
    started = true;
    if (gravity) gravity->SetEnabled(true);
    SetCharAniState(1);
}

void PlayerController::OnPressCheckLeft(bool held) { leftCheck = held; }
void PlayerController::OnPressCheckRight(bool held) { rightCheck = held; }
// A press is only noted here; FixedUpdate performs the jump, so a press between two physics steps
// is not lost. Presses during a jump are dropped, but one made while falling off an edge without a
// jump stays pending until the cat may jump again.
void PlayerController::OnJumpTrigger() {
    if (jumpCheck || isJumping) return;
    jumpCheck = true;
}

void PlayerController::Update() {
    if (!isAlive || !started) return;
    PlayerPosition = transform()->position();
    // The pull is lighter during a jump, which lengthens the arc, and much stronger otherwise, so
    // the cat is pressed to the ground and drops fast from an edge.
    if (gravity) gravity->force = Vector3::down() * (isJumping ? 27.5f : 75.f);
    RunServices& rs = RunServices::Get();
    switch (rs.ControlType()) {
        case RunControlType::Button:
            // Holding both sides cancels out to 0.
            xMoveValue = (leftCheck && !rightCheck) ? -1.f : ((rightCheck && !leftCheck) ? 1.f : 0.f);
            break;
        case RunControlType::Joystick: {
            float v = std::clamp(joystickValue, -1.f, 1.f);
            float sens = std::max(0.01f, rs.JoystickSensitivity());
            // The power curve works on the absolute value, since a negative base with a fractional
            // exponent has no real result, and Sign puts the direction back. With sensitivity 2 a
            // value of 0.25 becomes 0.5; with 0.5 a value of 0.5 becomes 0.25. The floor of 0.01
            // above prevents a division by zero.
            xMoveValue = Sign(v) * std::pow(std::fabs(v), 1.f / sens);
            // The steering keys (the left and right operations) work here too,
            // as in the other modes: one held alone steers fully.
            if (leftCheck != rightCheck) xMoveValue = leftCheck ? -1.f : 1.f;
            break;
        }
        case RunControlType::Tilt: {
            float a = platform::Input::acceleration().x;
            float sens = std::max(0.01f, rs.TiltSensitivity());
            // Steering grows in a straight line and is full once the tilt equals the setting: with
            // 0.3, a reading of 0.15 gives 0.5 and anything from 0.3 up gives 1. A larger setting
            // therefore asks for a larger tilt.
            xMoveValue = Sign(a) * std::clamp(std::fabs(a) / sens, 0.f, 1.f);
            break;
        }
    }
}

void PlayerController::FixedUpdate() {
    if (!isAlive || !started) return;
    GameManager* gm = GameManager::instance;
    Vector3 pos = transform()->position();
    if (pos.y < -1.f) {
        // The cause is set before GameOver is called, so code reached from that call already sees
        // it. The return keeps the rest of this step from writing a new velocity.
        gameOverCause = "Fall";
        if (gm) gm->GameOver();
        return;
    }
    // Stuck: only once the cat has run more than 10 units since its start.
    if (pos.z > lastPosition + 10.f) {
        // Real time, so a changed time scale does not stretch the half-second limit.
        float now = static_cast<float>(Time::realtimeSinceStartup);
        if (!stuckCheck) {
            // lastPos holds the position from an earlier step. At speed 12 and a step of 0.02 s
            // the cat advances 0.24, well over the 0.1 threshold; only a blocked cat falls below
            // it.
            if (std::fabs(lastPos - pos.z) < 0.1f) {
                stuckCheck = true;
                lastTime = now;
            } else {
                lastPos = pos.z;
            }
        } else {
            if (std::fabs(lastPos - pos.z) > 0.1f) stuckCheck = false;
            if (now > lastTime + 0.5f) {
                stuckCheck = false;
                gameOverCause = "Stuck";
                if (gm) gm->GameOver();
                return;
            }
        }
    } else {
        stuckCheck = false;
        lastTime = 0;
        lastPos = 0;
    }
    // Must come before the velocity is worked out, because it updates isGround and isJumping,
    // which decide both the vertical speed and whether a jump is allowed.
    CheckGround();
    float forward = ForwardSpeed(gm ? gm->playerScore.MoveDistance() : 0.f);
    Vector3 v = charRigidbody ? charRigidbody->velocity() : Vector3{};
    // Standing, the vertical position is locked: the body has no vertical
    // speed, whatever the force pressing it down has added to the reading.
    float vy = (isGround && !isJumping) ? 0.f : v.y;
    float now = static_cast<float>(Time::time);
    // A jump is still accepted for 0.25 s after the ground is lost, so a press slightly past an
    // edge counts.
    if (!isJumping && (isGround || now < lastGroundTouchTime + 0.25f) && jumpCheck) {
        jumpCheck = false;
        isJumping = true;
        jumpTime = static_cast<float>(Time::timeSinceLevelLoad);
        // On the ground the vertical position is frozen; without lifting that lock the upward
        // speed would have no effect.
        if (charRigidbody) charRigidbody->SetConstraints(platform::RigidbodyConstraints::FreezeRotation);
        if (charAnimator) charAnimator->SetTrigger("Jump");
        PlaySfx(SoundList::SoundType::Jumping);
        // Added to the current vertical speed, not set: from the ground the result is 12, while a
        // cat already falling at 3 in the grace period leaves at 9.
        vy += jumpPower;
    }
    // Sideways and forward speed are overwritten at each step, so pushes from contacts do not
    // build up in them; only the vertical part carries over while the cat is in the air.
    if (charRigidbody) charRigidbody->SetVelocity({xMoveValue * sideSpeed, vy, forward});
    if (charAnimator) charAnimator->SetFloat("MoveX", xMoveValue * sideSpeed);
}

void PlayerController::CheckGround() {
    if (!groundCheckArea) return;
    float vy = charRigidbody ? charRigidbody->velocity().y : 0.f;
    if (isJumping && vy > 1.f && static_cast<float>(Time::timeSinceLevelLoad) < jumpTime + 0.01f) return;
    Vector3 c = groundCheckArea->WorldCenter();
    Vector3 half = groundCheckArea->WorldHalfExtents();
    if (platform::Physics::CheckBox(c, half, platform::Quaternion::identity(), GroundMask(),
                                    platform::QueryTriggerInteraction::Ignore)) {
        SetGround();
        return;
    }
    // Stamped only on the step where contact is lost, which starts the jump's grace period.
    // Stamping on later airborne steps would keep that period open forever.
    if (isGround) lastGroundTouchTime = static_cast<float>(Time::time);
    isGround = false;
    if (gravity) gravity->SetEnabled(true);
    if (charRigidbody) charRigidbody->SetConstraints(platform::RigidbodyConstraints::FreezeRotation);
}

// Called at each step that finds ground, not just on landing. The sound and the vertical lock are
// therefore tied to the change of isGround, and the effect below to a 0.2 s interval in real time.
void PlayerController::SetGround() {
    if (!isGround) {
        PlaySfx(SoundList::SoundType::Hit_Ground);
        isGround = true;
        if (charRigidbody)
            charRigidbody->SetConstraints(platform::RigidbodyConstraints::FreezeRotation |
                                          platform::RigidbodyConstraints::FreezePositionY);
    }
    float real = static_cast<float>(Time::realtimeSinceStartup);
    if (real >= lastCheckTime + 0.2f) {
        lastCheckTime = real;
        if (GameManager* gm = GameManager::instance)
            gm->PlayEffectAt(EffectType::Hit_Ground, groundCheckArea->WorldCenter() + Vector3::forward() * 0.5f);
    }
    Vector3 c = groundCheckArea->WorldCenter();
    Vector3 half = groundCheckArea->WorldHalfExtents();
    platform::RaycastHit hit;
    // The sweep starts one unit higher so that it meets the surface from above and yields its
    // height.
    if (platform::Physics::BoxCast(c + Vector3::up(), half, Vector3::down(), hit, platform::Quaternion::identity(),
                                   100.f, GroundMask(), platform::QueryTriggerInteraction::Ignore)) {
        Vector3 p = transform()->position();
        // Only small differences are corrected: with the surface at 0 and the cat at 0.2 it is set
        // to 0.035, while a surface 0.5 or more away leaves it where it is. This is needed because
        // the vertical lock would otherwise hold the cat at whatever height it touched down.
        if (std::fabs(hit.point.y - p.y) < 0.5f) {
            p.y = hit.point.y + 0.035f;
            transform()->SetPosition(p);
        }
    }
    // Tested before isJumping is cleared, so the trigger is raised only when a jump ends while its
    // animation is still playing.
    if (isJumping && charAnimator && charAnimator->GetCurrentAnimatorStateInfo(1).IsName("Jump")) charAnimator->SetTrigger("CancelJump");
    isJumping = false;
}

void PlayerController::OnCollisionEnter(const platform::Collision& c) {
    if (!isAlive || !c.gameObject) return;
    // The effect is placed at the point of the other collider nearest to the cat, raised by 0.8.
    // PlayerPosition is the value taken in the last Update.
    platform::Vector3 hitPos = c.collider ? c.collider->ClosestPoint(PlayerPosition) + Vector3::up() * 0.8f
                                          : PlayerPosition;
    if (c.gameObject->CompareTag("TileWall")) HitObj(HitType::TileWall, c.gameObject, hitPos);
    else if (c.gameObject->CompareTag("Blocker")) HitObj(HitType::Blocker, c.gameObject, hitPos);
}

// Fish and boxes are collected only through triggers, whereas blockers are handled here and in
// OnCollisionEnter, so either kind of collider works for them.
void PlayerController::OnTriggerEnter(platform::Collider* other) {
    if (!isAlive || !other) return;
    platform::GameObject* g = other->gameObject();
    if (g->CompareTag("Fish")) {
        HitObj(HitType::Fish, g, g->transform()->position() + Vector3::forward());
    } else if (g->CompareTag("Box")) {
        HitObj(HitType::Box, g, g->transform()->position() + Vector3::forward());
    } else if (g->CompareTag("Blocker")) {
        HitObj(HitType::Blocker, g, other->ClosestPoint(PlayerPosition) + Vector3::up() * 0.8f);
    }
}

void PlayerController::HitObj(HitType type, platform::GameObject* hitObj, Vector3 hitPos) {
    GameManager* gm = GameManager::instance;
    // Without a manager the contact has no effect at all, not even a sound.
    if (!gm) return;
    switch (type) {
        case HitType::Blocker:
            if (isInvincible) {
                gm->PlayEffectAt(EffectType::Destroy_Blocker, hitObj->transform()->position() + Vector3::forward() * 0.5f);
                // The tile is asked to remove its blocker; if no tile is found among the parents,
                // only the effect and sound play.
                if (auto* tile = hitObj->GetComponentInParent<TileObj_InGame>()) tile->DestroyBlocker();
                PlaySfx(SoundList::SoundType::Destroy_Blocker);
            } else {
                gm->PlayEffectAt(EffectType::Hit_Blocker, hitPos);
                PlaySfx(SoundList::SoundType::Hit_Blocker);
                gameOverCause = "Blocker";
                gm->GameOver();
            }
            break;
        // Invincibility is not consulted here, so a wall ends the run even when blockers can be
        // smashed.
        case HitType::TileWall:
            gm->PlayEffectAt(EffectType::Hit_Blocker, hitPos);
            PlaySfx(SoundList::SoundType::Hit_Blocker);
            gameOverCause = "TileWall";
            gm->GameOver();
            break;
        case HitType::Fish:
            // The collider may sit below the object that carries the component, hence the search
            // through the parents. If none is found, nothing is played or counted.
            if (auto* fish = hitObj->GetComponentInParent<FishObj>()) {
                gm->PlayEffectAt(EffectType::Get_Fish, hitPos);
                PlaySfx(SoundList::SoundType::Get_Fish);
                gm->GetFish(fish);
            }
            break;
        case HitType::Box:
            if (auto* box = hitObj->GetComponentInParent<BoxObj>()) {
                gm->PlayEffectAt(EffectType::Get_Box, hitPos);
                PlaySfx(SoundList::SoundType::Get_Box);
                gm->GetBox(box);
            }
            break;
    }
}

void PlayerController::SetGameOver(float aniTime) {
    isAlive = false;
    if (charRigidbody) charRigidbody->SetVelocity({});
    if (gravity) gravity->SetEnabled(false);
    // Clearing these flags also ends the running timers: their loops see it on the next frame and
    // then do their own clean-up, such as hiding the effect and restoring the body's scale.
    isInvincible = false;
    isMagnet = false;
    SetCharAniState(2);
    StopRoutine(slowRoutine_);
    slowRoutine_ = StartRoutine(SlowMotion(aniTime));
}

// Timed by the real clock, since it changes the time scale itself and would otherwise slow its own
// progress. With aniTime 2 the scale is 0.55 at 0.5 s, 0.1 at 1 s and 0.55 again at 1.5 s. A time
// of zero or less leaves the loop before any division.
platform::Routine PlayerController::SlowMotion(float aniTime) {
    double start = Time::realtimeSinceStartup;
    while (true) {
        float n = static_cast<float>(Time::realtimeSinceStartup - start);
        if (n >= aniTime) break;
        // Down from full speed to 0.1 over the first half, back up over the
        // second: continuous, and at full speed exactly when it ends.
        float half = aniTime * 0.5f;
        if (n < half) Time::timeScale = platform::Mathf::Lerp(1.f, 0.1f, n / half);
        else Time::timeScale = platform::Mathf::Lerp(0.1f, 1.f, (n - half) / half);
        co_await platform::NextFrame();
    }
    // The last frame in the loop usually falls short of the end, so full speed is set exactly
    // here.
    Time::timeScale = 1;
    slowRoutine_ = 0;
}

// A second pickup restarts the timer with the new time; what was left of the old one is not added.
void PlayerController::SetInvincible(float time) {
    StopRoutine(invincibleRoutine_);
    invincibleRoutine_ = StartRoutine(InvincibleTimer(time));
}

platform::Routine PlayerController::InvincibleTimer(float time) {
    isInvincible = true;
    if (GameManager_InGame::instance) GameManager_InGame::instance->BroadcastPlayerInvincibleSet(true);
    if (bodyObj) bodyObj->transform()->SetLocalScale({1, 1, 1});
    if (invincibleEffectObj) invincibleEffectObj->SetActive(true);
    float elapsed = 0;
    while (elapsed < time && isInvincible) {
        co_await platform::NextFrame();
        // Scaled frame time, so the effect lasts longer in real time while the game is slowed.
        elapsed += Time::deltaTime;
    }
    isInvincible = false;
    if (GameManager_InGame::instance) GameManager_InGame::instance->BroadcastPlayerInvincibleSet(false);
    if (bodyObj) bodyObj->transform()->SetLocalScale({0.8f, 0.8f, 0.8f});
    if (invincibleEffectObj) invincibleEffectObj->SetActive(false);
    // Marks the timer as finished, so a later GameStartInit does not broadcast the end a second
    // time.
    invincibleRoutine_ = 0;
}

void PlayerController::SetMagnet(float time) {
    StopRoutine(magnetRoutine_);
    magnetRoutine_ = StartRoutine(MagnetTimer(time));
}

// Works like InvincibleTimer, but changes only the flag and the effect object and broadcasts
// nothing.
platform::Routine PlayerController::MagnetTimer(float time) {
    isMagnet = true;
    if (magnetEffectObj) magnetEffectObj->SetActive(true);
    float elapsed = 0;
    while (elapsed < time && isMagnet) {
        co_await platform::NextFrame();
        elapsed += Time::deltaTime;
    }
    isMagnet = false;
    if (magnetEffectObj) magnetEffectObj->SetActive(false);
    magnetRoutine_ = 0;
}

// --------------------------------------------------------------- PlayerMagnet

void PlayerMagnet::RemapReferences(const platform::Remapper& m) { m.Remap(area); }

// Does not look at isMagnet itself; it pulls whenever this component is updated.
void PlayerMagnet::Update() {
    if (!area) return;
    int l = platform::LayerMask::NameToLayer("Fish");
    if (l < 0) return;
    Vector3 center = area->WorldCenter();
    // Triggers are included because fish are picked up through trigger contacts. The buffer's 20
    // places limit how many colliders are handled in one frame.
    int n = platform::Physics::OverlapSphereNonAlloc(center, area->WorldRadius(), checkedList, 1 << l,
                                                     platform::QueryTriggerInteraction::Collide);
    Vector3 me = transform()->position();
    for (int i = 0; i < n; ++i) {
        platform::Transform* t = checkedList[static_cast<size_t>(i)]->transform();
        platform::Transform* root = t;
        // Moves the whole fish rather than just the child holding the collider, which would
        // otherwise drift away from its parent.
        if (auto* fish = t->gameObject()->GetComponentInParent<FishObj>()) root = fish->transform();
        // At most 30 units per second, so 0.6 in a frame of 0.02 s, and MoveTowards stops at the
        // cat instead of overshooting.
        root->SetPosition(Vector3::MoveTowards(root->position(), me, force * Time::deltaTime));
    }
}

}  // namespace Mewlark
