#pragma once
// The game-backend service core. Both fronts (HTTP in server/http_front.h
// and the in-process one the game embeds) hand every call to Handle:
//   op       the call's name, e.g. "table/update" (list in server/README.md)
//   body     the JSON request body as text ("" counts as {})
//   context  the bearer access token, the admin key and the caller's address
// and get back an HTTP-style status with a JSON body. Failures carry
// {"errorCode": ..., "message": ...}; a refused call changes nothing.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/json.h"
#include "server/rate_limiter.h"
#include "server/service_config.h"
#include "server/storage.h"

namespace server {

using platform::Json;

struct CallContext {
    std::string bearer;    // access token ("" when none)
    std::string adminKey;  // admin key presented ("" when none)
    std::string address;   // client address; "" for in-process calls (not rate limited)
};

struct Reply {
    int status = 200;
    Json body = Json::object();
    int retryAfterSeconds = 0;  // > 0: the front sends Retry-After (429, 503)
};

struct SeedRanking {
    std::string uuid;
    std::string table;
    std::string column;
};

class Service {
public:
    // nullptr when the storage cannot provide the token key.
    static std::unique_ptr<Service> Create(std::unique_ptr<Storage> storage, ServiceConfig config);

    Reply Handle(std::string_view op, std::string_view body, const CallContext& context);

    // Imports every <name>.csv of `dir` whose chart does not exist yet, and
    // creates the listed rankings that do not exist yet. Returns how many
    // charts and rankings were added.
    int SeedCharts(const std::string& dir);
    int SeedRankings(const std::vector<SeedRanking>& rankings);
    // Deletes expired and ended sessions; returns how many (-1: storage failed).
    int64_t PurgeSessions();
    // Adds the notices and events of a JSON file ({"notices": [...], "events":
    // [...]}, each an add-notice / add-event body) when the service has none of
    // either yet, so a new service starts with the shipped ones. Returns how
    // many were added; a malformed file adds nothing (logged).
    int SeedPosts(const std::string& file);

    Storage& storage() { return *storage_; }
    const ServiceConfig& config() const { return config_; }
    size_t MaxRequestBytes() const { return std::max(config_.maxBodyBytes, config_.maxAdminBodyBytes); }

    struct Call;
    using Handler = Reply (Service::*)(Call&);
    enum class Access { Login, User, Admin };
    struct OpInfo {
        Access access;
        Handler handler;
    };
    // True for the calls Handle serves ("table/update", ...).
    bool KnowsCall(std::string_view op) const;
    // True when the storage answers (the readiness check).
    bool Ready();

private:
    static const std::unordered_map<std::string_view, OpInfo>& Ops();
    Service(std::unique_ptr<Storage> storage, ServiceConfig config);

    int64_t Now() const;
    bool Authenticate(Call& call, Reply& error);
    Reply CheckAdminKey(const CallContext& ctx);
    std::optional<bool> SessionActive(const std::string& sid, int64_t accountId);  // nullopt: storage failed
    void ForgetSession(const std::string& sid);
    void ForgetAccountSessions(int64_t accountId);
    void Audit(std::string_view op, const CallContext& ctx, const Json& body, int status);

    // Issues a new session for the account: access and refresh tokens.
    Json IssueSession(const Account& account, Reply& error, bool& ok);
    Json TokenReply(const Account& account, const std::string& sid, const std::string& refreshSecret);
    std::string AccessToken(int64_t accountId, const std::string& sid);
    bool VerifyProvider(const std::string& type, const std::string& token, std::string& subject, Reply& error);

    Reply GuestSignup(Call&);
    Reply GuestLogin(Call&);
    Reply Refresh(Call&);
    Reply Logout(Call&);
    Reply SignOut(Call&);
    Reply FederationCheck(Call&);
    Reply FederationLogin(Call&);
    Reply FederationConvert(Call&);
    Reply UserInfo(Call&);
    Reply NicknameCheck(Call&);
    Reply NicknameSet(Call&);
    Reply TableMine(Call&);
    Reply TablePublic(Call&);
    Reply TableInsert(Call&);
    Reply TableUpdate(Call&);
    Reply TableCalculate(Call&);
    Reply ChartList(Call&);
    Reply ChartGet(Call&);
    Reply NoticeList(Call&);
    Reply EventList(Call&);
    Reply RankUpdate(Call&);
    Reply RankMy(Call&);
    Reply RankList(Call&);
    Reply GameLogInsert(Call&);
    Reply PushRegister(Call&);
    Reply PushDelete(Call&);
    Reply VersionLatest(Call&);
    Reply SupportAuthorize(Call&);
    Reply AdminChartImport(Call&);
    Reply AdminNoticeAdd(Call&);
    Reply AdminNoticeRemove(Call&);
    Reply AdminEventAdd(Call&);
    Reply AdminEventRemove(Call&);
    Reply AdminVersionSet(Call&);
    Reply AdminRankingCreate(Call&);
    Reply AdminRankingList(Call&);
    Reply AdminAccountBan(Call&);
    Reply AdminAccountUnban(Call&);
    Reply AdminAccountEndSessions(Call&);
    Account AdminTarget(Call&);

    Reply ListTable(Call&, bool publicOnly);
    Reply ListPosts(Call&, const std::string& kind);
    Reply AddPost(Call&, const std::string& kind);
    Reply RemovePost(Call&, const std::string& kind);
    Reply ImportChart(const std::string& name, const std::string& csv);
    std::optional<Ranking> LookupRanking(const std::string& uuid);

    std::unique_ptr<Storage> storage_;
    ServiceConfig config_;
    std::string tokenKey_;
    // Sign-in calls per address, one bucket set per kind: "signup", "login", "refresh".
    std::map<std::string, std::unique_ptr<RateLimiter>> authLimiters_;
    RateLimiter guestFailures_;          // wrong secrets per guest account
    RateLimiter gameLogs_;               // game logs per player
    RateLimiter adminFailures_{10, 10};  // wrong admin keys per address
    struct CachedSession {
        bool active;
        int64_t checkedAt;
        int64_t accountId;
    };
    std::mutex sessionMu_;
    std::unordered_map<std::string, CachedSession> sessionCache_;  // only with sessionCacheSeconds > 0
    std::mutex rankingMu_;
    std::unordered_map<std::string, Ranking> rankingCache_;
};

}  // namespace server
