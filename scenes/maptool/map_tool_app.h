#pragma once
// mewlark-maptool's start: options, data folder, preferences, the log file,
// the scene, the document, then the headless loop or the window.
//
//   mewlark-maptool [FILE] [--data-dir DIR] [--legacy MAPS FISH]
//                   [--autosave-interval S] [window flags]
//   mewlark-maptool --headless [FILE] [--input SCRIPT] [--frames N] [--paced]
//                   [--report OUT] ...
//
// FILE is opened (or, when it does not exist, a new document is saved
// there). Headless runs play the scripted input at 1/60 s a frame (with
// --paced, in real time) until the script quits, N frames pass or, without
// either, the script has run out; the report is a JSON object with the
// document's file, map ids, whether it has unsaved edits and whether an
// autosave was offered.
#include <functional>
#include <string>
#include <vector>

#include "platform/render/window_options.h"
#include "scenes/maptool/map_tool_scene.h"

namespace Mewlark::MapTool {

using WindowRunner = std::function<int(MapToolScene&, platform::WindowOptions&)>;

int MapToolMain(std::vector<std::string>& args, const WindowRunner& runWindow);

}  // namespace Mewlark::MapTool
