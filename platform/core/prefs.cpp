/*
 * Keeps typed key-value pairs in one process-wide map and mirrors each change into an SQLite
 * table. Open fills the map from the table; after that the getters look only at the map, while the
 * setters go through Store, which updates the map first and the row second. With no database open,
 * the same calls work on the map alone. Nothing here locks the shared state, so calls from several
 * threads need ordering from outside.
 */
#include "platform/core/prefs.h"

#include <sqlite3.h>

#include <map>
#include <variant>

#include "platform/base/log.h"

namespace platform {
namespace {
// Kind 0 int, 1 float, 2 text. A key holds one kind; reading it as another
// kind gives the fallback, as a typed store would.
using Value = std::variant<int, float, std::string>;
struct PrefsState {
    sqlite3* db = nullptr;
    std::map<std::string, Value, std::less<>> cache;  // looked up by string_view without a copy
};
// The function-local static is built on first use, so preferences can be used before other globals
// are constructed.
PrefsState& S() {
    static PrefsState s;
    return s;
}

// For statements without parameters or results. Does nothing when no database is open; errors are
// logged, not returned.
void Exec(const char* sql) {
    if (!S().db) return;
    char* err = nullptr;
    if (sqlite3_exec(S().db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        Log::Error(std::string("prefs: ") + (err ? err : "sqlite error"));
        // SQLite allocated the message, so SQLite must free it; a null pointer is accepted.
        sqlite3_free(err);
    }
}

// The map changes before the row, so a failed write is only logged and the new value stays
// readable until Close.
void Store(std::string_view keyView, const Value& v) {
    std::string key(keyView);
    S().cache[key] = v;
    if (!S().db) return;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(S().db, "INSERT INTO prefs(key, kind, ival, fval, sval) VALUES(?,?,?,?,?) "
                                   "ON CONFLICT(key) DO UPDATE SET kind=excluded.kind, ival=excluded.ival, "
                                   "fval=excluded.fval, sval=excluded.sval",
                           -1, &st, nullptr) != SQLITE_OK) {
        Log::Error(std::string("prefs: ") + sqlite3_errmsg(S().db));
        return;
    }
    sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    // The variant index is what the file stores as the kind, so reordering the alternatives of
    // Value would change the meaning of existing rows.
    sqlite3_bind_int(st, 2, static_cast<int>(v.index()));
    // Exactly one value column is filled and the other two become NULL. Storing int 5 writes kind
    // 0, ival 5, and clears an fval left from an earlier float.
    if (auto* i = std::get_if<int>(&v)) sqlite3_bind_int(st, 3, *i);
    else sqlite3_bind_null(st, 3);
    if (auto* f = std::get_if<float>(&v)) sqlite3_bind_double(st, 4, *f);
    else sqlite3_bind_null(st, 4);
    if (auto* s = std::get_if<std::string>(&v))
        sqlite3_bind_text(st, 5, s->c_str(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    else sqlite3_bind_null(st, 5);
    if (sqlite3_step(st) != SQLITE_DONE) Log::Error(std::string("prefs: write failed: ") + sqlite3_errmsg(S().db));
    // sqlite3_close refuses to close a connection that still has unfinalized statements.
    sqlite3_finalize(st);
}
}  // namespace

bool Prefs::Open(const std::string& path) {
    // This also empties the map, so an empty path or a failed open leaves an empty, memory-only
    // store.
    Close();
    if (path.empty()) return true;
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        Log::Error("prefs: cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "?"));
        // sqlite3_open usually hands back a handle even on failure, and that handle must still be
        // closed.
        if (db) sqlite3_close(db);
        return false;
    }
    // Must be set before the Exec calls below, which return at once while it is null.
    S().db = db;
    // Waits up to 2000 ms for a lock held by another connection before a statement fails as busy.
    sqlite3_busy_timeout(db, 2000);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    Exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ival INTEGER, fval REAL, sval TEXT)");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, ival, fval, sval FROM prefs", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            int kind = sqlite3_column_int(st, 1);
            if (kind == 0) S().cache[key] = sqlite3_column_int(st, 2);
            else if (kind == 1) S().cache[key] = static_cast<float>(sqlite3_column_double(st, 3));
            else {
                // A NULL column comes back as a null pointer, which std::string must not be built
                // from.
                const unsigned char* t = sqlite3_column_text(st, 4);
                S().cache[key] = std::string(t ? reinterpret_cast<const char*>(t) : "");
            }
        }
        sqlite3_finalize(st);
    } else {
        Log::Error(std::string("prefs: cannot read ") + path + ": " + sqlite3_errmsg(db));
    }
    return true;
}

void Prefs::Close() {
    if (S().db) sqlite3_close(S().db);
    S().db = nullptr;
    S().cache.clear();
}

void Prefs::SetInt(std::string_view k, int v) { Store(k, v); }
void Prefs::SetFloat(std::string_view k, float v) { Store(k, v); }
void Prefs::SetString(std::string_view k, const std::string& v) { Store(k, v); }

int Prefs::GetInt(std::string_view k, int fallback) {
    auto it = S().cache.find(k);
    if (it == S().cache.end()) return fallback;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return fallback;
}
float Prefs::GetFloat(std::string_view k, float fallback) {
    auto it = S().cache.find(k);
    if (it == S().cache.end()) return fallback;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return fallback;
}
std::string Prefs::GetString(std::string_view k, const std::string& fallback) {
    auto it = S().cache.find(k);
    if (it == S().cache.end()) return fallback;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return fallback;
}
// Ignores the kind, so this can be true while a getter of another kind returns its fallback.
bool Prefs::HasKey(std::string_view k) { return S().cache.find(k) != S().cache.end(); }

void Prefs::DeleteKey(std::string_view k) {
    auto it = S().cache.find(k);
    // Erasing through the iterator avoids building a std::string just for the key.
    if (it != S().cache.end()) S().cache.erase(it);
    if (!S().db) return;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(S().db, "DELETE FROM prefs WHERE key=?", -1, &st, nullptr) != SQLITE_OK) return;
    sqlite3_bind_text(st, 1, k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

void Prefs::DeleteAll() {
    S().cache.clear();
    Exec("DELETE FROM prefs");
}

}  // namespace platform
