#pragma once
// PostgreSQL engine (libpqxx): a pool of connections, one transaction per
// storage call. Row locks (SELECT ... FOR UPDATE on the acting account)
// serialise one player's writes while different players write in parallel.
// Several mewlark-server processes may share one database.
#include <memory>
#include <string>

#include "server/sql.h"
#include "server/storage.h"

namespace server {

struct PgOptions {
    std::string url;  // postgresql://user@host:port/db?options=...
    int connections = 64;
};

// nullptr (and an error in the log) when the database cannot be reached or
// its schema cannot be created.
std::unique_ptr<Storage> OpenPgStorage(const PgOptions& options);
// The engine alone (migrated), for storage built around it.
std::unique_ptr<SqlEngine> OpenPgEngine(const PgOptions& options);

}  // namespace server
