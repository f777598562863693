#pragma once
// A key that differs per deployment (a token signing key, the text cipher's
// key): the configured setting when there is one, else a random key made on
// first use and kept in the data folder (keys/<setting>, readable by its
// owner only), so later starts use the same key. The key found or made is
// put into the settings, so every part of the process (the game and the
// in-process service) reads the same value.
#include <cstddef>
#include <string>

namespace platform::crypto {

// Letters and digits, `length` of them when generated. Empty, with an error
// in the log, when no key is configured and none can be kept.
std::string DeploymentKey(const std::string& setting, std::size_t length);

// Where a generated key of that setting is kept.
std::string DeploymentKeyPath(const std::string& setting);

}  // namespace platform::crypto
