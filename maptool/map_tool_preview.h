#pragma once
// Trying a map from the editor: the trap and fish layers the game would roll
// for it with a given seed, and the game started on a copy of the document
// in which the map is the one every run starts with.
#include <string>

#include "world/mapdata/map_list_data.h"

namespace Mewlark::MapTool {

struct PreviewRoll {
    int trapLayerId = 0;      // 0 when the map has no trap layer (as the game does)
    int trapLayerIndex = -1;  // its position in the map's list, -1 none
    int fishLayerIndex = -1;  // -1 when the map has no fish layer
};

// The layers the game's world builder picks by weight, seeded.
PreviewRoll RollLayers(const MapData& map, unsigned long long seed);

// The document with `mapId` copied over map 1 (so a run starts on it), the
// rest unchanged; empty when there is no such map.
std::string PlayDocumentFor(const MapListData& list, int mapId);

// Starts `gameExe --maps mapsFile --data-dir dataDir` as a process of its
// own (no shell), its output appended to `logFile`; its id, or -1. The data
// folder of its own keeps the try-out runs away from the player's data.
long LaunchGame(const std::string& gameExe, const std::string& mapsFile, const std::string& dataDir,
                const std::string& logFile, std::string* error);

// The game program beside this one in the build or install tree, or "mewlark".
std::string FindGameProgram();

}  // namespace Mewlark::MapTool
