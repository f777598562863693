#pragma once
// The game's one session over the game-backend service. It starts the
// sign-in providers and the service, logs the player in with the token kept
// from the last run, creates guest accounts, links an account to Google,
// Apple or Facebook, gives nickless accounts a guest nickname, checks for a
// forced update, registers the push token, opens the support page, and runs
// the actions other parts post until a user is logged in. It also carries the
// per-user table layer (BackendUserTables, inherited under the same names),
// the chart, notice, event and game-log calls, and the ranking calls.
//
// The object lives in the lobby scene and survives scene loads; a second one
// destroys itself. Each frame it pumps the Apple sign-in manager and, while a
// user is logged in (IsInit()), runs every posted action in order and then
// flushes the queued table updates.
//
// Hooks for the rooms above (wired by the scene set-up; unwired defaults in
// brackets): askPopup, the yes/no dialog of the federation flows [answers
// from scriptedAskAnswers, No when none is left]; missionInitialize,
// missionInitializeWithClearCache, badgeClearCacheWithBroadcasting [nothing];
// pushDeviceToken [one token per process]; openQuestionView [not opened].
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/operations_data.h"
#include "online/ranking_data.h"
#include "online/version_parser.h"
#include "platform/backend/backend.h"
#include "platform/base/json.h"
#include "platform/base/log.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/signin/signin.h"
#include "playerdata/backend_user_tables.h"

namespace Quillon {

using FederationType = platform::FederationType;

class BackendServerBehaviour : public platform::Component, public BackendUserTables {
public:
    static constexpr const char* RANK_NAME_DISTANCE = "distance";
    static constexpr const char* RANK_NAME_RESCUE = "rescue";
    static constexpr const char* AppleUserIdKey = "AppleUserId";
    static constexpr int GuestJoinAttempts = 3;
    static constexpr int NicknameRetries = 10;
    static constexpr int GuestNameDraws = 50;

    using Action = std::function<void()>;

    // ---- wiring ----
    // What Start creates. The backend has no default here (the program sets
    // it, usually to platform::CreateBackend from embedded/); unset providers:
    // the desktop ones.
    static inline std::function<std::unique_ptr<platform::Backend>()> backendFactory;
    static inline std::function<platform::signin::SignInProviders()> signInFactory;
    // The yes/no dialog (the ask popup).
    static inline std::function<void(const std::string& message, Action yes, Action no)> askPopup;
    static inline std::deque<bool> scriptedAskAnswers;
    static inline std::vector<std::string> askedMessages;
    // The mission engine and the badges, in the order the session calls them.
    static inline Action missionInitialize;
    static inline Action missionInitializeWithClearCache;
    static inline Action badgeClearCacheWithBroadcasting;
    // The push device token (the analytics and push SDK's).
    static inline std::function<std::string()> pushDeviceToken;
    // The one-to-one question view: (authorisation, user inDate, margins l t r b) -> opened.
    static inline std::function<bool(const std::string&, const std::string&, int, int, int, int)> openQuestionView;

    // ---- session state ----
    static BackendServerBehaviour* Instance() { return instance_; }
    static inline std::deque<Action> postInitQueue;
    static std::map<std::string, RankingConfigure>& rankingConfigures();
    static inline std::string questionAuth;
    static inline std::string myIndate;

    static inline platform::Event<std::string, FederationType> onSuccessFederation;
    static inline platform::Event<std::string, FederationType> onFaildFederation;
    static inline platform::Event<> onRequestFederation;

    // ---- lifecycle ----
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // A user is logged in: the service is initialised, its client holds a
    // user inDate, and the post-login set-up has run.
    static bool IsInit();
    bool IsGuest() const;
    static void PostInitEnqueue(Action action);
    // The end of the process (OnDestroy): sends every queued table update
    // (when a user is logged in) and waits at most `seconds` for the send
    // queue; what is still unsent then is dropped, and its count logged.
    // Returns that count (values left in the table queues plus calls dropped).
    size_t FlushBeforeExit(double seconds);
    static constexpr double ExitWaitSeconds = 5.0;  // setting game.exit.wait.seconds
    platform::Backend* backend() const { return backend_.get(); }
    platform::signin::SignInProviders& providers() { return providers_; }

    // ---- accounts ----
    void OnCompletedInitialize();
    void OnSuccessLogin();
    void JoinGuest();
    // Signs the guest kept on this device in again (no guest kept: JoinGuest).
    // Only an answer that the account is gone (401, 404) leads to a new guest;
    // when the service cannot be reached the kept id and secret stay for the
    // next try. True when a user is logged in afterwards.
    bool LoginKeptGuest();
    // The service answered that the account behind the credentials is gone.
    static bool IsAccountGone(const platform::BackendResult& r);
    void CheckEmptyNickNameToGuestName();
    std::string GetGuestName();
    static int GetGuestNumber();
    void FederationGooglePlayGameService(Action cancel);
    void FederationAppleGameCenter(Action cancel);
    void FederationFacebook();
    void Federation(const std::string& federationToken, FederationType federationType,
                    std::function<void(const std::string&)> onFaildFederation);
    // The session's caches are cleared only when the federation signed in to
    // another account than the one before it (a guest linked to a provider
    // keeps its account, its cached values and the device's settings).
    void OnSuccessFederation(const std::string& federationToken, FederationType federationType);
    static void OnFaildFederation(const std::string& error, FederationType federationType);
    void ClearCache();
    // Ends the session and clears every cache ClearCache clears, so the next
    // account starts from its own values.
    void Logout();
    // 0 current, 1 a forced update to newVer is needed, -1 the check failed.
    int IsNeedForceUpdate(std::string& newVer);
    void SetPush(bool push);
    void OpenCSWebView();

    // ---- user tables (the rest is inherited from BackendUserTables) ----
    void DefaultMyData();

    // ---- charts, notices, events, logs ----
    // The chart's rows read into T (an array of a record type with from_json).
    // A chart missing from the chart list, a failed read or a malformed cell
    // is an error in the log and gives an empty T.
    template <typename T>
    T LoadChartData(const std::string& chartName) {
        std::optional<platform::Json> rows = LoadChartRows(chartName);
        if (!rows) return T{};
        try {
            return rows->get<T>();
        } catch (const platform::Json::exception& e) {
            platform::Log::Error("chart " + chartName + ": " + e.what());
            return T{};
        }
    }
    // The first row of "Operations", read once and kept. On failure (logged)
    // an empty record, and the next call tries again.
    Mewlark::GlobalData::OperationsData GetOperationsData();
    // One page of notices / events read into TList (with `rows` and
    // `LastEvaluatedKey`); absent when the read fails.
    template <typename TList>
    std::optional<TList> GetNoticeList(int count, const std::string& offset = "") {
        return ReadPage<TList>(false, count, offset);
    }
    template <typename TList>
    std::optional<TList> GetEventList(int count, const std::string& offset = "") {
        return ReadPage<TList>(true, count, offset);
    }
    static bool IsJoinEvents(int missionGroupID);
    static void JoinedEvents(int missionGroupID, Completion action);
    static void Log(const std::string& logType, platform::BackendParam param);

    // ---- rankings ----
    void RankingTableInitialize();
    void RankingTableInitialize(RankingConfigure& configure);
    void InserRankData(RankingConfigure& configure, const platform::Json& value);
    static void UpdateRankData(const std::string& rankingName, int value);
    RankingData GetMyRankingData(const std::string& rankingName);
    void GetRankingDataList(const std::string& rankingName, int startRank, int count,
                            std::function<void(std::optional<std::vector<RankingData>>)> onCompleted);

    // Instance state.
    std::map<std::string, std::string> chartFileId;
    std::optional<Mewlark::GlobalData::OperationsData> operations;

private:
    static inline BackendServerBehaviour* instance_ = nullptr;
    void Ask(const std::string& message, Action yes, Action no);
    void FinishFederation(const platform::BackendResult& r, const std::string& token, FederationType type,
                          const std::function<void(const std::string&)>& onFaild, const char* failFormat);
    std::optional<platform::Json> LoadChartRows(const std::string& chartName);
    std::optional<std::pair<platform::Json, std::string>> FetchPage(bool events, int count, const std::string& offset);
    template <typename TList>
    std::optional<TList> ReadPage(bool events, int count, const std::string& offset) {
        auto page = FetchPage(events, count, offset);
        if (!page) return std::nullopt;
        try {
            TList list = page->first.template get<TList>();
            list.LastEvaluatedKey = page->second;
            return list;
        } catch (const platform::Json::exception& e) {
            platform::Log::Error(std::string(events ? "event" : "notice") + " page: " + e.what());
            return std::nullopt;
        }
    }
    static void HookReset();

    std::unique_ptr<platform::Backend> backend_;
    platform::signin::SignInProviders providers_;
    bool started_ = false;
    std::string accountBeforeFederation_;
    bool userReady_ = false;
};

}  // namespace Quillon
