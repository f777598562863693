/*
 * Loads a map list from text, migrating it if its version differs, and writes it as JSON.
 */
#include "world/mapdata/map_list_data.h"

#include "world/mapdata/map_list_data_extensions.h"
#include "world/mapdata/map_list_json.h"

namespace Mewlark {

std::optional<MapListData> MapListData::Load(std::string_view text, MapDocumentError* error) {
    std::optional<MapListData> list = MapListJson::ReadDocument(text, error);
    if (!list) return std::nullopt;
    if (list->version != Version) {
        // The migration is given the document's old version, so the number is raised afterwards.
        MapListDataExtensions::DataSynchronization(*list, list->version);
        list->version = Version;
    }
    return list;
}

std::string MapListData::ToJson() const { return MapListJson::WriteDocument(*this); }

}  // namespace Mewlark
