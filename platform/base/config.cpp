/*
 * Keeps settings as one flat map from dotted key to text, filled by writing each layer over the
 * one before, so a lookup is a single find. Load runs the files, then the environment, then the
 * remembered flags; ApplyArgs sets its pairs at once and also remembers them for that last step.
 * The typed getters convert the text on each read. One mutex guards the values, the flags and both
 * folder paths; it is not recursive, so code that holds it uses the maps directly and must not
 * call Find or Set.
 */
#include "platform/base/config.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/base/json.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"

extern char** environ;

namespace platform {
namespace {
std::mutex g_mu;
std::map<std::string, std::string>& Values() {
    static std::map<std::string, std::string> v;
    return v;
}
// The command line's "--set" pairs, applied again after every Load so that
// they stay the last layer whichever came first.
std::map<std::string, std::string>& Flags() {
    static std::map<std::string, std::string> f;
    return f;
}
std::string& DataDirRef() {
    static std::string d;
    return d;
}
std::string& ResourceDirRef() {
    static std::string d;
    return d;
}

// Joins nested names with dots, so {"backend": {"url": "x"}} stores "backend.url" = "x". Arrays
// are not entered but kept as JSON text, as numbers are. A null stores nothing and so cannot
// remove a lower layer's value.
void Flatten(const Json& j, const std::string& prefix, std::map<std::string, std::string>& out) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it)
            Flatten(it.value(), prefix.empty() ? it.key() : prefix + "." + it.key(), out);
    } else if (j.is_string()) {
        out[prefix] = j.get<std::string>();
    } else if (j.is_boolean()) {
        out[prefix] = j.get<bool>() ? "true" : "false";
    } else if (!j.is_null()) {
        out[prefix] = j.dump();
    }
}

// Both '.' and '-' become '_', so the name cannot be turned back into one certain key; Load
// therefore compares the names of known keys.
std::string EnvName(const std::string& key) {
    std::string n = "MEWLARK_";
    for (char c : key) n += (c == '.' || c == '-') ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return n;
}
}  // namespace

bool Config::LoadFile(const std::string& path) {
    bool ok = false;
    std::string text = ReadTextFile(path, &ok);
    if (!ok) return true;  // a missing layer is not an error
    // With exceptions turned off, bad text comes back as a discarded value, tested next.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error("settings: " + path + " is not a JSON object; ignored");
        return false;
    }
    std::map<std::string, std::string> flat;
    Flatten(j, "", flat);
    // Parsing is finished before the lock is taken. Keys absent from this file keep their earlier
    // values.
    std::lock_guard<std::mutex> lock(g_mu);
    for (auto& [k, v] : flat) Values()[k] = v;
    return true;
}

// LoadFile locks g_mu itself, so the lock is taken here only after both files. The map is not
// emptied first: keys from earlier loads stay.
void Config::Load(const std::string& dataRoot) {
    LoadFile(dataRoot + "/config/settings.json");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string userDir = xdg && *xdg ? std::string(xdg) : (home ? std::string(home) + "/.config" : "");
    if (!userDir.empty()) LoadFile(userDir + "/mewlark/settings.json");
    // Environment: any key already known may be overridden, and any MEWLARK_X_Y
    // variable adds key "x.y".
    std::lock_guard<std::mutex> lock(g_mu);
    std::map<std::string, std::string> known = Values();
    for (auto& [k, v] : known) {
        if (const char* e = std::getenv(EnvName(k).c_str())) Values()[k] = e;
    }
    for (char** env = environ; env && *env; ++env) {
        std::string_view kv(*env);
        if (!StartsWith(kv, "MEWLARK_")) continue;
        size_t eq = kv.find('=');
        if (eq == std::string_view::npos) continue;
        // 8 is the length of "MEWLARK_". In "MEWLARK_BACKEND_URL=x" the '=' is at 19, which gives
        // "BACKEND_URL" and then the key "backend.url".
        std::string name(kv.substr(8, eq - 8));
        bool isKnown = false;
        for (auto& [k, v] : known)
            if (EnvName(k) == "MEWLARK_" + name) isKnown = true;
        // The first loop has already set this one. Without the skip, MEWLARK_A_B for a known key
        // "a-b" would also add a stray "a.b".
        if (isKnown) continue;
        std::string key;
        for (char c : name) key += c == '_' ? '.' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        Values()[key] = std::string(kv.substr(eq + 1));
    }
    for (auto& [k, v] : Flags()) Values()[k] = v;
}

// A pair without '=' is logged and still removed from args; a last "--set" with nothing after it
// stays. The split is at the first '=', so a value may contain more of them.
void Config::ApplyArgs(std::vector<std::string>& args) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string kv;
        if (args[i] == "--set" && i + 1 < args.size()) {
            kv = args[++i];
        } else if (StartsWith(args[i], "--set=")) {
            kv = args[i].substr(6);
        } else {
            rest.push_back(args[i]);
            continue;
        }
        size_t eq = kv.find('=');
        if (eq == std::string::npos) {
            Log::Error("settings: --set expects key=value, got '" + kv + "'");
            continue;
        }
        // Set takes g_mu and must return before the guard below is made, or this thread would
        // deadlock.
        Set(kv.substr(0, eq), kv.substr(eq + 1));
        std::lock_guard<std::mutex> lock(g_mu);
        Flags()[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    args = rest;
}

std::optional<std::string> Config::Find(const std::string& key) {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = Values().find(key);
    if (it == Values().end()) return std::nullopt;
    return it->second;
}
std::string Config::Get(const std::string& key, const std::string& fallback) {
    auto v = Find(key);
    return v ? *v : fallback;
}
long long Config::GetInt(const std::string& key, long long fallback) {
    auto v = Find(key);
    if (!v) return fallback;
    auto n = ParseInt(*v);
    if (!n) {
        Log::Warning("settings: " + key + " is not an integer; using the default");
        return fallback;
    }
    return *n;
}
// The match is exact: "True", an empty value or any other text reads as false, not as the
// fallback.
bool Config::GetBool(const std::string& key, bool fallback) {
    auto v = Find(key);
    if (!v) return fallback;
    return *v == "true" || *v == "1" || *v == "yes" || *v == "on";
}
void Config::Set(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(g_mu);
    Values()[key] = value;
}
void Config::Clear() {
    std::lock_guard<std::mutex> lock(g_mu);
    Values().clear();
    Flags().clear();
}

bool MakeDirs(const std::string& path) {
    // create_directories returns false for a folder that already exists, so success is judged by
    // the error code.
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return !ec;
}

std::string DataDir() {
    std::lock_guard<std::mutex> lock(g_mu);
    std::string& d = DataDirRef();
    // An empty path means not yet worked out; once filled, later changes to the environment have
    // no effect.
    if (d.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && *xdg) d = std::string(xdg) + "/mewlark";
        else d = std::string(home ? home : "/tmp") + "/.local/share/mewlark";
        MakeDirs(d);
    }
    return d;
}
void SetDataDir(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mu);
    DataDirRef() = path;
    MakeDirs(path);
}

bool TakeDataDirFlag(std::vector<std::string>& args) {
    // The bound demands a value after the flag, so a final "--data-dir" stays in args. Only the
    // first pair is taken.
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != "--data-dir") continue;
        SetDataDir(args[i + 1]);
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        return true;
    }
    return false;
}

std::string ResourceDir() {
    std::lock_guard<std::mutex> lock(g_mu);
    std::string& d = ResourceDirRef();
    if (d.empty()) {
        if (const char* e = std::getenv("MEWLARK_RESOURCES")) d = e;
#ifdef MEWLARK_DEFAULT_RESOURCES
        else d = MEWLARK_DEFAULT_RESOURCES;
#else
        else d = "data";
#endif
    }
    return d;
}
void SetResourceDir(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mu);
    ResourceDirRef() = path;
}

}  // namespace platform
