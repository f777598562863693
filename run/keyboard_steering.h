#pragma once
// Desktop keys for the cat: Left/A and Right/D hold the steering buttons,
// Space, Up or W asks for a jump. The on-screen controls of the HUD call the
// same operations; either may be used.
#include "platform/core/game_object.h"

namespace Mewlark {

class PlayerController;

class KeyboardSteering : public platform::Component {
public:
    PlayerController* player = nullptr;
    void RemapReferences(const platform::Remapper& m) override { m.Remap(player); }
    void Update() override;

private:
    bool left_ = false, right_ = false;
};

}  // namespace Mewlark
