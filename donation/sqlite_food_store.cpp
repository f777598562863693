/*
 * Keeps the food total and the used X-Auth texts in one SQLite file, and also chooses between the
 * two kinds of storage by address. OpenSqliteFoodStore opens the file, sets the wait for locks and
 * creates the tables before a SqliteFoodStore takes over the handle, which it closes in its
 * destructor. The request threads share that one handle, so mutex_ keeps a whole transaction, and
 * the error text belonging to it, to one thread at a time. Between processes SQLite's own file
 * locking does this.
 */
#include <sqlite3.h>

#include <mutex>

#include "donation/food_store.h"

namespace donation {
namespace {

const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS donation_total (id INTEGER PRIMARY KEY CHECK (id = 1), grams INTEGER NOT NULL);
INSERT OR IGNORE INTO donation_total (id, grams) VALUES (1, 0);
CREATE TABLE IF NOT EXISTS donation_used_auth (auth TEXT PRIMARY KEY, used_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS donation_used_auth_time ON donation_used_auth (used_at);
)SQL";

class SqliteFoodStore : public FoodStore {
public:
    explicit SqliteFoodStore(sqlite3* db) : db_(db) {}
    ~SqliteFoodStore() override { sqlite3_close(db_); }

    std::optional<int64_t> Total(std::string* error) override {
        std::lock_guard lock(mutex_);
        sqlite3_stmt* st = nullptr;
        std::optional<int64_t> out;
        if (sqlite3_prepare_v2(db_, "SELECT grams FROM donation_total WHERE id = 1", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            out = sqlite3_column_int64(st, 0);
        else if (error)
            *error = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        return out;
    }

    AddOutcome Add(const std::string& authText, int64_t grams, int64_t now, int64_t forgetBefore) override {
        std::lock_guard lock(mutex_);
        AddOutcome out;
        // IMMEDIATE takes the write lock first, so a second process waits
        // (busy timeout) instead of failing half-way.
        if (!Exec("BEGIN IMMEDIATE")) return Fail(out);
        sqlite3_stmt* st = nullptr;
        bool ok = Step(&st, "DELETE FROM donation_used_auth WHERE used_at < ?1", {forgetBefore}) == SQLITE_DONE;
        // Finalizing a null statement does nothing, so this also covers a failed prepare.
        sqlite3_finalize(st);
        st = nullptr;
        if (ok) {
            ok = sqlite3_prepare_v2(db_, "INSERT OR IGNORE INTO donation_used_auth (auth, used_at) VALUES (?1, ?2)",
                                    -1, &st, nullptr) == SQLITE_OK;
            if (ok) {
                sqlite3_bind_text(st, 1, authText.data(), static_cast<int>(authText.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int64(st, 2, now);
                ok = sqlite3_step(st) == SQLITE_DONE;
            }
            sqlite3_finalize(st);
            st = nullptr;
        }
        // INSERT OR IGNORE succeeds even when the text is already there; 0 changed rows is what
        // reveals the replay. The rollback also undoes the DELETE above, leaving the removal of
        // old texts to a later add.
        if (ok && sqlite3_changes(db_) == 0) {
            Exec("ROLLBACK");
            out.kind = AddOutcome::Replayed;
            return out;
        }
        if (ok) {
            // RETURNING gives the new total from the same statement. It must be read before the
            // finalize, which ends the life of the column value.
            ok = Step(&st, "UPDATE donation_total SET grams = grams + ?1 WHERE id = 1 RETURNING grams", {grams}) ==
                 SQLITE_ROW;
            if (ok) out.total = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
        if (!ok || !Exec("COMMIT")) {
            // The message is read before the ROLLBACK, which would replace it.
            out.error = sqlite3_errmsg(db_);
            Exec("ROLLBACK");
            out.kind = AddOutcome::Failed;
            return out;
        }
        out.kind = AddOutcome::Added;
        return out;
    }

private:
    bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // Returns with the statement still open so that the caller can read its columns; the caller
    // must finalize it, also after an error. Parameters are numbered from 1, so the first argument
    // goes to ?1.
    int Step(sqlite3_stmt** st, const char* sql, std::initializer_list<int64_t> args) {
        if (sqlite3_prepare_v2(db_, sql, -1, st, nullptr) != SQLITE_OK) return SQLITE_ERROR;
        int i = 1;
        for (int64_t a : args) sqlite3_bind_int64(*st, i++, a);
        return sqlite3_step(*st);
    }
    AddOutcome& Fail(AddOutcome& out) {
        out.kind = AddOutcome::Failed;
        out.error = sqlite3_errmsg(db_);
        return out;
    }

    sqlite3* db_;
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<FoodStore> OpenSqliteFoodStore(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open can still yield a handle, which holds the message and has to be closed
        // once that has been read.
        error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to 10 seconds for another process's lock. It is set before the statements below so
    // that they wait too.
    sqlite3_busy_timeout(db, 10000);
    char* msg = nullptr;
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, kSchema, nullptr, nullptr, &msg) != SQLITE_OK) {
        error = "cannot prepare " + path + ": " + (msg ? msg : sqlite3_errmsg(db));
        sqlite3_free(msg);
        sqlite3_close(db);
        return nullptr;
    }
    return std::make_unique<SqliteFoodStore>(db);
}

std::unique_ptr<FoodStore> OpenFoodStore(const std::string& url, std::string& error) {
    // Only the "sqlite:" prefix is cut off, so "sqlite:/tmp/food.db" opens "/tmp/food.db";
    // PostgreSQL gets the whole address.
    if (url.rfind("sqlite:", 0) == 0) return OpenSqliteFoodStore(url.substr(7), error);
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return OpenPgFoodStore(url, error);
    error = "the database address must be sqlite:PATH or postgresql://... (got \"" + url + "\")";
    return nullptr;
}

}  // namespace donation
