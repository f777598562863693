#pragma once
// Skill numbers; they index skill values, prices and upgrade levels.
namespace Mewlark::GlobalData {
enum class SkillType : int { INVINCIBLE = 1, FISH_MAGNET = 2, FISH_BOX = 3, FISH_BONUS = 4 };
}
