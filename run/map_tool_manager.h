#pragma once
// The map tool's flag that world objects read: true while the map tool runs.
namespace Mewlark {

struct MapToolManager {
    static inline bool IsMapTool = false;
};

}  // namespace Mewlark
