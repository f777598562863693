#pragma once
// The game-backend SDK: one interface for every call the game makes to the
// backend service, with two implementations chosen by the setting
// backend.mode (see CreateBackend in embedded/backend_factory.h):
//   EmbeddedBackend  the service core in-process on a SQLite file in the data
//                    folder (the default; needs nothing running)
//   HttpBackend      a client of mewlark-server at backend.url
//
// Blocking calls block the caller until the service answers. Queued calls go
// through Enqueue: one at a time, in the order queued, on the SDK's worker
// thread; each completion runs on the main thread when the frame drains
// platform::MainThreadDispatcher (tests call Drain() themselves).
//
// Every call returns a BackendResult: IsSuccess(), GetStatusCode() ("200",
// "204", "401", "404", "409", ...; "408" when the service could not be
// reached), GetErrorCode(), GetMessage(), ToString() (for logs; never holds
// tokens or secrets), GetReturnValuetoJSON() (rows as typed cells, e.g.
// {"S": "text"}, {"N": "12"}), GetFlattenJSON() (the same with plain values),
// FlattenRows() (the flattened "rows" array), GetInDate() (of an inserted
// row) and LastEvaluatedKeyString() (paging key; "" on the last page).
//
// Calls (arguments -> what the returned JSON holds):
//   Initialize()                           opens the SDK store / the embedded service
//   LoginWithStoredToken()                 signs in with the refresh token kept from the
//                                          last run (rotated on use); 401 when none works
//   GuestLogin(reason)                     signs in the guest kept on this device, or signs
//                                          up a new guest and keeps its id and secret
//   IsGuest()                              a guest id is kept on this device
//   DeleteGuestInfo()                      forgets the kept guest id and secret
//   GetUserInDate(), GetNickname(), GetSubscriptionType()   the signed-in user ("" when none)
//   Logout()                               ends the session (the guest id stays)
//   SignOut(reason)                        closes the account (its rows go)
//   GetUserInfo()                          {"row": {"inDate", "nickname", "subscriptionType"
//                                          ("customSignUp", "google", "facebook", "apple"),
//                                          "federationId", ...}}
//   CheckNicknameDuplication(nick)         "200" free, "409" taken, "400" not allowed
//   CreateNickname(nick), UpdateNickname(nick)   "409" taken
//   CheckUserInBackend(token, type)        "200" an account exists for the provider
//                                          token, "204" none
//   AuthorizeFederation(token, type)       signs in to that account, or signs up a new one
//   ChangeCustomToFederation(token, type)  turns the signed-in guest into a federated account
//   GetMyRows(table[, limit, offset])      my rows: {"rows": [...]} each with "inDate" {"S"}
//   GetPublicRows(table[, limit, offset])  every player's rows of a public table
//   Insert(table[, param])                 new row; GetInDate() is its in-date
//   Update(table, inDate, param)           sets the columns of my row
//   UpdateWithCalculation(table, inDate, add)   adds the numbers in `add` to the columns
//   GetChartList()                         rows {"chartName", "selectedChartFileId"}
//   GetChartContents(fileId)               the chart's rows (every cell is text)
//   GetNoticeList(limit[, offset]), GetEventList(limit[, offset])   newest first;
//                                          pass LastEvaluatedKeyString() as offset
//   UpdateUserScore(uuid, table, inDate, param)   param holds the ranking's column
//   GetMyRank(uuid)                        rows[0] {"nickname", "score", "rank"}; "404" no score
//   GetRankList(uuid, limit, offset)       rows {"nickname", "score", "rank"}, offset from 0
//   InsertGameLog(logType, param)
//   PutDeviceToken(token), DeleteDeviceToken()
//   GetLatestVersion()                     {"version": "1.2.3", "type": 1 or 2 (forced)}
//   GetQuestionAuthorize()                 {"authorize": text for the support page}
//   Enqueue(call, completion)              queued form of any call above
#include <functional>
#include <string>
#include <vector>

#include "platform/base/json.h"

namespace platform {

enum class FederationType { Google = 0, Facebook = 1, Apple = 2 };
const char* FederationTypeName(FederationType type);  // "Google", "Facebook", "Apple"

// The ordered column set of a row insert or update.
class BackendParam {
public:
    bool Contains(const std::string& column) const { return values_.contains(column); }
    // Sets the column, adding it when new.
    void Set(const std::string& column, Json value) { values_[column] = std::move(value); }
    void Add(const std::string& column, Json value) { values_[column] = std::move(value); }
    void Remove(const std::string& column) { values_.erase(column); }
    size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    std::vector<std::string> Keys() const;
    const OrderedJson& Values() const { return values_; }
    std::string ToString() const { return values_.dump(); }

private:
    OrderedJson values_ = OrderedJson::object();
};

class BackendResult {
public:
    BackendResult() = default;
    BackendResult(int status, Json body);
    // A call that did not reach the service (status "408").
    static BackendResult NotDelivered(const std::string& why);
    // A call refused before it was sent (status and code given).
    static BackendResult Refused(int status, const std::string& errorCode, const std::string& message);

    bool IsSuccess() const { return status_ >= 200 && status_ < 300; }
    const std::string& GetStatusCode() const { return statusText_; }
    int Status() const { return status_; }
    const std::string& GetErrorCode() const { return errorCode_; }
    const std::string& GetMessage() const { return message_; }
    std::string ToString() const;
    const Json& GetReturnValuetoJSON() const { return body_; }
    Json GetFlattenJSON() const;
    Json FlattenRows() const;
    std::string GetInDate() const;
    std::string LastEvaluatedKeyString() const;

private:
    int status_ = 0;
    std::string statusText_ = "0";
    std::string errorCode_;
    std::string message_;
    Json body_ = Json::object();
};

class Backend {
public:
    using Call = std::function<BackendResult(Backend&)>;
    using Completion = std::function<void(const BackendResult&)>;

    virtual ~Backend() = default;

    virtual BackendResult Initialize() = 0;
    virtual bool IsInitialized() const = 0;

    // The signed-in user as the SDK holds it ("" when nobody is signed in).
    virtual std::string GetUserInDate() const = 0;
    // A user is signed in (GetUserInDate() is not empty), without copying the text.
    virtual bool HasUser() const { return !GetUserInDate().empty(); }
    virtual std::string GetNickname() const = 0;
    virtual std::string GetSubscriptionType() const = 0;
    virtual bool IsGuest() const = 0;

    virtual BackendResult LoginWithStoredToken() = 0;
    virtual BackendResult GuestLogin(const std::string& reason) = 0;
    virtual void DeleteGuestInfo() = 0;
    virtual BackendResult Logout() = 0;
    virtual BackendResult SignOut(const std::string& reason) = 0;
    virtual BackendResult GetUserInfo() = 0;

    virtual BackendResult CheckNicknameDuplication(const std::string& nickname) = 0;
    virtual BackendResult CreateNickname(const std::string& nickname) = 0;
    virtual BackendResult UpdateNickname(const std::string& nickname) = 0;

    virtual BackendResult CheckUserInBackend(const std::string& token, FederationType type) = 0;
    virtual BackendResult AuthorizeFederation(const std::string& token, FederationType type) = 0;
    virtual BackendResult ChangeCustomToFederation(const std::string& token, FederationType type) = 0;

    virtual BackendResult GetMyRows(const std::string& table, int limit = 10, const std::string& offset = "") = 0;
    virtual BackendResult GetPublicRows(const std::string& table, int limit = 10, const std::string& offset = "") = 0;
    virtual BackendResult Insert(const std::string& table) = 0;
    virtual BackendResult Insert(const std::string& table, const BackendParam& param) = 0;
    virtual BackendResult Update(const std::string& table, const std::string& inDate, const BackendParam& param) = 0;
    virtual BackendResult UpdateWithCalculation(const std::string& table, const std::string& inDate,
                                                const BackendParam& add) = 0;

    virtual BackendResult GetChartList() = 0;
    virtual BackendResult GetChartContents(const std::string& fileId) = 0;
    virtual BackendResult GetNoticeList(int limit, const std::string& offset = "") = 0;
    virtual BackendResult GetEventList(int limit, const std::string& offset = "") = 0;

    virtual BackendResult UpdateUserScore(const std::string& uuid, const std::string& table, const std::string& inDate,
                                          const BackendParam& param) = 0;
    virtual BackendResult GetMyRank(const std::string& uuid) = 0;
    virtual BackendResult GetRankList(const std::string& uuid, int limit, int offset) = 0;

    virtual BackendResult InsertGameLog(const std::string& logType, const BackendParam& param) = 0;
    virtual BackendResult PutDeviceToken(const std::string& token) = 0;
    virtual BackendResult DeleteDeviceToken() = 0;
    virtual BackendResult GetLatestVersion() = 0;
    virtual BackendResult GetQuestionAuthorize() = 0;

    // Queues `call` (run on the SDK's worker, after every call queued before
    // it); `completion` then runs on the main thread.
    virtual void Enqueue(Call call, Completion completion) = 0;
    // Blocks until every queued call has run (their completions may still
    // wait for the main thread).
    virtual void WaitForQueue() = 0;
    // The same for at most `seconds`; true when every queued call has run.
    virtual bool WaitForQueueFor(double seconds) {
        (void)seconds;
        WaitForQueue();
        return true;
    }
    // Drops the queued calls that have not started (their completions never
    // run) and returns how many there were.
    virtual size_t AbandonQueue() { return 0; }
};

}  // namespace platform
