#pragma once
// CharEquipment: the decorations on one cat model. Each model, in the lobby
// and in the run, carries one; Init(charIndex) shows the decorations stored
// as worn by that cat and follows changes of the stored set live.
//
// objectList holds one object per EquipType (set when the model is built);
// at most one hand-held item (Stick to DeadFish) shows at a time.
#include <vector>

#include "platform/core/event.h"
#include "platform/core/game_object.h"

namespace Mewlark {

class CharEquipment : public platform::Component {
public:
    enum EquipType : int {
        Hat = 0,
        Glasses = 1,
        Bag = 2,
        Stick = 3,
        HandEquipStart = Stick,
        Pan = 4,
        Fork = 5,
        DeadFish = 6,
        HandEquipEnd = DeadFish,
        Max = 7,
    };
    static constexpr bool IsHandEquip(int type) { return type >= HandEquipStart && type <= HandEquipEnd; }

    CharEquipment() = default;
    CharEquipment(const CharEquipment& o) : Component(o), objectList(o.objectList) {}

    std::vector<platform::GameObject*> objectList;  // index = EquipType
    int charIdx = -1;

    // Shows cat charIndex's worn set and follows it. An index without a stored
    // set (outside 0..9) shows nothing.
    void Init(int charIndex);
    void SetEquipmentTo(int type, bool to);
    bool IsShown(int type) const;

    void OnDestroy() override;
    void RemapReferences(const platform::Remapper& m) override { m.Remap(objectList); }

private:
    platform::EventSubscription changed_;
};

}  // namespace Mewlark
