/*
 * Serialises a copy of the list with one leading 0 dropped where a map has one: {0, 0, 5} becomes
 * {0, 5}.
 */
#include "tools/maplist/same_read_writer.h"

namespace Mewlark {

std::string WriteForSameRead(const MapListData& list) {
    MapListData stored = list;
    for (auto& [id, map] : stored.mapDataList) {
        if (!map.nextMapList.empty() && map.nextMapList.front() == 0) map.nextMapList.erase(map.nextMapList.begin());
    }
    return stored.ToJson();
}

}  // namespace Mewlark
