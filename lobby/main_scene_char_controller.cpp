/*
 * Places, animates and turns the cat models, and keeps each one standing on the terrain. The
 * line-up controller changes distance and yaw, directly or by tweens, while CatWorldPositionSetter
 * corrects height and pitch on each update. The two share the transform, so the setter leaves the
 * yaw as it finds it. Indices outside catList yield a null cat, which the callers skip.
 */
#include "lobby/main_scene_char_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/random.h"
#include "platform/render/animator.h"
#include "platform/tween/tween.h"
#include "progression/char_equipment.h"

namespace Mewlark {
using platform::Tween;
using platform::Vector3;

namespace {
// Rounds to two decimals, for example 1.237 to 1.24.
float Round2(float v) { return std::round(v * 100.f) / 100.f; }
platform::Animator* AnimatorOf(platform::GameObject* g) { return g ? g->GetComponent<platform::Animator>() : nullptr; }
// The shortest rotation that turns direction a onto direction b.
platform::Quaternion FromToRotation(Vector3 a, Vector3 b) {
    a = a.normalized();
    b = b.normalized();
    // Rounding errors can push the dot product of unit vectors slightly past 1, where acos would
    // return NaN.
    float d = std::clamp(Vector3::Dot(a, b), -1.f, 1.f);
    Vector3 axis = Vector3::Cross(a, b);
    // Parallel directions have no usable cross product: the same direction needs no turn, the
    // opposite one a half turn about x.
    if (axis.magnitude() < 1e-6f) return d > 0 ? platform::Quaternion::identity() : platform::Quaternion::AngleAxis(180, {1, 0, 0});
    return platform::Quaternion::AngleAxis(std::acos(d) * 57.29578f, axis.normalized());
}
}  // namespace

void CatWorldPositionSetter::ForceUpdate() {
    Vector3 p = transform()->position();
    // charPos is refreshed even when the ray misses, whereas hitInfo keeps the last hit.
    charPos = {Round2(p.x), p.y, Round2(p.z)};
    platform::RaycastHit hit;
    if (!platform::Physics::Raycast({charPos.x, 10, charPos.z}, Vector3{0, -1, 0}, hit, platform::Physics::kInfinity,
                                    layerMask))
        return;
    hitInfo = hit;
    transform()->SetPosition({charPos.x, hit.point.y, charPos.z});
    platform::Quaternion rot = transform()->rotation();
    platform::Quaternion tilt = FromToRotation(transform()->up(), hit.normal) * rot;
    Vector3 now = rot.eulerAngles();
    // Only the pitch comes from the slope. Yaw and roll are put back, so a drag or a turning tween
    // is not disturbed by the ground correction.
    transform()->SetEulerAngles({tilt.eulerAngles().x, now.y, now.z});
}

platform::GameObject* MainSceneCharController::Cat(int idx) const {
    if (idx < 0 || idx >= GetCharCount()) return nullptr;
    return catList[static_cast<size_t>(idx)];
}

void MainSceneCharController::Init(bool setTitlePos) {
    for (int i = 0; i < GetCharCount(); ++i) {
        platform::GameObject* cat = Cat(i);
        if (!cat) continue;
        // On the title each cat gets its own random distance; otherwise all stand at
        // kMainDistance, where MoveCharMainPosition would have brought them.
        float d = setTitlePos ? platform::Random::Range(1.5f, 3.f) : kMainDistance;
        cat->transform()->SetLocalPosition({0, 0, -d});
        if (auto* eq = cat->GetComponent<CharEquipment>()) eq->Init(i);
        platform::Animator* a = AnimatorOf(cat);
        if (setTitlePos) {
            if (a) a->SetBool("Idle", true);
        } else {
            if (a) {
                a->SetBool("Idle", false);
                a->SetTrigger("Hi");
            }
            // Grounds the cat at its new place at once, without waiting for the next Update.
            if (auto* g = cat->GetComponent<CatWorldPositionSetter>()) g->ForceUpdate();
        }
    }
}

void MainSceneCharController::MoveCharMainPosition() {
    for (int i = 0; i < GetCharCount(); ++i) {
        platform::GameObject* cat = Cat(i);
        if (!cat) continue;
        if (platform::Animator* a = AnimatorOf(cat)) {
            a->SetBool("Idle", false);
            a->SetTrigger("Walk");
        }
        platform::Transform* t = cat->transform();
        // The sequence below has the transform as its target, so this also stops an earlier walk
        // that has not finished.
        Tween::Kill(t);
        platform::Sequence s = Tween::NewSequence();
        // Turn away, walk out, turn back: 0.33 + 1 + 0.33 = 1.66 seconds in all. The walk changes
        // local z only, and the height follows from the ground correction.
        s.Append(Tween::LocalRotateY(t, 180, kTurnSeconds))
            .Append(Tween::LocalMoveZ(t, -kMainDistance, 1))
            .Append(Tween::LocalRotateY(t, 0, kTurnSeconds))
            .SetTarget(t);
    }
}

void MainSceneCharController::SelectCharChange(int idx) {
    platform::Animator* a = AnimatorOf(Cat(idx));
    if (!a) return;
    a->SetTrigger("Hi");
    a->SetFloat("RandomIdleMain", static_cast<float>(platform::Random::Range(0, 2)));
}

void MainSceneCharController::CharRotate(int targetIdx, float value) {
    platform::GameObject* cat = Cat(targetIdx);
    if (!cat) return;
    Vector3 e = cat->transform()->localEulerAngles();
    // value is in degrees and adds to the present yaw, so successive drag steps accumulate.
    cat->transform()->SetLocalEulerAngles({e.x, e.y + value, e.z});
}

void MainSceneCharController::ResetCharRotate(int targetIdx) {
    platform::GameObject* cat = Cat(targetIdx);
    if (!cat) return;
    Tween::LocalRotateY(cat->transform(), 0, kTurnSeconds);
}

}  // namespace Mewlark
