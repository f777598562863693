#pragma once
// The map tool in a window: the panels drawn with Dear ImGui, the wheel and
// Delete key read from ImGui, and the window's close button routed through
// the editor (which asks about unsaved edits).
#include "platform/render/window_options.h"
#include "scenes/maptool/map_tool_scene.h"

namespace Mewlark::MapTool {

int RunMapToolWindow(MapToolScene& scene, platform::WindowOptions& options);

}  // namespace Mewlark::MapTool
