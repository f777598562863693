#pragma once
// A warning marker on a tile (a rock will fall, the tile will drop): hidden
// until shown, and pulsing while shown.
#include "platform/core/game_object.h"

namespace Mewlark {

class TileColoring : public platform::Component {
public:
    // The part that pulses (scaled up and down twice a second).
    platform::GameObject* alertAni = nullptr;

    void RemapReferences(const platform::Remapper& m) override { m.Remap(alertAni); }

    void Init();            // hides the marker
    void SetColorPlay();    // shows it
    void StopColorPlay();   // hides it
    void Update() override;

private:
    double shownAt_ = 0;
};

}  // namespace Mewlark
