/*
 * Places the box and shows only the item matching its type; null items are skipped.
 */
#include "world/box_obj.h"

namespace Mewlark {

void BoxObj::Init(const FishData& fishData, int line, BoxType type) {
    SetPosition(fishData.posVec3, line);
    thisType = type;
    if (skillItem) skillItem->SetActive(type == BoxType::SkillBox);
    if (fishItem) fishItem->SetActive(type == BoxType::FishBox);
}

}  // namespace Mewlark
