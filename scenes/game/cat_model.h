#pragma once
// The cat: ten colour variants with markings, a one-piece low-poly torso and
// head (markings are faces of the body) with legs and tail sunk into them, and
// its animator (integer "CharState", float "MoveX", triggers "Jump" and
// "CancelJump", layer 1 with the state "Jump") driving a procedural run,
// jump, idle and game-over pose.
#include <memory>

#include "platform/core/game_object.h"
#include "platform/render/animator.h"

namespace Mewlark::Scenes {

constexpr int kCatCount = 10;

// Base of the drivers that pose a cat built by BuildCatModel: the parts
// they move, kept when the model is copied.
class CatRigDriver : public platform::AnimatorDriver {
public:
    platform::Transform *body = nullptr, *head = nullptr, *tail = nullptr;
    platform::Transform* legs[4] = {nullptr, nullptr, nullptr, nullptr};
    void RemapReferences(const platform::Remapper& m) override {
        AnimatorDriver::RemapReferences(m);
        m.Remap(body);
        m.Remap(head);
        m.Remap(tail);
        for (auto*& l : legs) m.Remap(l);
    }
};

// The controller shared by every cat.
std::shared_ptr<const platform::AnimatorController> CatAnimatorController();

// Builds the cat model under `parent` (facing +z, feet at y 0, about 1 long and
// 1.1 tall) with an Animator and its pose driver; returns the model's root.
// Attach points for decorations: children "HeadTop", "Neck" and "Back".
platform::GameObject* BuildCatModel(platform::Transform* parent, int variant);
// Recolours a model built by BuildCatModel to another variant.
void ApplyCatVariant(platform::GameObject* model, int variant);
// Face per animation state: 0 waiting, 1 running (eyes open), 2 game over (closed).
void ApplyCatFace(platform::GameObject* model, int aniState);

}  // namespace Mewlark::Scenes
