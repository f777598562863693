#pragma once
// The map tool's scene: camera with the free-flying controller, light, the
// reference grid, the editor's tile and fish templates and cursors, the world
// builder, the controller, the panels and the editor around them.
#include <memory>
#include <string>

#include "maptool/map_tool_editor.h"
#include "maptool/map_tool_manager.h"
#include "maptool/map_tool_ui.h"

namespace platform {
class Camera;
}

namespace Mewlark::MapTool {

class MapCreator_MapTool;
class MapToolCameraController;

struct MapToolScene {
    platform::Camera* camera = nullptr;
    MapToolCameraController* cameraController = nullptr;
    MapToolManager* manager = nullptr;
    MapCreator_MapTool* creator = nullptr;
    MapToolEditor* editor = nullptr;
    std::shared_ptr<MapToolPanels> panels;
};

struct MapToolSceneOptions {
    std::string toolFolder;  // empty: <data folder>/maptool
    double autosaveInterval = 60;
};

// Builds the scene in the running engine (one per process).
MapToolScene BuildMapToolScene(const MapToolSceneOptions& options = {});

// The editor's tile and fish templates (inactive), as the scene uses them.
platform::GameObject* BuildMapToolTileTemplate();
platform::GameObject* BuildMapToolFishTemplate();

}  // namespace Mewlark::MapTool
