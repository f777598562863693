#pragma once
// SQLite engine (the default): one file in WAL mode. Writes go through one
// connection on one writer thread, which commits the writes queued at the
// same moment together (each in its own savepoint); reads use a pool of
// connections and never wait for writers. A write is in the WAL before its
// call returns, so it survives a kill of the process (synchronous=NORMAL;
// set server.sqlite.synchronous=FULL to also survive a power cut).
#include <memory>
#include <string>

#include "server/sql.h"
#include "server/storage.h"

namespace server {

struct SqliteOptions {
    std::string path;
    std::string synchronous = "NORMAL";  // NORMAL or FULL
    int readConnections = 16;
    int busyTimeoutMs = 5000;
    int64_t walLimitBytes = 64LL << 20;  // past this, a truncating checkpoint restarts the log
};

// nullptr (and an error in the log) when the file cannot be opened or its
// schema cannot be created.
std::unique_ptr<Storage> OpenSqliteStorage(const SqliteOptions& options);
// The engine alone (migrated), for storage built around it.
std::unique_ptr<SqlEngine> OpenSqliteEngine(const SqliteOptions& options);

}  // namespace server
