#pragma once
// Local key-value preferences (integers, floats, texts), kept in a SQLite file
// in the data folder. Every write goes straight to the file (WAL journal), so a
// killed process keeps everything written before it died. Reads come from an
// in-memory copy.
#include <string>
#include <string_view>

namespace platform {

class Prefs {
public:
    // Opens (creating if needed) the preferences file; "" keeps them in memory
    // only. Called by the app at start with DataDir()/prefs.sqlite; tests
    // point it at a temporary file. Any previously open file is closed.
    static bool Open(const std::string& path);
    static void Close();

    static void SetInt(std::string_view key, int value);
    static int GetInt(std::string_view key, int fallback = 0);
    static void SetFloat(std::string_view key, float value);
    static float GetFloat(std::string_view key, float fallback = 0);
    static void SetString(std::string_view key, const std::string& value);
    static std::string GetString(std::string_view key, const std::string& fallback = "");
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes are already durable; kept for callers that mark a save point.
    static void Save() {}
};

}  // namespace platform
