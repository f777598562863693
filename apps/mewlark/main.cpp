// mewlark: the game.
//   mewlark [--data-dir DIR] [--set key=value ...]            play in a window
//   mewlark --headless [--seed N] [--frames N | --seconds S] [--input FILE]
//           [--maps FILE] [--report FILE] [--autopilot] [--max-distance M]
#include <string>
#include <vector>

#include "platform/base/alloc_counter.h"
#include "headless/game_app.h"
#include "headless/headless_game.h"
#include "scenes/lobby/lobby_scene.h"
#ifdef MEWLARK_HAS_WINDOW
#include "scenes/game/game_window.h"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Mewlark::Scenes::registerLobbyScene = &Mewlark::Scenes::RegisterLobbyScene;
#ifdef MEWLARK_HAS_WINDOW
    return Mewlark::Scenes::GameMain(args, platform::HeapAllocationCounter(), &Mewlark::Scenes::RunWindowedGame);
#else
    return Mewlark::Scenes::GameMain(args, platform::HeapAllocationCounter(), nullptr);
#endif
}
