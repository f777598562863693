#pragma once
// The backend service in-process: the same service core as mewlark-server,
// on a SQLite file (default <data folder>/backend.db, setting
// backend.embedded.db). On first open the shipped charts (data/charts) and
// the rankings of server.seed.rankings are put in place. Setting
// backend.embedded.delay.ms (0) makes every call take that much longer, to
// try the game against a slow backend.
#include <string>

#include "platform/backend/service_backend.h"

namespace platform {

class EmbeddedBackend : public ServiceBackend {
public:
    // dbPath "" means the setting / the data folder default; storePath "" means
    // <data folder>/backend_store_embedded.json.
    explicit EmbeddedBackend(std::string dbPath = "", std::string storePath = "");
};

}  // namespace platform
