/*
 * Picks the storage engine by the scheme of the database address and fills its options from the
 * settings; an unknown scheme or an empty SQLite path is logged and gives nullptr.
 */
#include "server/open_storage.h"

#include "platform/base/config.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "server/pg_storage.h"
#include "server/sqlite_storage.h"

namespace server {

std::unique_ptr<Storage> OpenStorage(const std::string& url) {
    using platform::Config;
    using platform::StartsWith;
    if (StartsWith(url, "sqlite:")) {
        SqliteOptions o;
        // 7 is the length of "sqlite:", so "sqlite:/data/a.db" gives /data/a.db. PostgreSQL below
        // gets its address whole, scheme included.
        o.path = url.substr(7);
        o.synchronous = Config::Get("server.sqlite.synchronous", "NORMAL");
        o.readConnections = static_cast<int>(Config::GetInt("server.sqlite.readers", 16));
        // The default already in the options stands when the setting is missing.
        o.walLimitBytes = Config::GetInt("server.sqlite.walmax", o.walLimitBytes);
        if (o.path.empty()) {
            platform::Log::Error("storage: sqlite: needs a file path");
            return nullptr;
        }
        return OpenSqliteStorage(o);
    }
    if (StartsWith(url, "postgresql://") || StartsWith(url, "postgres://")) {
        PgOptions o;
        o.url = url;
        // One connection per request thread by default: commits wait for the WAL
        // flush, so fewer connections than threads caps the write rate.
        o.connections = static_cast<int>(Config::GetInt("server.pg.pool", Config::GetInt("server.threads", 64)));
        return OpenPgStorage(o);
    }
    platform::Log::Error("storage: the database address must start with sqlite: or postgresql://");
    return nullptr;
}

}  // namespace server
