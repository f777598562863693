#pragma once
// The decorations a cat can wear, one model per CharEquipment::EquipType: a
// straw hat, round glasses, a little backpack, and four hand-held items (a
// leafy stick, a frying pan, a fork and a dried fish) held in the front paw.
// Built onto a cat model from BuildCatModel, all hidden, with the model's
// CharEquipment pointing at them.
#include "platform/core/game_object.h"

namespace Mewlark {
class CharEquipment;
}

namespace Mewlark::Scenes {

// Adds the decorations and a CharEquipment to `model` (a BuildCatModel root).
CharEquipment* AttachDecorations(platform::GameObject* model);

}  // namespace Mewlark::Scenes
