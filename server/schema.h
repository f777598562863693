#pragma once
// The service's database schema, one text for both engines with the
// dialect's type words filled in, as an ordered list of migrations. The
// database records its version (schema_version) and every migration applied
// (schema_migrations). At start Migrate applies the missing ones in order, in
// one transaction under the engine's write lock (PostgreSQL: an advisory lock,
// so of several processes starting together one migrates and the others find
// the work done), and refuses a database newer than this program.
#include <string>
#include <vector>

#include "server/sql.h"

namespace server {

enum class SqlDialect { Sqlite, Postgres };

struct Migration {
    int version;
    const char* what;
    std::string sql;  // statements for the dialect
};

std::vector<Migration> Migrations(SqlDialect dialect);
int LatestSchemaVersion();

// False (and why in `error`) when the database is newer than the program or
// a migration failed; nothing is changed then.
bool Migrate(SqlEngine& engine, SqlDialect dialect, std::string& error);

// The version a database holds (0: no schema yet); -1 when it cannot be read.
int SchemaVersion(SqlEngine& engine);

}  // namespace server
