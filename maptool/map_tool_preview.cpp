/*
 * Prepares and starts a try-out of one map: the weighted layer choice is repeated for a seed, the
 * document is rewritten with that map as map 1, and the game is spawned on a maps file. The
 * functions don't call each other; the only shared state touched is platform::Random, which
 * RollLayers reseeds.
 */
#include "maptool/map_tool_preview.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/core/random.h"
#include "tools/maplist/same_read_writer.h"
#include "world/map_creator.h"

extern char** environ;

namespace Mewlark::MapTool {
namespace fs = std::filesystem;

PreviewRoll RollLayers(const MapData& map, unsigned long long seed) {
    platform::Random::InitState(seed);
    PreviewRoll r;
    r.trapLayerId = MapCreator::ChooseTrapLayer(map);
    for (size_t i = 0; i < map.trapMapDataList.size(); ++i)
        if (map.trapMapDataList[i].id == r.trapLayerId) r.trapLayerIndex = static_cast<int>(i);
    // The pointer difference is an index only because ChooseFishLayer returns an element of this
    // map's own list.
    if (const FishMapData* f = MapCreator::ChooseFishLayer(map))
        r.fishLayerIndex = static_cast<int>(f - map.fishMapDataList.data());
    return r;
}

std::string PlayDocumentFor(const MapListData& list, int mapId) {
    auto it = list.mapDataList.find(mapId);
    if (it == list.mapDataList.end()) return {};
    MapListData copy = list;
    // Copied before its id changes, so key and id agree at 1 while `list` stays untouched.
    MapData first = it->second;
    first.id = 1;
    copy.mapDataList[1] = std::move(first);
    return WriteForSameRead(copy);
}

long LaunchGame(const std::string& gameExe, const std::string& mapsFile, const std::string& dataDir,
                const std::string& logFile, std::string* error) {
    std::vector<std::string> args = {gameExe, "--maps", mapsFile, "--data-dir", dataDir};
    std::vector<char*> argv;
    // The pointers refer into `args`, which must be complete before this loop and outlive the
    // spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Must follow the open of descriptor 1, so that error output joins the log too.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, gameExe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawnp returns the error number itself.
    if (rc != 0) {
        if (error) *error = gameExe + ": " + std::strerror(rc);
        return -1;
    }
    return static_cast<long>(pid);
}

std::string FindGameProgram() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // For /a/bin/tool this tries /a/bin/mewlark, then /a/mewlark/mewlark.
        for (fs::path candidate : {self.parent_path() / "mewlark", self.parent_path().parent_path() / "mewlark" / "mewlark"})
            if (fs::exists(candidate, ec)) return candidate.string();
    }
    return "mewlark";
}

}  // namespace Mewlark::MapTool
