#pragma once
// The game's vector icons, as data: convex polygons, ellipses, rings and
// strokes in a unit square (0..1, y up), each with its own colour (white
// parts take the Image's colour as it is; coloured parts are multiplied by
// it). The ImGui layer draws them at any size.
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"

namespace platform::ui {

struct IconPart {
    enum class Kind { Polygon, Ellipse, Ring, Stroke };
    Kind kind = Kind::Polygon;
    std::vector<Vector2> points;  // polygon (convex) or stroke polyline
    Vector2 center;               // ellipse, ring
    Vector2 radii;                // ellipse, ring
    float thickness = 0;          // ring, stroke (unit square)
    Color color{1, 1, 1, 1};
};

// The parts of a named icon, or null if there is no such icon.
const std::vector<IconPart>* FindIcon(std::string_view name);
std::vector<std::string> IconNames();

}  // namespace platform::ui
