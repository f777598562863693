#pragma once
// Local key-value preferences (integers, floats, texts), kept in a SQLite file
// in the data folder. Every write goes straight to the file (WAL journal), so a
// killed process keeps everything written before it died. Reads come from an
// in-memory copy.
#include <string>

namespace platform {

class Prefs {
public:
    // Opens (creating if needed) the preferences file; "" keeps them in memory
    // only. Called by the app at start with DataDir()/prefs.sqlite; tests
    // point it at a temporary file. Any previously open file is closed.
    static bool Open(const std::string& path);
    static void Close();

    static void SetInt(const std::string& key, int value);
    static int GetInt(const std::string& key, int fallback = 0);
    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key, float fallback = 0);
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& fallback = "");
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes are already durable; kept for callers that mark a save point.
    static void Save() {}
};

}  // namespace platform
