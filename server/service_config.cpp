/*
 * Builds what the service starts from out of platform::Config: one ServiceConfig and a list of
 * rankings to seed. Most values are read with the struct's own default as the fallback, so an
 * unset key leaves that default in place. Lists, durations and per-provider blocks need more work:
 * they are split, converted to seconds or checked before they are stored. Bad entries are logged
 * or dropped instead of stopping the start. The two public functions share no state and can be
 * called in either order.
 */
#include "server/service_config.h"

#include "server/service.h"

#include "platform/base/config.h"
#include "platform/base/json.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"

namespace server {
namespace {
// A setting that is present replaces the fallback whole; the two sets are not merged. "a, ,b"
// gives {a, b}, and a setting that is present but blank gives an empty set, which switches the
// default tables off.
std::set<std::string> ListSetting(const std::string& key, const std::set<std::string>& fallback) {
    auto v = platform::Config::Find(key);
    if (!v) return fallback;
    std::set<std::string> out;
    for (auto& part : platform::Split(*v, ',')) {
        std::string t = platform::Trim(part);
        if (!t.empty()) out.insert(t);
    }
    return out;
}
}  // namespace

// The fields issuer, maxJsonDepth, audit and clock are not read from settings; they keep their
// defaults until the caller fills them in.
ServiceConfig ServiceConfig::FromSettings() {
    using platform::Config;
    ServiceConfig c;
    c.tokenKey = Config::Get("server.token.key");
    // A key of 31 characters is dropped and one of 32 is kept. Clearing it makes a short key look
    // the same as an unset one to the code that uses the config.
    if (!c.tokenKey.empty() && c.tokenKey.size() < 32) {
        platform::Log::Warning("settings: server.token.key is shorter than 32 characters; a stored key is used");
        c.tokenKey.clear();
    }
    c.adminKey = Config::Get("server.admin.key");
    c.accessTokenSeconds = Config::GetInt("server.token.access.seconds", c.accessTokenSeconds);
    // Days become seconds here: the default 30 gives 2592000.
    c.refreshTokenSeconds = Config::GetInt("server.token.refresh.days", 30) * 86400;
    c.guestHashIterations = static_cast<int>(Config::GetInt("server.guest.hash.iterations", c.guestHashIterations));
    c.privateTables = ListSetting("server.tables.private", c.privateTables);
    c.publicTables = ListSetting("server.tables.public", c.publicTables);
    c.maxBodyBytes = static_cast<size_t>(Config::GetInt("server.limits.body", static_cast<long long>(c.maxBodyBytes)));
    c.maxAdminBodyBytes =
        static_cast<size_t>(Config::GetInt("server.limits.adminbody", static_cast<long long>(c.maxAdminBodyBytes)));
    c.maxRowBytes = static_cast<size_t>(Config::GetInt("server.limits.row", static_cast<long long>(c.maxRowBytes)));
    c.maxColumnsPerWrite = static_cast<int>(Config::GetInt("server.limits.columns", c.maxColumnsPerWrite));
    c.maxRowsPerOwner = static_cast<int>(Config::GetInt("server.limits.rows", c.maxRowsPerOwner));
    c.maxPageLimit = static_cast<int>(Config::GetInt("server.limits.page", c.maxPageLimit));
    c.maxGameLogBytes =
        static_cast<size_t>(Config::GetInt("server.limits.gamelog", static_cast<long long>(c.maxGameLogBytes)));
    c.authBurst = static_cast<double>(Config::GetInt("server.ratelimit.auth.burst", 30));
    c.authPerMinute = static_cast<double>(Config::GetInt("server.ratelimit.auth.perminute", 60));
    for (const char* kind : {"signup", "login", "refresh"}) {
        std::string base = std::string("server.ratelimit.") + kind + ".";
        // Either figure alone creates the entry, and the other is taken from authBurst or
        // authPerMinute, which must therefore be read first. With only signup.burst = 5 and the
        // defaults, signup gets {5, 60}.
        if (Config::Find(base + "burst") || Config::Find(base + "perminute"))
            c.authLimits[kind] = {static_cast<double>(Config::GetInt(base + "burst", static_cast<long long>(c.authBurst))),
                                  static_cast<double>(Config::GetInt(base + "perminute", static_cast<long long>(c.authPerMinute)))};
    }
    // The fallback here is 5, not the struct's 0, so a config built from settings caches sessions
    // unless it is told otherwise.
    c.sessionCacheSeconds = Config::GetInt("server.sessions.cache.seconds", 5);
    c.lockoutFailures = static_cast<int>(Config::GetInt("server.lockout.failures", c.lockoutFailures));
    // The setting is in minutes and the field in seconds: the default 900 is offered as 15 and
    // stored as 15 * 60 = 900.
    c.lockoutSeconds = Config::GetInt("server.lockout.minutes", c.lockoutSeconds / 60) * 60;
    c.gameLogBurst = static_cast<double>(Config::GetInt("server.ratelimit.gamelog.burst", 20));
    c.gameLogPerMinute = static_cast<double>(Config::GetInt("server.ratelimit.gamelog.perminute", 30));
    c.maxGameLogsPerOwner = static_cast<int>(Config::GetInt("server.limits.gamelogs", c.maxGameLogsPerOwner));
    if (auto adds = Config::Find("server.tables.public.adds")) {
        // A setting that is present replaces the built-in step list, so a blank one lets players
        // add to nothing.
        c.publicAdds.clear();
        for (auto& part : platform::Split(*adds, ',')) {
            std::string item = platform::Trim(part);
            size_t colon = item.find(':');
            if (item.empty()) continue;
            if (colon == std::string::npos) {
                platform::Log::Error("settings: server.tables.public.adds entry '" + item + "' has no ':step'");
                continue;
            }
            // "public_userdata.guestnumber:1|5" becomes the key "public_userdata.guestnumber" with
            // the steps {1, 5}. Steps that do not parse as integers are skipped without a message.
            auto& steps = c.publicAdds[item.substr(0, colon)];
            for (auto& st : platform::Split(item.substr(colon + 1), '|'))
                if (auto v = platform::ParseInt(platform::Trim(st))) steps.insert(*v);
        }
    }
    std::string localKey = Config::Get("signin.local.key");
    for (const char* type : {"google", "facebook", "apple"}) {
        std::string base = std::string("server.idp.") + type + ".";
        IdentityProviderConfig p;
        p.issuer = Config::Get(base + "issuer");
        p.audience = Config::Get(base + "audience");
        // The local key stands in for a provider's missing key, but the provider still needs its
        // own issuer before Enabled accepts it.
        p.hmacKey = Config::Get(base + "key", localKey);
        std::string pemFile = Config::Get(base + "publickeyfile");
        if (!pemFile.empty()) {
            bool ok = false;
            p.publicKeyPem = platform::ReadTextFile(pemFile, &ok);
            // A key file that was named but cannot be read drops the provider, even if it also has
            // an HMAC key.
            if (!ok) {
                platform::Log::Error("settings: cannot read " + base + "publickeyfile; provider " + type +
                                     " is disabled");
                continue;
            }
        }
        if (p.Enabled()) c.providers[type] = p;
    }
    return c;
}

std::vector<SeedRanking> SeedRankingsFromSettings() {
    std::vector<SeedRanking> out;
    auto text = platform::Config::Find("server.seed.rankings");
    if (!text || text->empty()) return out;
    // Parsing runs with exceptions off, so malformed text gives a value that is not an array and
    // ends in the same error as valid JSON of the wrong type.
    platform::Json list = platform::Json::parse(*text, nullptr, false);
    if (!list.is_array()) {
        platform::Log::Error("settings: server.seed.rankings must be a JSON array");
        return out;
    }
    for (auto& e : list) {
        if (!e.is_object()) continue;
        SeedRanking s;
        s.uuid = e.value("uuid", std::string());
        std::string name = e.value("name", std::string());
        // An explicit uuid wins. Otherwise a name such as "weekly" is looked up as
        // ranking.weekly.uuid.
        if (s.uuid.empty() && !name.empty()) s.uuid = platform::Config::Get("ranking." + name + ".uuid");
        s.table = e.value("table", std::string());
        s.column = e.value("column", std::string());
        // An entry without an identifier, table or column is left out without a message, and the
        // rest of the list still counts.
        if (!s.uuid.empty() && !s.table.empty() && !s.column.empty()) out.push_back(s);
    }
    return out;
}

}  // namespace server
