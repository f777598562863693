#pragma once
// The reference grid over the playfield: one mesh of thin two-sided quads on
// the borders of the nine lanes and of the rows, at the placement height,
// drawn each frame, with a row label every 10 rows.
#include <memory>

#include "platform/core/game_object.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace Mewlark::MapTool {

class MapToolGrid : public platform::Component {
public:
    std::shared_ptr<platform::Material> lineMaterial;
    platform::GameObject* gridNumberObj = nullptr;  // a text-label template
    std::shared_ptr<platform::Mesh> ml;

    void RemapReferences(const platform::Remapper& m) override { m.Remap(gridNumberObj); }
    void Start() override;
    void Update() override;

    // Appends the two triangles of a line from start to end, `width` wide, in the grid's space.
    void AddLine(platform::Vector3 start, platform::Vector3 end, float width);
};

}  // namespace Mewlark::MapTool
