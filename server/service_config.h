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
//   server.ratelimit.auth.burst   calls at once per address and kind (30); the kinds
//                                 are signup, login (guest and provider) and refresh,
//                                 each with its own bucket
//   server.ratelimit.auth.perminute  refill per minute (60)
//   server.ratelimit.<signup|login|refresh>.burst / .perminute  one kind's own figures
//   server.lockout.failures       wrong guest secrets per account before it is
//                                 locked (10), within
//   server.lockout.minutes        the lockout window (15)
//   server.ratelimit.gamelog.burst / .perminute  game logs per player (20 / 30)
//   server.limits.gamelogs        game logs kept per player, newest first (200)
//   server.sessions.cache.seconds how long a live session is trusted without asking
//                                 the database: 5 for the game's embedded service
//                                 (alone on its database); mewlark-server takes 0
//                                 unless told otherwise
//   server.tables.public.adds     what players may add to public rows: a comma list
//                                 of table.column:step[|step...]
//                                 ("public_userdata.guestnumber:1")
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
    // Seconds a process may trust a session it found live without asking
    // the database again. 0 (mewlark-server's default): asked on every call,
    // so that a session ended by any process is refused everywhere at once;
    // only a service that is alone on its database may cache.
    int64_t sessionCacheSeconds = 0;
    // Per-kind figures; unset kinds take authBurst / authPerMinute.
    std::map<std::string, std::pair<double, double>> authLimits;
    int lockoutFailures = 10;
    int64_t lockoutSeconds = 15 * 60;
    double gameLogBurst = 20;
    double gameLogPerMinute = 30;
    int maxGameLogsPerOwner = 200;
    // "table.column" -> the steps a player may add to it in a public table.
    std::map<std::string, std::set<int64_t>> publicAdds{{"public_userdata.guestnumber", {1}}};
    // Receives one JSON object per admin call (the audit log); may be empty.
    std::function<void(const std::string& line)> audit;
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
