/*
 * Picks the sprite at each Init, so a reused icon can change kind.
 */
#include "runui/fish_ui_obj.h"

namespace Mewlark {

void FishUIObj::Init(bool isGoldFish) {
    isGold_ = isGoldFish;
    if (fishImg) fishImg->SetSprite(isGoldFish ? goldFishSprite : normalFishSprite);
}

}  // namespace Mewlark
