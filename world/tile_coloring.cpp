/*
 * Shows and hides a marker by activating its game object, and scales alertAni by the time since it
 * was shown.
 */
#include <cmath>

#include "platform/core/time.h"
#include "world/tile_coloring.h"

namespace Mewlark {

void TileColoring::Init() { gameObject()->SetActive(false); }
void TileColoring::StopColorPlay() { gameObject()->SetActive(false); }
void TileColoring::SetColorPlay() {
    shownAt_ = platform::Time::time;
    gameObject()->SetActive(true);
}
void TileColoring::Update() {
    if (!alertAni) return;
    // Two pulses a second between 85 % and 115 % of the marker's size.
    float phase = static_cast<float>(platform::Time::time - shownAt_) * 2.f * 6.2831853f;
    // 0.125 seconds in, the sine is 1 and s is 1.15.
    float s = 1.f + 0.15f * std::sin(phase);
    alertAni->transform()->SetLocalScale({s, 1.f, s});
}

}  // namespace Mewlark
