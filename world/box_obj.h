#pragma once
// A box of the world: a skill box or a fish box.
#include "platform/core/game_object.h"
#include "world/map_obj.h"
#include "world/mapdata/map_list_data.h"

namespace Mewlark {

class BoxObj : public MapObj {
public:
    enum class BoxType : int { SkillBox = 0, FishBox = 1 };

    platform::GameObject* skillItem = nullptr;
    platform::GameObject* fishItem = nullptr;
    BoxType thisType = BoxType::SkillBox;

    void RemapReferences(const platform::Remapper& m) override {
        m.Remap(skillItem);
        m.Remap(fishItem);
    }

    platform::Vector3 CalcPosition(platform::Vector3 pos, int line) override { return MapObj::CalcPosition(pos, line); }
    void Init(const FishData& fishData, int line, BoxType type);
};

}  // namespace Mewlark
