#pragma once
// Deployment settings (service hosts, keys, identifiers, page addresses).
// Layers, later ones winning:
//   1. data/config/settings.json (shipped defaults)
//   2. $XDG_CONFIG_HOME/mewlark/settings.json (else ~/.config/mewlark/settings.json)
//   3. MEWLARK_* environment variables: key "backend.url" is MEWLARK_BACKEND_URL
//   4. command-line "--set key=value" (and whatever Set() is given); the
//      flags stay the last layer when Load runs after ApplyArgs
// Keys are dotted names; a JSON file may nest objects ({"backend": {"url": ...}})
// or use dotted keys directly. Values are kept as text.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Config {
public:
    // Loads layers 1-3. dataRoot is the folder holding config/settings.json
    // (the shipped data/ folder). Safe to call again (reloads).
    static void Load(const std::string& dataRoot);
    // Applies "--set key=value" pairs from the command line; removes them from
    // args. They are applied again on every later Load. Clear forgets them.
    static void ApplyArgs(std::vector<std::string>& args);

    static std::optional<std::string> Find(const std::string& key);
    static std::string Get(const std::string& key, const std::string& fallback = "");
    static long long GetInt(const std::string& key, long long fallback);
    static bool GetBool(const std::string& key, bool fallback);
    static void Set(const std::string& key, const std::string& value);
    static void Clear();

    // Loads one JSON settings file into the current layer set; false and an
    // error in the log if the file exists but is not valid JSON.
    static bool LoadFile(const std::string& path);
};

// The data folder: --data-dir, else $XDG_DATA_HOME/mewlark, else ~/.local/share/mewlark.
// Created on first use.
std::string DataDir();
void SetDataDir(const std::string& path);
// Takes "--data-dir PATH" out of a program's arguments and sets the data
// folder from it, before the settings load (so defaults land there). False
// when the flag is not there.
bool TakeDataDirFlag(std::vector<std::string>& args);
// The shipped resources folder (data/ of the source tree, or MEWLARK_RESOURCES).
std::string ResourceDir();
void SetResourceDir(const std::string& path);
bool MakeDirs(const std::string& path);

}  // namespace platform
