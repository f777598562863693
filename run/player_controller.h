#pragma once
// The cat: a physics body driven at every physics step. It runs forward at a
// speed that grows with the distance, steers, jumps with a short grace period,
// sticks to the ground, and ends the run on a wall, a blocker, a fall or when
// stuck. Skill timers for invincibility and the magnet live here.
#include <functional>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/game_object.h"

namespace platform {
class Rigidbody;
class ConstantForce;
class BoxCollider;
class SphereCollider;
class Animator;
class MeshRenderer;
class Material;
class Collider;
}  // namespace platform

namespace Mewlark {

class PlayerController : public platform::Component {
public:
    enum class HitType : int { TileWall = 0, Blocker = 1, Fish = 2, Box = 3 };

    // Scene references
    platform::Animator* charAnimator = nullptr;
    platform::Rigidbody* charRigidbody = nullptr;
    platform::ConstantForce* gravity = nullptr;
    platform::BoxCollider* groundCheckArea = nullptr;
    platform::GameObject* bodyObj = nullptr;  // the node scaled 0.8 / 1 by invincibility
    platform::GameObject* invincibleEffectObj = nullptr;
    platform::GameObject* magnetEffectObj = nullptr;
    // The on-screen joystick's value, -1..1 (set by the HUD's slider).
    float joystickValue = 0;
    // Paints the cat for a cat index (body material) and a face per animation state.
    std::function<void(int charIdx)> applyCharLook;
    std::function<void(int aniState)> applyFace;

    // Fixed values
    static constexpr float speed = 12.f;
    static constexpr float sideSpeed = 7.5f;
    static constexpr float jumpPower = 12.f;

    // State
    platform::Vector3 PlayerPosition{};
    bool isAlive = false;
    float xMoveValue = 0;
    bool leftCheck = false, rightCheck = false;
    bool jumpCheck = false;
    bool isGround = false;
    float lastGroundTouchTime = 0;
    bool isJumping = false;
    float jumpTime = 0;
    bool isInvincible = false, isMagnet = false;
    float lastPosition = 0;
    float lastCheckTime = -1000;
    bool stuckCheck = false;
    float lastTime = 0, lastPos = 0;
    bool started = false;  // the run has started (StartGame)
    // Why the last run ended: "TileWall", "Blocker", "Fall" or "Stuck" (reports and logs).
    std::string gameOverCause;

    void RemapReferences(const platform::Remapper& m) override;

    void Init();
    void GameStartInit(platform::Vector3 pos);
    void StartGame();
    void SetGameOver(float aniTime);
    void SetInvincible(float time);
    void SetMagnet(float time);
    void OnPressCheckLeft(bool held);
    void OnPressCheckRight(bool held);
    void OnJumpTrigger();
    void SetCharAniState(int idx);

    void Update() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const platform::Collision& c) override;
    void OnTriggerEnter(platform::Collider* other) override;

    // Forward speed for a distance run (metres).
    static float ForwardSpeed(float moveDistance);

private:
    void CheckGround();
    void SetGround();
    void HitObj(HitType type, platform::GameObject* hitObj, platform::Vector3 hitPos);
    platform::Routine InvincibleTimer(float time);
    platform::Routine MagnetTimer(float time);
    platform::Routine SlowMotion(float aniTime);
    platform::RoutineHandle invincibleRoutine_ = 0, magnetRoutine_ = 0, slowRoutine_ = 0;
};

// Pulls fish towards the cat while the magnet is on.
class PlayerMagnet : public platform::Component {
public:
    platform::SphereCollider* area = nullptr;
    float force = 30.f;
    std::vector<platform::Collider*> checkedList = std::vector<platform::Collider*>(20);
    void RemapReferences(const platform::Remapper& m) override;
    void Update() override;
};

}  // namespace Mewlark
