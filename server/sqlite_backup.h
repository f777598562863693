#pragma once
// Online copies of a SQLite database (SQLite's backup API): a backup may be
// taken while servers write to the database; a restore replaces the
// database's whole content with the backup's (stop the servers first).
#include <string>

namespace server {

// Copies the database at dbPath into a new file `to` (which must not exist).
bool BackupSqlite(const std::string& dbPath, const std::string& to, std::string& error);
// Replaces the content of dbPath with the backup at `from`; refuses a backup
// whose schema is newer than this program.
bool RestoreSqlite(const std::string& from, const std::string& dbPath, std::string& error);

}  // namespace server
