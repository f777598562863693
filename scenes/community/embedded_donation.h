#pragma once
// The game's donation service by default: the service's own code on a
// loopback port inside the process, with a certificate made on first start
// and kept in the data folder, so a player needs nothing running.
//
// Settings: donation.mode "embedded" (default) or "remote"; with "remote",
// donation.address (host[:port]) names the service and donation.pin may pin
// its public key. The cipher key (cipher.key) is shared by the game and the
// service: when none is configured, one is made on first start and kept in
// the data folder ("cipher.key", readable by this user only).
#include <string>

namespace Mewlark::Scenes {

// Starts the in-process service unless the mode is "remote"; false (and the
// reason logged) when it could not start; the gauge then shows its cached
// values and donations fail without changing anything.
bool StartDonationService();
void StopDonationService();

// The cipher key: the configured setting, else the one kept in the data
// folder, else a new one written there. Sets cipher.key for this process.
std::string EnsureCipherKey();

}  // namespace Mewlark::Scenes
