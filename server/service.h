#pragma once
// The game-backend service core. Both fronts (HTTP in server/http_front.h
// and the in-process one the game embeds) hand every call to Handle:
//   op       the call's name, e.g. "table/update" (list in server/README.md)
//   body     the JSON request body as text ("" counts as {})
//   context  the bearer access token, the admin key and the caller's address
// and get back an HTTP-style status with a JSON body. Failures carry
// {"errorCode": ..., "message": ...}; a refused call changes nothing.
#include <atomic>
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

private:
    Service(std::unique_ptr<Storage> storage, ServiceConfig config);

    int64_t Now() const;
    bool Authenticate(Call& call, Reply& error);
    std::optional<bool> SessionActiveCached(const std::string& sid);  // nullopt: storage failed
    void ForgetSession(const std::string& sid);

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

    Reply ListTable(Call&, bool publicOnly);
    Reply ListPosts(Call&, const std::string& kind);
    Reply AddPost(Call&, const std::string& kind);
    Reply RemovePost(Call&, const std::string& kind);
    Reply ImportChart(const std::string& name, const std::string& csv);
    std::optional<Ranking> LookupRanking(const std::string& uuid);

    std::unique_ptr<Storage> storage_;
    ServiceConfig config_;
    std::string tokenKey_;
    RateLimiter authLimiter_;
    RateLimiter adminFailures_{10, 10};  // wrong admin keys per address
    std::mutex sessionMu_;
    std::unordered_map<std::string, std::pair<bool, int64_t>> sessionCache_;
    std::mutex rankingMu_;
    std::unordered_map<std::string, Ranking> rankingCache_;
};

}  // namespace server
