/*
 * Implements the Backend calls as JSON requests over a BackendTransport and keeps the session and
 * the SDK store in step with the answers. Calls that need a user go through UserCall, which adds
 * the access token and renews it once when it has expired; sign-ins go through LoginCall, which
 * adopts the new tokens. Both end in Send, which refuses with 503 until Initialize has succeeded.
 * mu_ guards the session fields and stored_, and is not held during a request. refreshMu_ keeps
 * token refreshes one at a time and is taken before mu_, never after it.
 */
#include "platform/backend/service_backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/base/log.h"
#include "platform/base/strings.h"

namespace platform {
namespace {
// These lower-case names are what goes out as federationType, and ChangeCustomToFederation also
// keeps them as the subscription type. They differ from the capitalised FederationTypeName.
const char* ProviderName(FederationType t) {
    switch (t) {
        case FederationType::Google: return "google";
        case FederationType::Facebook: return "facebook";
        case FederationType::Apple: return "apple";
    }
    return "";
}

// Writes the file readable by its owner only, replacing it atomically.
bool WritePrivateFile(const std::string& path, const std::string& text) {
    std::filesystem::path p(path);
    std::error_code ec;
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::string tmp = path + ".tmp";
    // The mode given to open() counts only when the file is created, so the fchmod below also
    // narrows a .tmp file left over from an earlier run.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    // A short write counts as a failure, so a truncated store never replaces the old one.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // The data must be on disk before the rename, or a crash could leave the new name on an
    // incomplete file. The `&& ok` keeps an earlier write failure.
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    // rename() swaps the file in one step: readers see the old store or the new one, and a failure
    // leaves the old one in place.
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

BackendResult NotReady() { return BackendResult::Refused(503, "ServiceNotInitialized", "the backend is not initialised"); }
}  // namespace

ServiceBackend::ServiceBackend(std::unique_ptr<BackendTransport> transport, std::string storePath)
    : transport_(std::move(transport)), storePath_(std::move(storePath)), queue_(std::make_unique<BackendSendQueue>()) {}

// Destroying the queue runs the calls still waiting, and they use the transport and the session,
// so it has to go before the other members.
ServiceBackend::~ServiceBackend() { queue_.reset(); }

BackendResult ServiceBackend::Initialize() {
    std::string error;
    // When the transport cannot open, initialized_ is not set by this call and the store is not
    // read.
    if (!transport_->Open(error)) return BackendResult::Refused(503, "ServiceUnavailable", error);
    std::lock_guard<std::mutex> lock(mu_);
    LoadStore();
    initialized_ = true;
    return BackendResult(200, Json::object());
}

bool ServiceBackend::IsInitialized() const {
    std::lock_guard<std::mutex> lock(mu_);
    return initialized_;
}

std::string ServiceBackend::GetUserInDate() const {
    std::lock_guard<std::mutex> lock(mu_);
    return userInDate_;
}
bool ServiceBackend::HasUser() const {
    std::lock_guard<std::mutex> lock(mu_);
    return !userInDate_.empty();
}
std::string ServiceBackend::GetNickname() const {
    std::lock_guard<std::mutex> lock(mu_);
    return nickname_;
}
std::string ServiceBackend::GetSubscriptionType() const {
    std::lock_guard<std::mutex> lock(mu_);
    return subscriptionType_;
}
bool ServiceBackend::IsGuest() const {
    std::lock_guard<std::mutex> lock(mu_);
    return !stored_.guestId.empty();
}

// The caller holds mu_. A missing file is normal on a first run and leaves stored_ as it is; an
// absent key reads as "".
void ServiceBackend::LoadStore() {
    bool ok = false;
    std::string text = ReadTextFile(storePath_, &ok);
    if (!ok) return;
    Json j = Json::parse(text, nullptr, false);
    if (!j.is_object()) {
        Log::Warning("backend: the SDK store is damaged; starting signed out");
        return;
    }
    stored_.guestId = j.value("guestId", std::string());
    stored_.guestSecret = j.value("guestSecret", std::string());
    stored_.refreshToken = j.value("refreshToken", std::string());
}

// The caller holds mu_, which also keeps two saves from writing the same .tmp file at once. A
// failed write is only logged: the session goes on in memory, but the next run will not find it.
void ServiceBackend::SaveStore() {
    Json j{{"guestId", stored_.guestId}, {"guestSecret", stored_.guestSecret}, {"refreshToken", stored_.refreshToken}};
    if (!WritePrivateFile(storePath_, j.dump())) Log::Error("backend: cannot write the SDK store");
}

// Works on a copy, because AdoptSession needs the full body with the tokens, while callers get
// this one.
Json ServiceBackend::Sanitized(const Json& body) {
    Json out = body;
    if (out.is_object())
        for (const char* k : {"accessToken", "refreshToken", "guestSecret", "guestId"}) out.erase(k);
    return out;
}

// IsInitialized() locks mu_, which is not recursive, so calling this with mu_ held would deadlock.
BackendResult ServiceBackend::Send(const std::string& op, const Json& body, const std::string& bearer) {
    if (!IsInitialized()) return NotReady();
    TransportReply r = transport_->Call(op, body.dump(), bearer);
    if (!r.delivered) return BackendResult::NotDelivered(r.error);
    return BackendResult(r.status, std::move(r.body));
}

// Takes over a successful sign-in or refresh answer. The new refresh token is saved at once, since
// the service rotates it on use and the old one may no longer work on the next run.
void ServiceBackend::AdoptSession(const Json& body) {
    std::lock_guard<std::mutex> lock(mu_);
    accessToken_ = body.value("accessToken", std::string());
    userInDate_ = body.value("inDate", std::string());
    // The nickname is checked by hand because value() throws when the key is present but holds
    // null; here that becomes "".
    auto nick = body.find("nickname");
    nickname_ = nick != body.end() && nick->is_string() ? nick->get<std::string>() : "";
    subscriptionType_ = body.value("subscriptionType", std::string());
    stored_.refreshToken = body.value("refreshToken", std::string());
    // Only an answer with both parts replaces the kept guest, so a plain refresh or a federated
    // login leaves the pair untouched.
    if (body.contains("guestId") && body.contains("guestSecret")) {
        stored_.guestId = body.value("guestId", std::string());
        stored_.guestSecret = body.value("guestSecret", std::string());
    }
    SaveStore();
}

// The guest id and secret stay, so GuestLogin can return to the same account later. The store is
// rewritten only when there was a refresh token to remove.
void ServiceBackend::ClearSession() {
    std::lock_guard<std::mutex> lock(mu_);
    accessToken_.clear();
    userInDate_.clear();
    nickname_.clear();
    subscriptionType_.clear();
    if (!stored_.refreshToken.empty()) {
        stored_.refreshToken.clear();
        SaveStore();
    }
}

// Sends without a bearer, since there may be no session yet. On failure the current session is
// left alone and the error is returned as it came.
BackendResult ServiceBackend::LoginCall(const std::string& op, const Json& body) {
    BackendResult r = Send(op, body, "");
    if (!r.IsSuccess()) return r;
    AdoptSession(r.GetReturnValuetoJSON());
    return BackendResult(r.Status(), Sanitized(r.GetReturnValuetoJSON()));
}

// Returns true when a retry with the current access token makes sense. `stale` is the token the
// service rejected. Example: two threads fail with token A; the first refreshes to B, and the
// second, waiting on refreshMu_, then finds B instead of A and returns true without spending the
// new refresh token.
bool ServiceBackend::RefreshAfterExpiry(const std::string& stale) {
    std::lock_guard<std::mutex> refreshLock(refreshMu_);
    std::string refresh;
    {
        std::lock_guard<std::mutex> lock(mu_);
        // An empty token here means the session was cleared in the meantime, so a retry would be
        // pointless.
        if (accessToken_ != stale) return !accessToken_.empty();  // refreshed meanwhile by another thread
        refresh = stored_.refreshToken;
    }
    if (refresh.empty()) return false;
    BackendResult r = Send("auth/refresh", Json{{"refreshToken", refresh}}, "");
    if (r.IsSuccess()) {
        AdoptSession(r.GetReturnValuetoJSON());
        return true;
    }
    // Only a 401 says the refresh token itself was rejected. After a 408 or another error it is
    // kept, so a later call can try again.
    if (r.Status() == 401) ClearSession();
    return false;
}

// Sends at most twice. Example: attempt 0 gets 401 AccessTokenExpired, the refresh succeeds, and
// attempt 1 reads the new token and returns whatever comes back, even another 401.
BackendResult ServiceBackend::UserCall(const std::string& op, const Json& body) {
    for (int attempt = 0;; ++attempt) {
        std::string token;
        {
            std::lock_guard<std::mutex> lock(mu_);
            token = accessToken_;
        }
        // Without a session nothing is sent, so this 401 comes from the SDK and not from the
        // service.
        if (token.empty()) return BackendResult::Refused(401, "BadUnauthorizedException", "sign in first");
        BackendResult r = Send(op, body, token);
        if (attempt == 0 && r.Status() == 401 && r.GetErrorCode() == "AccessTokenExpired" && RefreshAfterExpiry(token))
            continue;
        return r;
    }
}

// ---- sign-in ----

BackendResult ServiceBackend::LoginWithStoredToken() {
    std::string refresh;
    {
        std::lock_guard<std::mutex> lock(mu_);
        refresh = stored_.refreshToken;
    }
    if (!IsInitialized()) return NotReady();
    if (refresh.empty()) return BackendResult::Refused(401, "BadUnauthorizedException", "no sign-in kept on this device");
    std::lock_guard<std::mutex> refreshLock(refreshMu_);
    BackendResult r = LoginCall("auth/refresh", Json{{"refreshToken", refresh}});
    // Any other failure, such as 408 while offline, keeps the stored token for the next start.
    if (r.Status() == 401) ClearSession();
    return r;
}

BackendResult ServiceBackend::GuestLogin(const std::string& reason) {
    Stored s;
    {
        // Copied under the lock and used after it, because LoginCall locks mu_ itself.
        std::lock_guard<std::mutex> lock(mu_);
        s = stored_;
    }
    // A kept guest signs in again and `reason` goes unused; it is sent only with a sign-up, whose
    // answer can bring the id and secret that AdoptSession keeps.
    if (!s.guestId.empty()) return LoginCall("auth/guest/login", Json{{"guestId", s.guestId}, {"guestSecret", s.guestSecret}});
    return LoginCall("auth/guest/signup", Json{{"reason", reason}});
}

// Touches only the guest pair: a running session and its refresh token stay valid on this device,
// while IsGuest() turns false.
void ServiceBackend::DeleteGuestInfo() {
    std::lock_guard<std::mutex> lock(mu_);
    stored_.guestId.clear();
    stored_.guestSecret.clear();
    SaveStore();
}

BackendResult ServiceBackend::Logout() {
    // Must come before ClearSession, which wipes the access token this request needs.
    BackendResult r = UserCall("auth/logout", Json::object());
    ClearSession();  // signed out on this device whatever the service answered
    return r;
}

BackendResult ServiceBackend::SignOut(const std::string& reason) {
    BackendResult r = UserCall("auth/signout", Json{{"reason", reason}});
    // If the service did not close the account, the session stays and the call can be repeated.
    if (r.IsSuccess()) ClearSession();
    return r;
}

BackendResult ServiceBackend::GetUserInfo() {
    BackendResult r = UserCall("user/info", Json::object());
    if (r.IsSuccess()) {
        // A missing row becomes {}: the nickname then reads as "", while the subscription type
        // falls back to the value already held.
        const Json& row = r.GetReturnValuetoJSON().value("row", Json::object());
        std::lock_guard<std::mutex> lock(mu_);
        auto nick = row.find("nickname");
        nickname_ = nick != row.end() && nick->is_string() ? nick->get<std::string>() : "";
        subscriptionType_ = row.value("subscriptionType", subscriptionType_);
    }
    return r;
}

BackendResult ServiceBackend::CheckNicknameDuplication(const std::string& nickname) {
    return UserCall("user/nickname/check", Json{{"nickname", nickname}});
}

BackendResult ServiceBackend::CreateNickname(const std::string& nickname) {
    BackendResult r = UserCall("user/nickname/create", Json{{"nickname", nickname}});
    // The held name changes only once the service accepts it; after a 409 GetNickname() still
    // gives the old one.
    if (r.IsSuccess()) {
        std::lock_guard<std::mutex> lock(mu_);
        nickname_ = nickname;
    }
    return r;
}

BackendResult ServiceBackend::UpdateNickname(const std::string& nickname) {
    BackendResult r = UserCall("user/nickname/update", Json{{"nickname", nickname}});
    if (r.IsSuccess()) {
        std::lock_guard<std::mutex> lock(mu_);
        nickname_ = nickname;
    }
    return r;
}

BackendResult ServiceBackend::CheckUserInBackend(const std::string& token, FederationType type) {
    // Goes straight to Send with no bearer, so it works while signed out and leaves the current
    // session untouched.
    return Send("auth/federation/check", Json{{"federationType", ProviderName(type)}, {"federationToken", token}}, "");
}

BackendResult ServiceBackend::AuthorizeFederation(const std::string& token, FederationType type) {
    return LoginCall("auth/federation/login", Json{{"federationType", ProviderName(type)}, {"federationToken", token}});
}

BackendResult ServiceBackend::ChangeCustomToFederation(const std::string& token, FederationType type) {
    BackendResult r =
        UserCall("auth/federation/convert", Json{{"federationType", ProviderName(type)}, {"federationToken", token}});
    // The tokens stay as they are; only the subscription type held here changes, for example to
    // "google".
    if (r.IsSuccess()) {
        std::lock_guard<std::mutex> lock(mu_);
        subscriptionType_ = ProviderName(type);
    }
    return r;
}

// ---- tables ----

BackendResult ServiceBackend::GetMyRows(const std::string& table, int limit, const std::string& offset) {
    Json body{{"table", table}, {"limit", limit}};
    // The key is left out for the first page; later pages pass the text from
    // LastEvaluatedKeyString().
    if (!offset.empty()) body["offset"] = offset;
    return UserCall("table/mine", body);
}

BackendResult ServiceBackend::GetPublicRows(const std::string& table, int limit, const std::string& offset) {
    Json body{{"table", table}, {"limit", limit}};
    if (!offset.empty()) body["offset"] = offset;
    return UserCall("table/public", body);
}

// Sends no "param" key at all, unlike the overload below, which sends {} for an empty
// BackendParam.
BackendResult ServiceBackend::Insert(const std::string& table) { return UserCall("table/insert", Json{{"table", table}}); }

BackendResult ServiceBackend::Insert(const std::string& table, const BackendParam& param) {
    // BackendParam holds OrderedJson, a different type from the request's Json, so the columns are
    // carried over as text and parsed again.
    return UserCall("table/insert", Json{{"table", table}, {"param", Json::parse(param.ToString())}});
}

BackendResult ServiceBackend::Update(const std::string& table, const std::string& inDate, const BackendParam& param) {
    return UserCall("table/update", Json{{"table", table}, {"inDate", inDate}, {"param", Json::parse(param.ToString())}});
}

BackendResult ServiceBackend::UpdateWithCalculation(const std::string& table, const std::string& inDate,
                                                    const BackendParam& add) {
    // The numbers travel under "add" and the service does the sum, so the caller need not know the
    // current values.
    return UserCall("table/calculate", Json{{"table", table}, {"inDate", inDate}, {"add", Json::parse(add.ToString())}});
}

// ---- charts, notices, events ----

BackendResult ServiceBackend::GetChartList() { return UserCall("chart/list", Json::object()); }

BackendResult ServiceBackend::GetChartContents(const std::string& fileId) {
    return UserCall("chart/get", Json{{"fileId", fileId}});
}

BackendResult ServiceBackend::GetNoticeList(int limit, const std::string& offset) {
    Json body{{"limit", limit}};
    if (!offset.empty()) body["offset"] = offset;
    return UserCall("notice/list", body);
}

BackendResult ServiceBackend::GetEventList(int limit, const std::string& offset) {
    Json body{{"limit", limit}};
    if (!offset.empty()) body["offset"] = offset;
    return UserCall("event/list", body);
}

// ---- rankings ----

BackendResult ServiceBackend::UpdateUserScore(const std::string& uuid, const std::string& table,
                                              const std::string& inDate, const BackendParam& param) {
    return UserCall("rank/update",
                    Json{{"uuid", uuid}, {"table", table}, {"inDate", inDate}, {"param", Json::parse(param.ToString())}});
}

BackendResult ServiceBackend::GetMyRank(const std::string& uuid) { return UserCall("rank/my", Json{{"uuid", uuid}}); }

BackendResult ServiceBackend::GetRankList(const std::string& uuid, int limit, int offset) {
    // The offset is a number here, not a paging key, and is sent even when it is 0.
    return UserCall("rank/list", Json{{"uuid", uuid}, {"limit", limit}, {"offset", offset}});
}

// ---- logs, push, version, support ----

BackendResult ServiceBackend::InsertGameLog(const std::string& logType, const BackendParam& param) {
    return UserCall("gamelog/insert", Json{{"logType", logType}, {"param", Json::parse(param.ToString())}});
}

BackendResult ServiceBackend::PutDeviceToken(const std::string& token) {
    return UserCall("push/register", Json{{"deviceToken", token}});
}

BackendResult ServiceBackend::DeleteDeviceToken() { return UserCall("push/delete", Json::object()); }

// Goes through UserCall, so without a signed-in user it answers 401 and sends nothing.
BackendResult ServiceBackend::GetLatestVersion() { return UserCall("version/latest", Json::object()); }

BackendResult ServiceBackend::GetQuestionAuthorize() { return UserCall("support/authorize", Json::object()); }

// ---- queue ----

void ServiceBackend::Enqueue(Call call, Completion completion) {
    // The call runs later on the worker thread and uses the session of that moment, not the one at
    // queue time. References captured by the caller must therefore still be valid then.
    queue_->Enqueue([this, call = std::move(call)] { return call(*this); }, std::move(completion));
}

// Must not be called from inside a queued call: the worker would wait for its own call to finish
// and never return.
void ServiceBackend::WaitForQueue() { queue_->WaitIdle(); }
bool ServiceBackend::WaitForQueueFor(double seconds) { return queue_->WaitIdleFor(seconds); }
// A call already running is not stopped and still delivers its completion.
size_t ServiceBackend::AbandonQueue() { return queue_->Abandon(); }

}  // namespace platform
