#pragma once
// Writing a document so that reading it gives the same records back.
//
// Reading puts a 0 in front of every stored nextMapList, so writing a loaded
// document as it is (what the map tool's save does) adds one leading 0 per
// round trip and shifts the odds of each map's followers. The tools write one
// leading 0 fewer instead, so a converted or regenerated document plays
// exactly like the one it came from.
#include <string>

#include "world/mapdata/map_list_data.h"

namespace Mewlark {

// The document text; every map whose nextMapList begins with 0 is written
// without that 0. Load(WriteForSameRead(list)) == list for any list read from
// a version-3 document.
std::string WriteForSameRead(const MapListData& list);

}  // namespace Mewlark
