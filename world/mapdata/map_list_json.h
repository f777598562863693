#pragma once
// JSON reader and writer of the map-list records.
//
// Reading follows one rule throughout: each record starts from its defaults
// and the document's members are filled in; a list member appends the stored
// entries to what the record already holds (so nextMapList, whose default is
// [0], reads a stored [5] as [0, 5]); dictionaries are filled key by key;
// other members are replaced; members missing from an object keep their
// defaults and unknown members (such as a vector's "magnitude") are ignored.
// A value of the wrong kind fails the whole read.
#include <optional>
#include <string>
#include <string_view>

#include "world/mapdata/map_list_data.h"

namespace Mewlark {

namespace MapListJson {

// The whole document, without migration (MapListData::Load migrates).
std::optional<MapListData> ReadDocument(std::string_view text, MapDocumentError* error = nullptr);
std::string WriteDocument(const MapListData& list);

// One map object or one fish layer object, as they stand inside a document.
std::optional<MapData> ReadMapData(std::string_view text, MapDocumentError* error = nullptr);
std::string WriteMapData(const MapData& map);
std::optional<FishMapData> ReadFishMapData(std::string_view text, MapDocumentError* error = nullptr);
std::string WriteFishMapData(const FishMapData& layer);

}  // namespace MapListJson

}  // namespace Mewlark
