/*
 * Copies a whole SQLite database between two files through SQLite's online backup API, once in
 * each direction. Both entry points make their checks before the destination is opened, hold the
 * two connections in Db and pass them to Copy, which moves the pages. Failures come back as false
 * with the reason in error.
 */
#include "server/sqlite_backup.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>

#include "server/schema.h"

namespace server {
namespace {

struct Db {
    sqlite3* db = nullptr;
    ~Db() {
        if (db) sqlite3_close_v2(db);
    }
};

bool OpenDb(const std::string& path, int flags, Db& out, std::string& error) {
    int rc = sqlite3_open_v2(path.c_str(), &out.db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, whose message says more than the bare code;
        // without one, the text comes from rc.
        error = "cannot open " + path + ": " + (out.db ? sqlite3_errmsg(out.db) : sqlite3_errstr(rc));
        return false;
    }
    sqlite3_busy_timeout(out.db, 10000);
    return true;
}

bool Copy(sqlite3* from, sqlite3* to, std::string& error) {
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    if (!b) {
        // sqlite3_backup_init leaves its error on the destination connection.
        error = sqlite3_errmsg(to);
        return false;
    }
    int rc;
    // A few hundred pages at a time, so writers on the source get their turn.
    do {
        // A source of 1000 pages takes four steps: 256, 256, 256 and 232. A write from another
        // connection between steps makes SQLite start the copy over.
        rc = sqlite3_backup_step(b, 256);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(5);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        error = std::string("copy failed: ") + sqlite3_errstr(rc);
        return false;
    }
    return true;
}

int VersionOf(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    // A missing or empty version table gives 0, which passes the version check in RestoreSqlite;
    // the accounts query there then decides.
    if (sqlite3_prepare_v2(db, "SELECT version FROM schema_version", -1, &st, nullptr) != SQLITE_OK) return 0;
    int v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    return v;
}

}  // namespace

bool BackupSqlite(const std::string& dbPath, const std::string& to, std::string& error) {
    std::error_code ec;
    if (std::filesystem::exists(to, ec)) {
        error = to + " exists; a backup goes to a new file";
        return false;
    }
    if (!std::filesystem::exists(dbPath, ec)) {
        error = "no database at " + dbPath;
        return false;
    }
    Db src, dst;
    if (!OpenDb(dbPath, SQLITE_OPEN_READWRITE, src, error)) return false;
    if (!OpenDb(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, dst, error)) return false;
    if (!Copy(src.db, dst.db, error)) {
        dst = Db{};
        std::filesystem::remove(to, ec);
        return false;
    }
    return true;
}

bool RestoreSqlite(const std::string& from, const std::string& dbPath, std::string& error) {
    Db src, dst;
    if (!OpenDb(from, SQLITE_OPEN_READONLY, src, error)) return false;
    int v = VersionOf(src.db);
    if (v > LatestSchemaVersion()) {
        error = from + " has schema version " + std::to_string(v) + ", newer than this program's " +
                std::to_string(LatestSchemaVersion());
        return false;
    }
    // The count itself is dropped. A file without an accounts table fails here, before the
    // destination is opened or created.
    if (sqlite3_exec(src.db, "SELECT count(*) FROM accounts", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = from + " is not a mewlark-server database";
        return false;
    }
    if (!OpenDb(dbPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, dst, error)) return false;
    return Copy(src.db, dst.db, error);
}

}  // namespace server
