// libFuzzer target: the map-list document reader (with its migration) and
// the writer. Whatever the input, reading must not crash; a document that
// reads must write and read back to the same records (each nextMapList one
// leading 0 longer, as every read adds one).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "world/mapdata/map_list_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Mewlark::MapDocumentError error;
    std::optional<Mewlark::MapListData> list = Mewlark::MapListData::Load(text, &error);
    if (!list) {
        if (error.line < 1 || error.column < 1 || error.message.empty()) __builtin_trap();
        return 0;
    }
    if (list->version != Mewlark::MapListData::Version) __builtin_trap();
    std::optional<Mewlark::MapListData> again = Mewlark::MapListData::Load(list->ToJson());
    if (!again) __builtin_trap();
    for (auto& [id, map] : list->mapDataList) map.nextMapList.insert(map.nextMapList.begin(), 0);
    if (!(*again == *list)) __builtin_trap();
    return 0;
}
