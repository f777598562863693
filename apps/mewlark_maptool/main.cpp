// mewlark-maptool: the level editor for the map-list document.
//   mewlark-maptool [FILE] [--data-dir DIR] [--legacy MAPS FISH] [--autosave-interval S] [window flags]
//   mewlark-maptool --headless [FILE] [--input SCRIPT] [--frames N] [--paced] [--report OUT]
#include <string>
#include <vector>

#include "scenes/maptool/map_tool_app.h"
#ifdef MEWLARK_HAS_WINDOW
#include "scenes/maptool/map_tool_window.h"
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
#ifdef MEWLARK_HAS_WINDOW
    return Mewlark::MapTool::MapToolMain(args, &Mewlark::MapTool::RunMapToolWindow);
#else
    return Mewlark::MapTool::MapToolMain(args, nullptr);
#endif
}
