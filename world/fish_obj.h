#pragma once
// A fish of the world: glows, spins, and turns into a bonus fish during the
// fish bonus.
#include "world/map_obj.h"
#include "world/mapdata/map_list_data.h"

namespace Mewlark {

class FishObj : public MapObj {
public:
    platform::Vector3 CalcPosition(platform::Vector3 pos, int line) override;
    virtual void Init(const FishData& fishData, int line);
};

}  // namespace Mewlark
