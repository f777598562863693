#pragma once
// The windowed game: the SDL window with the GL renderer and the sound device.
#include <string>
#include <vector>

namespace Mewlark::Scenes {

// Takes the window flags (--screenshot PATH --screenshot-frame N, --fixed-step,
// --fullscreen ...) out of args, opens the window and plays until it closes.
int RunWindowedGame(std::vector<std::string>& args);

}  // namespace Mewlark::Scenes
