/*
 * Builds ServiceSettings from the configuration, all or nothing: the first bad value ends the
 * reading with an error text and no result.
 */
#include "donation/donation_settings.h"

#include "platform/base/config.h"

namespace donation {

// authWindowSeconds is not read from the configuration and keeps its default of 300.
std::optional<ServiceSettings> ServiceSettingsFromConfig(std::string& error) {
    using platform::Config;
    ServiceSettings s;
    s.cipherKey = Config::Get(kCipherKeySetting);
    if (s.cipherKey.empty()) {
        error = "no cipher key: give the setting cipher.key (16 characters, the same as the game's), "
                "e.g. MEWLARK_CIPHER_KEY=... or --set cipher.key=...";
        return std::nullopt;
    }
    // The length is counted in bytes, so 16 Korean letters in UTF-8 would count as 48 and be
    // refused.
    if (s.cipherKey.size() != 16) {
        error = "the setting cipher.key must be 16 single-byte characters (it has " +
                std::to_string(s.cipherKey.size()) + " bytes)";
        return std::nullopt;
    }
    s.foodPerDonation = Config::GetInt("donation.food_per_donation", 1000);
    s.goal = Config::GetInt("donation.goal", 100000);
    if (s.foodPerDonation <= 0 || s.goal <= 0) {
        error = "the settings donation.food_per_donation and donation.goal must be positive numbers of grams";
        return std::nullopt;
    }
    s.pagesDir = Config::Get("donation.pages", platform::ResourceDir() + "/web");
    return s;
}

}  // namespace donation
