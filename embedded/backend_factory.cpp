/*
 * Reads one setting and builds the matching backend, which the caller then owns.
 */
#include "embedded/backend_factory.h"

#include "embedded/embedded_backend.h"
#include "platform/backend/http_backend.h"
#include "platform/base/config.h"
#include "platform/base/log.h"

namespace platform {

std::unique_ptr<Backend> CreateBackend() {
    std::string mode = Config::Get("backend.mode", "embedded");
    if (mode == "http") return std::make_unique<HttpBackend>();
    // The match is exact: "HTTP" lands here, logs the warning and still gets the embedded backend.
    if (mode != "embedded") Log::Warning("settings: backend.mode '" + mode + "' is unknown; using the embedded backend");
    return std::make_unique<EmbeddedBackend>();
}

}  // namespace platform
