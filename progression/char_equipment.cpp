/*
 * Mirrors one cat's stored set of worn decorations onto the active flags of its model's objects.
 * Init applies the whole set once and subscribes to that set's change event; from then on each
 * change goes through SetEquipmentTo, which also keeps the hand-held items exclusive.
 */
#include "progression/char_equipment.h"

#include "playerdata/player_data.h"

namespace Mewlark {

void CharEquipment::Init(int charIndex) {
    charIdx = charIndex;
    // Dropping the previous subscription first lets Init run again for another cat.
    changed_ = {};
    bool stored = charIndex >= 0 && charIndex < static_cast<int>(PlayerData::CharDecoEquipList.size());
    if (!stored) {
        for (int t = 0; t < Max; ++t) SetEquipmentTo(t, false);
        return;
    }
    auto& worn = PlayerData::CharDecoEquipList[static_cast<size_t>(charIndex)];
    platform::Weak<CharEquipment> self(this);
    changed_ = platform::EventSubscription(worn.onValueChanged, [self, charIndex](int t) {
        CharEquipment* e = self.get();
        // Ignores a change of a cat this model no longer shows.
        if (!e || e->charIdx != charIndex) return;
        e->SetEquipmentTo(t, PlayerData::CharDecoEquipList[static_cast<size_t>(charIndex)].IsHave(t));
    });
    // Plain types first, so that a stored set holding two hand-held items (an
    // old or edited row) ends with the later one shown.
    for (int t = 0; t < Max; ++t) SetEquipmentTo(t, worn.IsHave(t));
}

void CharEquipment::SetEquipmentTo(int type, bool to) {
    if (type < 0 || type >= static_cast<int>(objectList.size())) return;
    if (platform::GameObject* g = objectList[static_cast<size_t>(type)]) g->SetActive(to);
    // Showing Pan (4) hides 3, 5 and 6; hiding a hand-held item leaves the others as they are.
    if (IsHandEquip(type) && to)
        for (int v = HandEquipStart; v <= HandEquipEnd; ++v)
            if (v != type && v < static_cast<int>(objectList.size()) && objectList[static_cast<size_t>(v)])
                objectList[static_cast<size_t>(v)]->SetActive(false);
}

bool CharEquipment::IsShown(int type) const {
    if (type < 0 || type >= static_cast<int>(objectList.size()) || !objectList[static_cast<size_t>(type)]) return false;
    return objectList[static_cast<size_t>(type)]->activeSelf();
}

void CharEquipment::OnDestroy() { changed_ = {}; }

}  // namespace Mewlark
