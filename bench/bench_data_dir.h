#pragma once
// The set-up a benchmark that plays the game starts with: a throw-away data
// folder (the run starts from a fresh player), the shipped resources and
// settings, warnings only on stderr, and the settings store opened there.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

#include "platform/base/config.h"
#include "platform/base/log.h"
#include "platform/core/prefs.h"

namespace bench {

// The folder made ("mewlark_<program>_<pid>" in the temporary folder; the
// caller removes it), or nothing, with the error printed, when the settings
// store cannot be opened.
inline std::optional<std::filesystem::path> OpenThrowAwayDataDir(const std::string& program) {
    using namespace platform;
    auto dir = std::filesystem::temp_directory_path() / ("mewlark_" + program + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    SetResourceDir(MEWLARK_SOURCE_DIR "/data");
    SetDataDir(dir.string());
    Config::Load(ResourceDir());
    Log::SetStderrLevel(LogLevel::Warning);
    if (!Prefs::Open((dir / "prefs.sqlite").string())) {
        std::fprintf(stderr, "%s: cannot open the settings store in %s\n", program.c_str(), dir.string().c_str());
        return std::nullopt;
    }
    return dir;
}

}  // namespace bench
