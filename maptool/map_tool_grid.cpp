/*
 * Builds one mesh of thin quads for the reference grid when the component starts, then submits
 * that same mesh for drawing each frame. Start fills the vertex lists through AddLine, refreshes
 * the bounds, moves the object into place and sets out row labels from a template. Drawing waits
 * until both mesh and material exist.
 */
#include "maptool/map_tool_grid.h"

#include <string>

#include "platform/render/graphics.h"
#include "platform/render/text_label_3d.h"

namespace Mewlark::MapTool {
using platform::Vector3;

void MapToolGrid::AddLine(Vector3 start, Vector3 end, float width) {
    // The side direction: across the line, in the plane the line and the origin span.
    Vector3 n = Vector3::Cross(Vector3::Cross(start, end), end - start).normalized();
    // A line whose ends lie on one ray from the origin gives a zero cross product; its side is
    // then taken level, at right angles to the line.
    if (n.sqrMagnitude() < 1e-12f) n = Vector3::Cross(end - start, Vector3{0, 1, 0}).normalized();
    Vector3 corners[4] = {start + n * (width / 2), start - n * (width / 2), end + n * (width / 2),
                          end - n * (width / 2)};
    auto base = static_cast<std::uint32_t>(ml->vertices.size());
    for (Vector3 c : corners) {
        ml->vertices.push_back(c);
        ml->normals.push_back({0, 1, 0});
    }
    for (std::uint32_t i : {0u, 1u, 2u, 1u, 3u, 2u}) ml->indices.push_back(base + i);
}

void MapToolGrid::Start() {
    ml = std::make_shared<platform::Mesh>();
    // Each line twice, in opposite directions, so that it shows from both sides.
    auto line = [this](Vector3 a, Vector3 b) {
        AddLine(a, b, 0.1f);
        AddLine(b, a, 0.1f);
    };
    for (int i = 0; i < 10; ++i) {
        // Ten borders two units apart, x 0.5 to 18.5, enclose nine lanes.
        float x = 0.5f + 2.f * static_cast<float>(i);
        line({x, 0, 0.5f}, {x, 0, 298.5f});
    }
    for (int i = 0; i < 150; ++i) {
        float z = 0.5f + 2.f * static_cast<float>(i);
        line({0.5f, 0, z}, {18.5f, 0, z});
    }
    ml->RecalculateBounds();
    Vector3 p = transform()->position();
    transform()->SetPosition({p.x - 10.f + 0.5f, 2.f, p.z + 0.5f});
    if (gridNumberObj) {
        for (int k = 0; k < 15; ++k) {
            platform::GameObject* label = platform::Instantiate(gridNumberObj, transform());
            // Label k stands at z 19.5 + 20k: the first reads 10, the last, at 299.5, reads 150.
            label->transform()->SetLocalPosition({19.5f, 0, 19.5f + 20.f * static_cast<float>(k)});
            if (auto* t = label->GetComponent<platform::TextLabel3D>()) t->text = std::to_string(10 * (k + 1));
            label->SetActive(true);
        }
    }
}

void MapToolGrid::Update() {
    if (ml && lineMaterial) platform::Graphics::DrawMesh(ml, transform(), lineMaterial);
}

}  // namespace Mewlark::MapTool
