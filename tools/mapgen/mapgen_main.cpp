// mapgen: lays out the shipped map list.
//
//   mapgen OUT [--seed N]                      map 1 and every map of the six
//                                              difficulty lists, written to OUT
//   mapgen OUT --base FILE [--only ID,ID,...]  starts from FILE (a hand-edited
//                                              document): regenerates only the
//                                              listed ids (and any missing map),
//                                              keeps every other map as it is
//
// Every map written has passed the passability check; a summary per tier is
// printed. The rules and the jump figures behind them: README.md here.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/base/strings.h"
#include "tools/mapgen/map_generator.h"
#include "tools/maplist/same_read_writer.h"
#include "world/mapdata/map_difficulty.h"

namespace {

constexpr unsigned long long kDefaultSeed = 20240611;

int Usage() {
    std::fprintf(stderr, "usage: mapgen OUT [--seed N] [--base FILE] [--only ID,ID,...]\n");
    return 2;
}

// Per tier: rows, trap layers, trap tiles per 10 rows (averaged over the
// layers), empty rows inside the map (gaps) and lanes per row.
void Summary(const Mewlark::MapListData& list) {
    const auto& tiers = Mewlark::MapDifficulty::Tiers();
    for (size_t t = 0; t < tiers.size(); ++t) {
        int maps = 0;
        double rows = 0, layers = 0, trapsPer10 = 0, gapRows = 0, lanes = 0;
        for (int id : *tiers[t].mapIds) {
            auto it = list.mapDataList.find(id);
            if (it == list.mapDataList.end()) continue;
            const Mewlark::MapData& m = it->second;
            ++maps;
            rows += m.mapLength;
            layers += static_cast<double>(m.trapMapDataList.size());
            std::map<int, int> perRow;
            int traps = 0;
            for (const auto& tile : m.tileMapData.tileDataList) {
                ++perRow[tile.posVec3.z];
                for (const auto& [layer, flag] : tile.trapFlag) traps += flag != Mewlark::TrapFlag::None;
            }
            size_t nLayers = std::max<size_t>(1, m.trapMapDataList.size());
            trapsPer10 += 10.0 * traps / static_cast<double>(nLayers) / std::max(1, m.mapLength);
            gapRows += m.mapLength - static_cast<double>(perRow.size()) + 1;
            lanes += static_cast<double>(m.tileMapData.tileDataList.size()) / std::max<size_t>(1, perRow.size());
        }
        if (maps == 0) continue;
        std::printf("%-18s %3d maps %5.1f rows %4.1f trap layers %5.2f traps/10 rows %4.1f gap rows %4.1f lanes\n",
                    tiers[t].name, maps, rows / maps, layers / maps, trapsPer10 / maps, gapRows / maps, lanes / maps);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string out = argv[1];
    unsigned long long seed = kDefaultSeed;
    std::string basePath;
    std::vector<int> only;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        std::string v = argv[++i];
        if (a == "--seed") {
            std::optional<long long> n = platform::ParseInt(v);
            if (!n || *n < 0) return Usage();
            seed = static_cast<unsigned long long>(*n);
        } else if (a == "--base") {
            basePath = v;
        } else if (a == "--only") {
            for (const std::string& part : platform::Split(v, ',')) {
                std::optional<long long> id = platform::ParseInt(part);
                if (!id) return Usage();
                only.push_back(static_cast<int>(*id));
            }
        } else {
            return Usage();
        }
    }
    if (!only.empty() && basePath.empty()) {
        std::fprintf(stderr, "mapgen: --only needs --base (the document to keep the other maps from)\n");
        return 2;
    }

    std::optional<Mewlark::MapListData> base;
    if (!basePath.empty()) {
        bool ok = false;
        std::string text = platform::ReadTextFile(basePath, &ok);
        if (!ok) {
            std::fprintf(stderr, "%s: cannot be read\n", basePath.c_str());
            return 1;
        }
        Mewlark::MapDocumentError error;
        base = Mewlark::MapListData::Load(text, &error);
        if (!base) {
            std::fprintf(stderr, "%s: %s\n", basePath.c_str(), error.ToString().c_str());
            return 1;
        }
    }

    Mewlark::MapGenerator generator(seed);
    std::string why;
    std::optional<Mewlark::MapListData> list = generator.GenerateDocument(only, base ? &*base : nullptr, &why);
    if (!list) {
        std::fprintf(stderr, "mapgen: %s\n", why.c_str());
        return 1;
    }
    if (!platform::WriteTextFileAtomic(out, Mewlark::WriteForSameRead(*list))) {
        std::fprintf(stderr, "%s: cannot be written\n", out.c_str());
        return 1;
    }
    std::printf("%s: %zu maps (seed %llu)\n", out.c_str(), list->mapDataList.size(), seed);
    Summary(*list);
    return 0;
}
