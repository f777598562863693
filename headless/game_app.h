#pragma once
// The game program: options, data folder, settings, preferences, log, then
// the windowed game or the headless one.
#include <atomic>
#include <string>
#include <vector>

namespace Mewlark::Scenes {

// Returns the process exit code. allocationCounter, if given, counts heap
// allocations (the headless report prints them per frame).
// windowed, if given, plays in a window with the remaining arguments.
using WindowedRunner = int (*)(std::vector<std::string>& args);
int GameMain(std::vector<std::string> args, std::atomic<long long>* allocationCounter, WindowedRunner windowed);

}  // namespace Mewlark::Scenes
