#pragma once
// Particle effect templates, one per EffectType, in EffectType order.
#include <vector>

#include "platform/core/game_object.h"

namespace Mewlark::Scenes {

// Builds the seven effect templates (inactive) under `parent`.
std::vector<platform::GameObject*> BuildEffectTemplates(platform::Transform* parent);

}  // namespace Mewlark::Scenes
