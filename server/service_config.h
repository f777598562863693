#pragma once
// The service's settings, read from platform::Config. Keys (all optional):
//   server.token.key              access-token signing key (>= 32 chars); unset: a
//                                 random key kept in the database (shared by every
//                                 process on it)
//   server.token.access.seconds   access-token lifetime (900)
//   server.token.refresh.days     refresh-token lifetime (30)
//   server.admin.key              admin key; unset: admin commands are refused
//   server.guest.hash.iterations  PBKDF2 iterations for guest secrets (1000)
//   server.tables.private         comma list of per-user tables
//   server.tables.public          comma list of public tables
//   server.limits.body            request body bytes (65536)
//   server.limits.adminbody       admin request body bytes (4194304)
//   server.limits.row             stored row bytes (65536)
//   server.limits.columns         columns per write (100)
//   server.limits.rows            rows per player per table (100)
//   server.limits.page            largest page (100)
//   server.limits.gamelog         game-log parameter bytes (8192)
//   server.ratelimit.auth.burst   sign-up/login calls at once per address (30)
//   server.ratelimit.auth.perminute  refill per minute (60)
//   server.idp.<google|facebook|apple>.issuer / .audience / .key / .publickeyfile
//                                 identity providers whose tokens are accepted;
//                                 .key is an HS256 key (falls back to
//                                 signin.local.key), .publickeyfile a PEM (RS256)
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace server {

struct IdentityProviderConfig {
    std::string issuer;
    std::string audience;
    std::string hmacKey;
    std::string publicKeyPem;
    bool Enabled() const { return !issuer.empty() && (!hmacKey.empty() || !publicKeyPem.empty()); }
};

struct ServiceConfig {
    std::string tokenKey;
    std::string adminKey;
    std::string issuer = "mewlark-server";
    int64_t accessTokenSeconds = 900;
    int64_t refreshTokenSeconds = 30LL * 86400;
    int guestHashIterations = 1000;
    std::set<std::string> privateTables{"userdata", "mission", "event", "distance", "rescue"};
    std::set<std::string> publicTables{"public_userdata"};
    size_t maxBodyBytes = 65536;
    size_t maxAdminBodyBytes = 4 * 1024 * 1024;
    size_t maxRowBytes = 65536;
    int maxJsonDepth = 16;
    int maxColumnsPerWrite = 100;
    int maxRowsPerOwner = 100;
    int maxPageLimit = 100;
    size_t maxGameLogBytes = 8192;
    double authBurst = 30;
    double authPerMinute = 60;
    int64_t sessionCacheSeconds = 5;
    std::map<std::string, IdentityProviderConfig> providers;  // "google", "facebook", "apple"
    // Unix seconds; tests replace it to move time.
    std::function<int64_t()> clock;

    static ServiceConfig FromSettings();
};

}  // namespace server

namespace server {
struct SeedRanking;
// Rankings the service creates at start when they are missing, from
// server.seed.rankings: a JSON array of {"name", "table", "column"} (the
// identifier is the setting ranking.<name>.uuid) or {"uuid", "table", "column"}.
std::vector<SeedRanking> SeedRankingsFromSettings();
}  // namespace server
