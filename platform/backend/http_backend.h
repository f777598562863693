#pragma once
// Client of a mewlark-server over HTTP+JSON (libcurl). Settings:
//   backend.url         e.g. http://127.0.0.1:8080 (required)
//   backend.timeout.ms  per call (15000)
//   backend.cafile      CA bundle for an https address
//   backend.pinnedkey   optional pinned server public key ("sha256//...")
#include <string>

#include "platform/backend/service_backend.h"

namespace platform {

class HttpBackend : public ServiceBackend {
public:
    // url "" means the setting backend.url; storePath "" means
    // <data folder>/backend_store_http.json.
    explicit HttpBackend(std::string url = "", std::string storePath = "");
};

}  // namespace platform
