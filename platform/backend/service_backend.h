#pragma once
// The SDK's client side, shared by EmbeddedBackend and HttpBackend: builds
// each call's request, keeps the session (access token in memory; guest id,
// guest secret and refresh token in the SDK store file, readable by the
// user only), refreshes an expired access token once and repeats the call,
// and keeps tokens and secrets out of the results it hands back.
#include <memory>
#include <mutex>
#include <string>

#include "platform/backend/backend.h"
#include "platform/backend/send_queue.h"

namespace platform {

struct TransportReply {
    bool delivered = false;
    int status = 0;
    Json body = Json::object();
    std::string error;  // why it was not delivered
};

// How a call reaches the service.
class BackendTransport {
public:
    virtual ~BackendTransport() = default;
    virtual bool Open(std::string& error) = 0;
    virtual TransportReply Call(const std::string& op, const std::string& body, const std::string& bearer) = 0;
};

class ServiceBackend : public Backend {
public:
    ServiceBackend(std::unique_ptr<BackendTransport> transport, std::string storePath);
    ~ServiceBackend() override;

    BackendResult Initialize() override;
    bool IsInitialized() const override;
    std::string GetUserInDate() const override;
    bool HasUser() const override;
    std::string GetNickname() const override;
    std::string GetSubscriptionType() const override;
    bool IsGuest() const override;

    BackendResult LoginWithStoredToken() override;
    BackendResult GuestLogin(const std::string& reason) override;
    void DeleteGuestInfo() override;
    BackendResult Logout() override;
    BackendResult SignOut(const std::string& reason) override;
    BackendResult GetUserInfo() override;

    BackendResult CheckNicknameDuplication(const std::string& nickname) override;
    BackendResult CreateNickname(const std::string& nickname) override;
    BackendResult UpdateNickname(const std::string& nickname) override;

    BackendResult CheckUserInBackend(const std::string& token, FederationType type) override;
    BackendResult AuthorizeFederation(const std::string& token, FederationType type) override;
    BackendResult ChangeCustomToFederation(const std::string& token, FederationType type) override;

    BackendResult GetMyRows(const std::string& table, int limit = 10, const std::string& offset = "") override;
    BackendResult GetPublicRows(const std::string& table, int limit = 10, const std::string& offset = "") override;
    BackendResult Insert(const std::string& table) override;
    BackendResult Insert(const std::string& table, const BackendParam& param) override;
    BackendResult Update(const std::string& table, const std::string& inDate, const BackendParam& param) override;
    BackendResult UpdateWithCalculation(const std::string& table, const std::string& inDate,
                                        const BackendParam& add) override;

    BackendResult GetChartList() override;
    BackendResult GetChartContents(const std::string& fileId) override;
    BackendResult GetNoticeList(int limit, const std::string& offset = "") override;
    BackendResult GetEventList(int limit, const std::string& offset = "") override;

    BackendResult UpdateUserScore(const std::string& uuid, const std::string& table, const std::string& inDate,
                                  const BackendParam& param) override;
    BackendResult GetMyRank(const std::string& uuid) override;
    BackendResult GetRankList(const std::string& uuid, int limit, int offset) override;

    BackendResult InsertGameLog(const std::string& logType, const BackendParam& param) override;
    BackendResult PutDeviceToken(const std::string& token) override;
    BackendResult DeleteDeviceToken() override;
    BackendResult GetLatestVersion() override;
    BackendResult GetQuestionAuthorize() override;

    void Enqueue(Call call, Completion completion) override;
    void WaitForQueue() override;
    bool WaitForQueueFor(double seconds) override;
    size_t AbandonQueue() override;

protected:
    BackendTransport& transport() { return *transport_; }

private:
    struct Stored {
        std::string guestId, guestSecret, refreshToken;
    };
    BackendResult Send(const std::string& op, const Json& body, const std::string& bearer);
    // A call that needs the signed-in user.
    BackendResult UserCall(const std::string& op, const Json& body);
    // A sign-in call: adopts the session it returns.
    BackendResult LoginCall(const std::string& op, const Json& body);
    bool RefreshAfterExpiry(const std::string& staleAccessToken);
    void AdoptSession(const Json& body);
    void ClearSession();
    void SaveStore();  // caller holds mu_
    void LoadStore();
    static Json Sanitized(const Json& body);

    std::unique_ptr<BackendTransport> transport_;
    std::string storePath_;
    mutable std::mutex mu_;
    bool initialized_ = false;
    Stored stored_;
    std::string accessToken_, userInDate_, nickname_, subscriptionType_;
    std::mutex refreshMu_;
    std::unique_ptr<BackendSendQueue> queue_;
};

}  // namespace platform
