#pragma once
// Opens the storage named by a database address:
//   sqlite:PATH                      SQLite file (created when missing)
//   postgresql://... or postgres://  PostgreSQL (libpq connection URI)
#include <memory>
#include <string>

#include "server/storage.h"

namespace server {

std::unique_ptr<Storage> OpenStorage(const std::string& url);

}  // namespace server
