#pragma once
// The game's backend: backend.mode "embedded" (default) or "http".
#include <memory>

#include "platform/backend/backend.h"

namespace platform {

std::unique_ptr<Backend> CreateBackend();

}  // namespace platform
