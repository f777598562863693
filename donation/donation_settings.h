#pragma once
// The service's settings from the deployment configuration (platform::Config):
// cipher.key (required, 16 bytes), donation.food_per_donation,
// donation.goal and donation.pages.
#include <optional>
#include <string>

#include "donation/donation_service.h"

namespace donation {

inline constexpr const char* kCipherKeySetting = "cipher.key";

// Absent with a message naming the setting to give when one is missing or wrong.
std::optional<ServiceSettings> ServiceSettingsFromConfig(std::string& error);

}  // namespace donation
