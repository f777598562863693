// maplist: checks and converts map-list documents.
//
//   maplist validate FILE   every named id exists, lengths and weights are
//                           positive, every map is passable; prints the first
//                           problem of each map and exits 1 if there is any
//   maplist convert IN OUT  reads IN (migrating versions 1 and 2) and writes
//                           it as version 3 to OUT, so that the game reads OUT
//                           exactly as it reads IN
//   maplist show FILE ID [LAYER]
//                           draws map ID row by row (last row on top) for trap
//                           layer LAYER (default: the first layer)
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "platform/base/strings.h"
#include "tools/maplist/map_list_validator.h"
#include "tools/maplist/same_read_writer.h"
#include "world/mapdata/map_list_data.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: maplist validate FILE\n"
                 "       maplist convert IN OUT\n"
                 "       maplist show FILE ID [LAYER]\n");
    return 2;
}

std::optional<Mewlark::MapListData> LoadFile(const std::string& path) {
    bool ok = false;
    std::string text = platform::ReadTextFile(path, &ok);
    if (!ok) {
        std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
        return std::nullopt;
    }
    Mewlark::MapDocumentError error;
    std::optional<Mewlark::MapListData> list = Mewlark::MapListData::Load(text, &error);
    if (!list) std::fprintf(stderr, "%s: %s\n", path.c_str(), error.ToString().c_str());
    return list;
}

int Validate(const std::string& path) {
    std::optional<Mewlark::MapListData> list = LoadFile(path);
    if (!list) return 1;
    std::vector<Mewlark::MapProblem> problems = Mewlark::MapListValidator{}.Validate(*list);
    for (const Mewlark::MapProblem& p : problems) std::printf("%s: %s\n", path.c_str(), p.ToString().c_str());
    if (!problems.empty()) {
        std::printf("%s: %zu problem(s) in %zu maps\n", path.c_str(), problems.size(), list->mapDataList.size());
        return 1;
    }
    std::printf("%s: %zu maps, all named ids present, all passable\n", path.c_str(), list->mapDataList.size());
    return 0;
}

int Convert(const std::string& in, const std::string& out) {
    std::optional<Mewlark::MapListData> list = LoadFile(in);
    if (!list) return 1;
    if (!platform::WriteTextFileAtomic(out, Mewlark::WriteForSameRead(*list))) {
        std::fprintf(stderr, "%s: cannot be written\n", out.c_str());
        return 1;
    }
    std::printf("%s: %zu maps written as version %d\n", out.c_str(), list->mapDataList.size(), list->version);
    return 0;
}

// One character per cell: the height level of a plain tile, or the trap of
// the layer: B blocker, G standing dragon, R falling rock, A flying dragon,
// D dropping tile, m move point, * several kinds; '.' no tile.
char CellChar(const Mewlark::TileData& t, int layer) {
    using Mewlark::TrapFlag;
    if (t.tileType == Mewlark::TileType::Trap) {
        auto it = t.trapFlag.find(layer);
        TrapFlag f = it == t.trapFlag.end() ? TrapFlag::None : it->second;
        struct Kind {
            TrapFlag flag;
            char c;
        };
        const Kind kinds[] = {{TrapFlag::Blocker, 'B'},           {TrapFlag::Air_Dragon, 'A'},
                              {TrapFlag::Ground_Dragon, 'G'},     {TrapFlag::Move_Dragon_Point, 'm'},
                              {TrapFlag::DestroyTile_Dragon, 'R'}, {TrapFlag::DestroyTile_Drop, 'D'}};
        int count = 0;
        char c = 0;
        for (const Kind& k : kinds) {
            if (Mewlark::HasFlag(f, k.flag)) {
                ++count;
                c = k.c;
            }
        }
        if (count > 1) return '*';
        if (count == 1) return c;
    }
    if (t.tileType == Mewlark::TileType::DecoTile || t.tileType == Mewlark::TileType::DecoTileTop) return 'd';
    return t.posVec3.y >= 0 && t.posVec3.y <= 9 ? static_cast<char>('0' + t.posVec3.y) : '#';
}

int Show(const std::string& path, int id, std::optional<int> layer) {
    std::optional<Mewlark::MapListData> list = LoadFile(path);
    if (!list) return 1;
    auto it = list->mapDataList.find(id);
    if (it == list->mapDataList.end()) {
        std::fprintf(stderr, "%s: no map %d\n", path.c_str(), id);
        return 1;
    }
    const Mewlark::MapData& map = it->second;
    int trapLayer = layer ? *layer : map.trapMapDataList.empty() ? 0 : map.trapMapDataList.front().id;
    std::map<std::pair<int, int>, const Mewlark::TileData*> top;  // (row, lane) -> highest tile
    int lo = 0, hi = 0;
    for (const Mewlark::TileData& t : map.tileMapData.tileDataList) {
        auto key = std::make_pair(t.posVec3.z, t.posVec3.x);
        auto at = top.find(key);
        if (at == top.end() || at->second->posVec3.y < t.posVec3.y) top[key] = &t;
        lo = std::min(lo, t.posVec3.z);
        hi = std::max(hi, t.posVec3.z);
    }
    std::printf("map %d, trap layer %d, length %d, next %s\n", id, trapLayer, map.mapLength,
                [&] {
                    std::string s;
                    for (int n : map.nextMapList) s += (s.empty() ? "" : ",") + std::to_string(n);
                    return s;
                }().c_str());
    for (int row = hi; row >= lo; --row) {
        std::string line;
        for (int lane = -4; lane <= 4; ++lane) {
            auto at = top.find({row, lane});
            line += at == top.end() ? '.' : CellChar(*at->second, trapLayer);
        }
        std::printf("%4d %s\n", row, line.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "validate") return Validate(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "convert") return Convert(argv[2], argv[3]);
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "show") {
        std::optional<long long> id = platform::ParseInt(argv[3]);
        std::optional<long long> layer;
        if (argc == 5) layer = platform::ParseInt(argv[4]);
        if (!id || (argc == 5 && !layer)) return Usage();
        return Show(argv[2], static_cast<int>(*id), layer ? std::optional<int>(static_cast<int>(*layer)) : std::nullopt);
    }
    return Usage();
}
