#pragma once
// Icons of the run HUD that the icon set lacks, drawn here into small
// pictures once per process: the skills in skill order (INVINCIBLE,
// FISH_MAGNET, FISH_BOX, FISH_BONUS: a shield, a magnet, a gift box and a
// star) and the options gear.
#include <vector>

#include "platform/ui/sprite.h"

namespace Mewlark::Scenes {

const std::vector<platform::ui::SpritePtr>& SkillSprites();
platform::ui::SpritePtr GearSprite();

}  // namespace Mewlark::Scenes
