#pragma once
// The lobby's cats: the cat model of the run, larger, with the lobby's
// animator (bool "Idle", triggers "Hi" and "Walk", float "RandomIdleMain",
// title idles "RandomIdle 0" / "RandomIdle 1" with their variation floats)
// and a pose driver for sitting, loafing, stretching, walking and waving.
#include <memory>

#include "platform/core/game_object.h"
#include "platform/render/animator.h"

namespace Mewlark::Scenes {

std::shared_ptr<const platform::AnimatorController> LobbyCatAnimatorController();

// Builds cat `variant` under `parent` with its decorations, idle variation and
// grounding; returns the model root (the line-up's entry). groundMask: the
// layers the grounding ray hits.
platform::GameObject* BuildLobbyCat(platform::Transform* parent, int variant, int groundMask);

}  // namespace Mewlark::Scenes
