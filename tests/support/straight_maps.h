#pragma once
// A map-list document of straight maps five lanes wide at level 1, `length`
// rows each: map 1 and every id the difficulty lists name. Only the first
// `solidRows` rows of each map have tiles (all of them when negative); the
// rest of the map is a hole.
#include <string>

namespace testsupport {

std::string StraightMapsDocument(int length, int solidRows = -1);

}  // namespace testsupport
