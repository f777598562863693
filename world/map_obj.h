#pragma once
// Base of tiles, fish and boxes: placement from a map cell and a start row,
// and the removal check behind the cat (every 2 s of game time while active,
// the first 2 s after the object became active).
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

    void OnEnable() override;  // arms the removal check
    void Update() override { CheckBehind(); }

    static constexpr float kCheckInterval = 2.f;
    // Objects this far (world units) behind the cat go back to their pool.
    static constexpr float kRemoveDistance = 10.f;

protected:
    // Runs the removal check when it is due; true if the object went back to
    // its pool (it is inactive then). Derived updates call it first.
    bool CheckBehind();

private:
    // A time stamp rather than a routine per object: a thousand pooled
    // objects come and go every minute, and a routine would cost an
    // allocation each time.
    double nextCheckTime_ = 0;
};

}  // namespace Mewlark
