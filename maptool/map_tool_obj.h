#pragma once
// Objects of the map tool's world view that the editor can select and move.
#include "platform/base/math.h"

namespace Mewlark::MapTool {

class IMapToolObj {
public:
    virtual ~IMapToolObj() = default;
    // Shows or hides the selection marker.
    virtual void OnSelection(bool selected) = 0;
    // The object's position in the document (cells), as floats.
    virtual platform::Vector3 GetPosData() const = 0;
    // Writes a new document position and moves the object there (row offset 0).
    virtual void Reposition(platform::Vector3 pos) = 0;
    // Position of the record in its list (tile list of the map, fish list of the layer).
    virtual int RecordIndex() const = 0;
};

}  // namespace Mewlark::MapTool
