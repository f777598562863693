/*
 * Brings a database to the current schema. Migrate works in one write transaction: it creates the
 * version tables, reads the recorded version, applies the migrations above it in list order and
 * records the new version, so a failure part way leaves nothing behind. The migration texts are
 * written once, with placeholders that Fill replaces for the engine.
 */
#include "server/schema.h"

#include "platform/base/log.h"
#include "server/in_date.h"

namespace server {
namespace {

// Words that differ between the dialects:
//   {ID}      an integer key the database assigns
//   {BIGINT}  a 64-bit integer
std::string Fill(std::string sql, SqlDialect d) {
    // The search goes on behind the inserted text, so a replacement that contained its own
    // placeholder would not loop.
    auto replace = [&](const std::string& from, const std::string& to) {
        for (size_t p = sql.find(from); p != std::string::npos; p = sql.find(from, p + to.size()))
            sql.replace(p, from.size(), to);
    };
    // In SQLite an INTEGER PRIMARY KEY column is the rowid and gets its value on insert, as
    // BIGSERIAL does in PostgreSQL.
    replace("{ID}", d == SqlDialect::Sqlite ? "INTEGER PRIMARY KEY" : "BIGSERIAL PRIMARY KEY");
    replace("{BIGINT}", d == SqlDialect::Sqlite ? "INTEGER" : "BIGINT");
    return sql;
}

// Version 1 is the schema every database had before versions were recorded
// (IF NOT EXISTS throughout, so such a database takes it as it stands).
const char* kV1 = R"SQL(
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS accounts (
  id {ID},
  in_date TEXT NOT NULL UNIQUE,
  nickname TEXT UNIQUE,
  subscription_type TEXT NOT NULL,
  federation_id TEXT,
  guest_id TEXT UNIQUE,
  guest_secret_hash TEXT,
  created_at TEXT NOT NULL,
  withdrawn_at TEXT,
  withdraw_reason TEXT);
CREATE UNIQUE INDEX IF NOT EXISTS accounts_federation ON accounts (subscription_type, federation_id);
CREATE TABLE IF NOT EXISTS sessions (
  id TEXT PRIMARY KEY,
  account_id {BIGINT} NOT NULL,
  refresh_hash TEXT NOT NULL,
  expires_at {BIGINT} NOT NULL,
  created_at {BIGINT} NOT NULL,
  revoked INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS sessions_account ON sessions (account_id);
CREATE TABLE IF NOT EXISTS user_rows (
  table_name TEXT NOT NULL,
  in_date TEXT NOT NULL,
  owner_id {BIGINT} NOT NULL,
  data TEXT NOT NULL,
  PRIMARY KEY (table_name, in_date));
CREATE INDEX IF NOT EXISTS user_rows_owner ON user_rows (owner_id, table_name, in_date);
CREATE TABLE IF NOT EXISTS rankings (uuid TEXT PRIMARY KEY, table_name TEXT NOT NULL, column_name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS scores (
  ranking_uuid TEXT NOT NULL,
  owner_id {BIGINT} NOT NULL,
  score {BIGINT} NOT NULL,
  seq {BIGINT} NOT NULL,
  PRIMARY KEY (ranking_uuid, owner_id));
CREATE INDEX IF NOT EXISTS scores_order ON scores (ranking_uuid, score DESC, seq, owner_id);
CREATE INDEX IF NOT EXISTS scores_owner ON scores (owner_id);
CREATE TABLE IF NOT EXISTS charts (
  file_id {ID},
  chart_name TEXT NOT NULL,
  rows_json TEXT NOT NULL,
  row_count {BIGINT} NOT NULL,
  created_at TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS charts_name ON charts (chart_name, file_id);
CREATE TABLE IF NOT EXISTS posts (kind TEXT NOT NULL, in_date TEXT NOT NULL, data TEXT NOT NULL,
  PRIMARY KEY (kind, in_date));
CREATE TABLE IF NOT EXISTS game_logs (
  id {ID},
  owner_id {BIGINT} NOT NULL,
  log_type TEXT NOT NULL,
  data TEXT NOT NULL,
  in_date TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS push_tokens (
  owner_id {BIGINT} PRIMARY KEY,
  token TEXT NOT NULL,
  platform TEXT NOT NULL,
  updated_at TEXT NOT NULL);
)SQL";

// Bans; indexes for the session purge and the per-player game-log limit.
const char* kV2 = R"SQL(
ALTER TABLE accounts ADD COLUMN banned_at TEXT;
ALTER TABLE accounts ADD COLUMN ban_reason TEXT;
CREATE INDEX sessions_expiry ON sessions (expires_at);
CREATE INDEX game_logs_owner ON game_logs (owner_id, id);
)SQL";

// These stand outside the migrations because the version must be readable before a migration can
// be chosen; IF NOT EXISTS lets them run at each start.
const char* kVersionTables = R"SQL(
CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, what TEXT NOT NULL, applied_at TEXT NOT NULL);
)SQL";

// No row counts as 0: a new database, or one whose tables were made without a recorded version.
int ReadVersion(SqlTx& tx) {
    auto rows = tx.Query("SELECT version FROM schema_version", {});
    return rows.empty() ? 0 : static_cast<int>(rows[0].Int(0));
}

}  // namespace

// Versions must run 1, 2, 3 without gaps, in ascending order: LatestSchemaVersion counts the
// entries, while Migrate takes the version of the last one. Do not edit an entry that a database
// has already applied, since that database skips it from then on; put the change into a new entry.
std::vector<Migration> Migrations(SqlDialect d) {
    return {
        {1, "accounts, sessions, rows, rankings, charts, posts, logs, push tokens", Fill(kV1, d)},
        {2, "bans; session expiry and game-log indexes", Fill(kV2, d)},
    };
}

int LatestSchemaVersion() { return static_cast<int>(Migrations(SqlDialect::Sqlite).size()); }

bool Migrate(SqlEngine& engine, SqlDialect dialect, std::string& error) {
    auto migrations = Migrations(dialect);
    int latest = migrations.back().version;
    try {
        engine.Write([&](SqlTx& tx) {
            // Held until the transaction ends and taken before the version is read: a second
            // process waits here and then reads the version the first one wrote.
            if (dialect == SqlDialect::Postgres) tx.Query("SELECT pg_advisory_xact_lock(727365)", {});
            tx.Script(kVersionTables);
            int have = ReadVersion(tx);
            if (have > latest) {
                error = "the database has schema version " + std::to_string(have) + ", newer than this program's " +
                        std::to_string(latest) + "; run a newer mewlark-server";
                // Throwing rolls the transaction back; error is already filled, and the handler
                // below keeps that text.
                throw SqlError(false, error);
            }
            for (auto& m : migrations) {
                // A database at version 1 skips entry 1 and runs entry 2. One with tables but no
                // version starts from 0 and runs both; entry 1 then finds its tables present.
                if (m.version <= have) continue;
                tx.Script(m.sql);
                tx.Exec("INSERT INTO schema_migrations (version, what, applied_at) VALUES ($1, $2, $3)",
                        {m.version, m.what, UtcNowText()});
                platform::Log::Info("storage: schema migrated to version " + std::to_string(m.version) + " (" +
                                    m.what + ")");
            }
            // schema_version keeps a single row: inserted the first time, updated later, and left
            // alone when the database is up to date.
            if (have == 0)
                tx.Exec("INSERT INTO schema_version (version) VALUES ($1)", {latest});
            else if (have < latest)
                tx.Exec("UPDATE schema_version SET version = $1", {latest});
        });
    } catch (const std::exception& e) {
        if (error.empty()) error = std::string("schema migration failed: ") + e.what();
        return false;
    }
    return true;
}

int SchemaVersion(SqlEngine& engine) {
    int v = -1;
    try {
        engine.Read([&](SqlTx& tx) {
            // Reaching this line means the read could start, so a query that fails leaves 0, while
            // a failure before it leaves -1.
            v = 0;
            v = ReadVersion(tx);
        });
    } catch (const std::exception&) {
        // no schema_version table: a database without a schema yet (0), or
        // an engine failure (-1); the first read tells which
    }
    return v;
}

}  // namespace server
