// libFuzzer target: the legacy map and fish line parsers. Each line of the
// input goes to both; a line that parses yields no more tiles than it has
// tile fields and its fish lie on the grid's halves.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/strings.h"
#include "world/mapdata/legacy_map_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    int lineNumber = 0;
    for (const std::string& line : platform::Split(text, '\n')) {
        ++lineNumber;
        if (line.size() > 4096) continue;  // the fish midpoints are quadratic in the points of a line
        int mapId = 0;
        std::vector<int> next;
        std::string error;
        std::optional<Mewlark::TileMapData> tiles =
            Mewlark::TileMapDataParser::ParseString(line, mapId, next, &error, lineNumber);
        size_t fields = platform::Split(line, ',').size();
        if (tiles) {
            if (fields < 2 || tiles->tileDataList.size() > fields - 2 || next.empty()) __builtin_trap();
        } else if (error.find("line " + std::to_string(lineNumber) + ", field ") != 0) {
            __builtin_trap();
        }
        int target = 0;
        std::optional<Mewlark::FishMapData> fish = Mewlark::FishMapDataParser::ParseString(line, target, &error, lineNumber);
        if (fish) {
            for (const Mewlark::FishData& f : fish->fishDataList) {
                if (f.posVec3.y != 1.f || std::floor(f.posVec3.z * 2) != f.posVec3.z * 2) __builtin_trap();
            }
        }
    }
    return 0;
}
