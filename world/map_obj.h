#pragma once
// Base of tiles, fish and boxes: placement from a map cell and a start row,
// and the removal check behind the cat (every 2 s while active).
#include "platform/base/math.h"
#include "platform/core/game_object.h"

namespace Mewlark {

class MapObj : public platform::Component {
public:
    float objZPos = 0;

    // Sets the local position to CalcPosition(pos, line), stores its z, returns it.
    virtual platform::Vector3 SetPosition(platform::Vector3 pos, int line);
    // (2x, 2y, 2(z + line))
    virtual platform::Vector3 CalcPosition(platform::Vector3 pos, int line);

    void OnEnable() override;  // starts the removal check
    void OnDisable() override;

protected:
    platform::Routine RemoveCheck();
};

}  // namespace Mewlark
