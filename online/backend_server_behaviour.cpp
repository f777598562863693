// Index of this file:
// [SECTION] lifecycle
// [SECTION] login
// [SECTION] federation
// [SECTION] version, push, support
// [SECTION] default user data
// [SECTION] charts, notices, events, logs
// [SECTION] rankings

#include "online/backend_server_behaviour.h"

#include "platform/base/config.h"
#include "platform/base/dispatcher.h"
#include "platform/base/strings.h"
#include "platform/core/app.h"
#include "platform/core/engine.h"
#include "platform/core/prefs.h"
#include "platform/core/time.h"
#include "platform/crypto/crypto.h"
#include "platform/signin/local_identity_provider.h"
#include "playerdata/player_data.h"
#include "playerdata/player_settings.h"
#include "playerdata/user_default_data.h"
#include "playerdata/util.h"

namespace Quillon {

using platform::BackendParam;
using platform::BackendResult;
using platform::Format;
using platform::Json;
using Mewlark::Util;
using L = platform::Log;
namespace signin = platform::signin;

namespace {

const char* BoolText(bool b) { return b ? "True" : "False"; }

// A non-object, a missing key and a value that is not text all give an empty string, so callers
// have a single failure case to test. Using obj.end() for a non-object keeps find() off arrays and
// null.
std::string TextMember(const Json& obj, const char* key) {
    auto it = obj.is_object() ? obj.find(key) : obj.end();
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The last field, the player's row in-date, starts empty. RankingTableInitialize reads empty as
// "row not found yet" and looks it up after login.
std::map<std::string, RankingConfigure> DefaultRankings() {
    std::map<std::string, RankingConfigure> m;
    m[BackendServerBehaviour::RANK_NAME_DISTANCE] =
        RankingConfigure{"distance", "distance", platform::Config::Get("ranking.distance.uuid"), ""};
    m[BackendServerBehaviour::RANK_NAME_RESCUE] =
        RankingConfigure{"rescue", "rescue", platform::Config::Get("ranking.rescue.uuid"), ""};
    return m;
}

// The optional tells "not built yet" from "built", so the configuration is read at first use and
// read again after an engine reset empties it.
std::optional<std::map<std::string, RankingConfigure>>& Rankings() {
    static std::optional<std::map<std::string, RankingConfigure>> r;
    return r;
}

}  // namespace

// Hooking the reset first makes sure a map built here is also dropped by the next reset. A
// reference taken from this map is valid until then, so code that runs later copies what it needs.
std::map<std::string, RankingConfigure>& BackendServerBehaviour::rankingConfigures() {
    HookReset();
    auto& r = Rankings();
    if (!r) r = DefaultRankings();
    return *r;
}

// The static members outlive a component, so an engine reset has to clear them explicitly. The
// flag stays set through resets, which keeps the handler subscribed once per process. Awake,
// PostInitEnqueue and rankingConfigures call this, since the static queue and rankings can be used
// before a component exists.
void BackendServerBehaviour::HookReset() {
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    platform::Engine::Get().onReset.Subscribe([] {
        postInitQueue.clear();
        Rankings().reset();
        questionAuth.clear();
        myIndate.clear();
        scriptedAskAnswers.clear();
        askedMessages.clear();
        askPopup = nullptr;
        missionInitialize = nullptr;
        missionInitializeWithClearCache = nullptr;
        badgeClearCacheWithBroadcasting = nullptr;
        pushDeviceToken = nullptr;
        openQuestionView = nullptr;
    });
}

// [SECTION] lifecycle

void BackendServerBehaviour::Awake() {
    HookReset();
    // The first component keeps the role. A later one destroys its game object and leaves the
    // shared pointer as it is; Start, Update and OnDestroy test that same pointer, so they do
    // nothing on the duplicate.
    if (instance_ && instance_ != this) {
        platform::Destroy(gameObject());
        return;
    }
    instance_ = this;
    platform::DontDestroyOnLoad(gameObject());
    // The hook captures nothing and looks the instance up when called, so a copy held elsewhere
    // cannot reach a destroyed component.
    defaultMyData = [] {
        if (instance_) instance_->DefaultMyData();
    };
}

// The order matters: the flush runs while instance_ is still set, because IsInit() reads it and
// decides whether table values may be sent. Only then are the pointer, the hook and the shared
// backend cleared.
void BackendServerBehaviour::OnDestroy() {
    if (instance_ != this) return;
    // Queued writes go out (within a bound) before the backend closes.
    std::optional<double> wait = platform::ParseDouble(platform::Config::Get("game.exit.wait.seconds"));
    // A missing, unreadable or negative setting falls back to ExitWaitSeconds. Zero is accepted as
    // a bound of its own.
    FlushBeforeExit(wait && *wait >= 0 ? *wait : ExitWaitSeconds);
    instance_ = nullptr;
    defaultMyData = nullptr;
    SetBackend(nullptr);
}

// Returns how many pieces of work were lost. Without a ready user the pending table values are
// counted instead of flushed. For example, 2 table values left over and 3 abandoned calls give 5;
// with no backend there is nothing to lose and the answer is 0.
size_t BackendServerBehaviour::FlushBeforeExit(double seconds) {
    if (!backend_) return 0;
    size_t tableValues = IsInit() ? FlushAllUpdates() : PendingUpdatesAll();
    size_t calls = 0;
    // Calls are abandoned only after the wait has run out, so a queue that empties in time adds
    // nothing to the loss.
    if (!backend_->WaitForQueueFor(seconds)) calls = backend_->AbandonQueue();
    platform::MainThreadDispatcher::Drain();  // completions log what failed
    if (tableValues + calls > 0)
        L::Error(Format("exit: {0} queued table values and {1} queued calls could not be sent", tableValues, calls));
    return tableValues + calls;
}

void BackendServerBehaviour::Start() {
    // Turns away both a duplicate component and a second Start, which would otherwise replace the
    // providers and the backend while callbacks still use them.
    if (instance_ != this || started_) return;
    started_ = true;
    providers_ = signInFactory ? signInFactory() : signin::CreateDesktopSignIn();

    // 1. Google Play Games
    if (auto* g = providers_.google.get()) {
        signin::GoogleSignInConfig config;
        config.requestServerAuthCode = true;
        config.forceRefresh = false;
        config.requestEmail = true;
        config.requestIdToken = true;
        g->Configure(config);
        g->SetDebugLog(true);
        g->Activate();
    }
    // 2. Facebook
    if (auto* fb = providers_.facebook.get()) {
        if (fb->IsInitialized()) {
            fb->ActivateApp();
        } else {
            // Initialisation finishes later, so the callback captures nothing and looks up both
            // the component and the provider again; either may be gone by then.
            fb->Init(
                [] {
                    auto* s = Instance();
                    signin::Facebook* f = s ? s->providers_.facebook.get() : nullptr;
                    if (f && f->IsInitialized()) {
                        f->ActivateApp();
                    } else {
                        L::Error("Failed to Initialize the Facebook SDK");
                    }
                },
                [](bool isGameShown) { platform::Time::timeScale = isGameShown ? 1.f : 0.f; });
        }
    }
    // 3. The service (the program sets which one)
    if (!backendFactory) {
        L::Error("backend: no backend set up (BackendServerBehaviour::backendFactory)");
        return;
    }
    backend_ = backendFactory();
    // Has to come before the login starts: OnSuccessLogin can reach GetGuestNumber, which takes
    // the backend from GetBackend() and not from this member.
    SetBackend(backend_.get());
    BackendResult init = backend_->Initialize();
    if (init.IsSuccess()) {
        L::Info("backend: initialised");
        OnCompletedInitialize();
    } else {
        L::Error("backend: initialisation failed\n" + init.ToString());
    }
    // 4. Push registration once a user is logged in
    PostInitEnqueue([] {
        if (auto* s = Instance()) s->SetPush(Mewlark::PlayerSettings::IsPushOn());
    });
}

// Each frame first serves the Apple provider, even without a login, because that sign-in may be
// what produces the login. With a ready user it then runs the waiting actions and last flushes
// table updates, so values the actions queue can go out in the same frame.
void BackendServerBehaviour::Update() {
    if (instance_ != this) return;
    if (providers_.apple) providers_.apple->Update();
    if (!IsInit()) return;
    while (!postInitQueue.empty()) {
        // Moved out and removed before it runs, so the action may safely add to the queue. What it
        // adds runs in this same loop, which means an action that puts itself back each time would
        // keep the loop from ending.
        Action a = std::move(postInitQueue.front());
        postInitQueue.pop_front();
        if (a) a();
        // The remaining actions stay in the queue and wait for the next login instead of running
        // without a user.
        if (!IsInit()) return;  // an action logged out
    }
    FlushUpdates();
}

// The backend having a user is not enough: userReady_ is set after the nickname, ranking rows and
// user row have been handled. Until then Update holds back queued actions and table updates.
bool BackendServerBehaviour::IsInit() {
    auto* s = instance_;
    return s && s->userReady_ && s->backend_ && s->backend_->IsInitialized() && s->backend_->HasUser();
}

bool BackendServerBehaviour::IsGuest() const { return backend_ && backend_->IsGuest(); }

// Needs neither a component nor a login; the queue is static, and actions run in the order they
// were added, from Update, once IsInit() holds.
void BackendServerBehaviour::PostInitEnqueue(Action action) {
    HookReset();
    postInitQueue.push_back(std::move(action));
}

// [SECTION] login

void BackendServerBehaviour::OnCompletedInitialize() {
    Util::BackendCallCheck();
    // The login runs on the backend queue, so Start does not wait for it. A failure is an expected
    // outcome: onRequestFederation then asks for another way to sign in.
    backend_->Enqueue([](platform::Backend& b) { return b.LoginWithStoredToken(); },
                      [](const BackendResult& r) {
                          auto* s = Instance();
                          if (!s) return;
                          if (r.IsSuccess()) {
                              L::Info("로그인 성공");
                              s->OnSuccessLogin();
                          } else {
                              L::Info("로그인 실패 - " + r.ToString());
                              onRequestFederation.Invoke();
                          }
                      });
}

// Common end of the stored-token and guest logins. An unreadable or unknown subscription type is
// logged but does not stop the login. The nickname, ranking rows, user row and missions are
// handled in that order, and userReady_ comes last so that no queued action sees a half-prepared
// account.
void BackendServerBehaviour::OnSuccessLogin() {
    Util::BackendCallCheck();
    BackendResult info = backend_->GetUserInfo();
    Json row = info.IsSuccess() ? info.GetReturnValuetoJSON().value("row", Json::object()) : Json::object();
    auto sub = row.find("subscriptionType");
    if (sub == row.end() || !sub->is_string()) {
        L::Error("알 수 없는 가입 유형 : ");
    } else {
        std::string type = sub->get<std::string>();
        if (type == "customSignUp" || type == "facebook" || type == "apple") {
            // nothing to do
        } else if (type == "google") {
            if (auto* g = providers_.google.get()) {
                // The backend login has already succeeded, so this sign-in only restores the
                // provider's own session. It must not prompt, and its failure is just logged.
                g->Authenticate(signin::SignInInteractivity::NoPrompt, [](signin::SignInStatus st) {
                    if (st != signin::SignInStatus::Success)
                        L::Error(std::string("Google Play Games silent sign-in: ") + signin::SignInStatusName(st));
                });
            }
        } else {
            L::Error("알 수 없는 가입 유형 : " + type);
        }
    }
    CheckEmptyNickNameToGuestName();
    RankingTableInitialize();
    DefaultMyData();
    if (missionInitialize) missionInitialize();
    userReady_ = true;
}

// Blocks until a guest account exists or the attempts run out. It returns nothing; a caller learns
// the outcome from IsInit(), as LoginKeptGuest does.
void BackendServerBehaviour::JoinGuest() {
    L::Info("게스트 가입");
    // GuestLogin signs in to a guest kept on this device if there is one, as LoginKeptGuest relies
    // on. The kept record has to go first for the call below to create a new account.
    if (backend_->IsGuest()) {
        L::Info("a guest account is left on this device; it is forgotten before a new sign-up");
        backend_->DeleteGuestInfo();
    }
    // Cleared before the first attempt, so if each one fails the manager reads as logged out and
    // not as still serving the earlier user.
    userReady_ = false;
    for (int attempt = 1;; ++attempt) {
        Util::BackendCallCheck();
        BackendResult r = backend_->GuestLogin("Guest Join");
        if (r.IsSuccess()) break;
        L::Error("Guest 가입 실패!\n" + r.ToString());
        // The count starts at 1 and is tested after a failure, so GuestJoinAttempts is the total
        // number of tries: a value of 3 would mean three calls, with the return after the third.
        if (attempt >= GuestJoinAttempts) return;
    }
    L::Info(Format("IsGuest : {0} ({1})", BoolText(backend_->IsGuest()), backend_->GetSubscriptionType()));
    OnSuccessLogin();
}

// Decides whether a kept guest may be replaced. Only 401 and 404 count as gone; a status such as
// 500 says nothing about the account, and replacing the guest then would cut the player off from
// its data.
bool BackendServerBehaviour::IsAccountGone(const BackendResult& r) { return r.Status() == 401 || r.Status() == 404; }

// Logs in to the guest kept on this device, or makes a new one when none is kept or the kept one
// is gone. The answer is IsInit() and not the login result, so true means the whole account setup
// has finished.
bool BackendServerBehaviour::LoginKeptGuest() {
    if (!backend_) return false;
    if (!backend_->IsGuest()) {
        JoinGuest();
        return IsInit();
    }
    Util::BackendCallCheck();
    BackendResult r = backend_->GuestLogin("Guest Login");
    if (r.IsSuccess()) {
        OnSuccessLogin();
        return IsInit();
    }
    if (IsAccountGone(r)) {
        L::Warning("guest login: the kept guest account is gone; a new guest is made\n" + r.ToString());
        JoinGuest();
        return IsInit();
    }
    L::Warning("guest login failed; the kept guest is kept for the next try\n" + r.ToString());
    // The guest record is left untouched, so calling this again later tries the same account.
    return false;
}

// Gives a nameless player a generated name. If each attempt fails the nickname stays empty and the
// login still goes on; the next login comes back here.
void BackendServerBehaviour::CheckEmptyNickNameToGuestName() {
    if (!backend_->GetNickname().empty()) return;
    // The bound is inclusive, so there is one first try plus NicknameRetries more: a value of 3
    // would allow four. A new name is drawn each time, because another player can take a name
    // between the duplicate check and CreateNickname.
    for (int attempt = 0; attempt <= NicknameRetries; ++attempt) {
        std::string name = GetGuestName();
        Util::BackendCallCheck();
        if (backend_->CreateNickname(name).IsSuccess()) return;
    }
}

// Draws numbers from the shared counter until a name is free; a draw of 41 gives "#Guest41#". If
// no draw is free the last one is returned anyway, and the CreateNickname that follows decides.
std::string BackendServerBehaviour::GetGuestName() {
    std::string name;
    for (int draw = 0; draw < GuestNameDraws; ++draw) {
        name = Format("#Guest{0}#", GetGuestNumber());
        Util::BackendCallCheck();
        // Only 409 means the name is taken. Any other status, a failed check included, lets the
        // name through, since CreateNickname gives the final answer.
        if (backend_->CheckNicknameDuplication(name).GetStatusCode() != "409") return name;
    }
    L::Error("guest name: " + std::to_string(GuestNameDraws) + " drawn names were all taken");
    return name;
}

// Returns the counter as it was before this draw and adds one for the next player. The counter is
// a single row in a public table shared by all players. A problem with storing the new count is
// logged and does not hold up the draw.
int BackendServerBehaviour::GetGuestNumber() {
    int n = GetPublicData<int>(PUBLIC_TABLE_NAME_USERDATA, "guestnumber", 0);
    platform::Backend* b = GetBackend();
    if (!b) return n;
    std::optional<std::string> inDate = UserTableInDate(PUBLIC_TABLE_NAME_USERDATA);
    if (!inDate) {
        // No counter row yet (or it could not be read). Start one, already
        // counting this draw, but only when the table is readable and empty.
        Util::BackendCallCheck();
        BackendResult rows = b->GetPublicRows(PUBLIC_TABLE_NAME_USERDATA, 1);
        // A failed read and a table that already has rows both stop here, because inserting would
        // start a second counter beside the existing one.
        if (!rows.IsSuccess() || !rows.FlattenRows().empty()) {
            L::Error("guest counter: no row to add to\n" + rows.ToString());
            return n;
        }
        BackendParam p;
        // With an empty table the read above fell back to 0, so this draw returns 0 and the row
        // starts at 1, which is what the next player draws.
        p.Set("guestnumber", n + 1);
        Util::BackendCallCheck();
        BackendResult ins = b->Insert(PUBLIC_TABLE_NAME_USERDATA, p);
        if (ins.IsSuccess() && !ins.GetInDate().empty()) {
            // Remembering the new row lets later draws take the addition path below instead of
            // inserting again.
            SetUserTableInDate(PUBLIC_TABLE_NAME_USERDATA, ins.GetInDate());
        } else {
            L::Error("guest counter: the counter row could not be created\n" + ins.ToString());
        }
        return n;
    }
    BackendParam add;
    // This is the amount to add, not the new total. Two players who both read 41 each send 1, so
    // the counter reaches 43; writing 42 twice would lose a draw.
    add.Set("guestnumber", 1);
    Util::BackendCallCheck();
    b->Enqueue([in = *inDate, add](platform::Backend& be) {
                   return be.UpdateWithCalculation(PUBLIC_TABLE_NAME_USERDATA, in, add);
               },
               [](const BackendResult& r) {
                   if (!r.IsSuccess()) L::Error("guest counter: " + r.ToString());
               });
    return n;
}

// [SECTION] federation

void BackendServerBehaviour::Ask(const std::string& message, Action yes, Action no) {
    // With a popup installed the answer may come long after this call returns, so the actions
    // passed in must not rely on the caller's locals.
    if (askPopup) {
        askPopup(message, std::move(yes), std::move(no));
        return;
    }
    askedMessages.push_back(message);
    // Without a popup the answer is immediate and defaults to no. With scripted answers true and
    // false, the first question runs yes, the second no, and a third finds the list empty and runs
    // no.
    bool answer = false;
    if (!scriptedAskAnswers.empty()) {
        answer = scriptedAskAnswers.front();
        scriptedAskAnswers.pop_front();
    }
    Action& chosen = answer ? yes : no;
    if (chosen) chosen();
}

// Asks first, then signs in to Google with a prompt and hands the identity token to Federation.
// Each step happens in a later callback, so each looks up the component and the provider again
// instead of keeping pointers.
void BackendServerBehaviour::FederationGooglePlayGameService(Action cancel) {
    Ask("Google계정은 Android 외\n다른 환경에서 로그인 할 수 없습니다.\n계속 진행하시겠습니까?",
        [] {
            auto* s = Instance();
            signin::GooglePlayGames* g = s ? s->providers_.google.get() : nullptr;
            if (!g) {
                L::Error("FederationGooglePlayGameService: Google Play Games is not available");
                return;
            }
            if (g->IsAuthenticated()) {
                L::Info("FederationGooglePlayGameService 이미 로그인 되어 있음.");
                // Dropping the present session makes the sign-in below start afresh, so the token
                // belongs to the account picked this time.
                g->SignOut();
            }
            g->Authenticate(signin::SignInInteractivity::CanPromptAlways, [](signin::SignInStatus st) {
                auto* s = Instance();
                signin::GooglePlayGames* g = s ? s->providers_.google.get() : nullptr;
                if (!g) return;
                L::Info(Format("FederationGooglePlayGameService {0}", signin::SignInStatusName(st)));
                if (st == signin::SignInStatus::Success) {
                    // This callback runs when the federation fails. Signing out of the provider
                    // keeps it from staying logged in to an account the game is not using.
                    s->Federation(g->GetIdToken(), FederationType::Google, [](const std::string& text) {
                        L::Info(text);
                        auto* s = Instance();
                        if (s && s->providers_.google) s->providers_.google->SignOut();
                    });
                } else if (st == signin::SignInStatus::Canceled) {
                    OnFaildFederation("취소", FederationType::Google);
                }
            });
        },
        std::move(cancel));
}

void BackendServerBehaviour::FederationAppleGameCenter(Action cancel) {
    Ask("Apple계정은 iOS 외\n다른 환경에서 로그인 할 수 없습니다.\n계속 진행하시겠습니까?",
        [] {
            auto* s = Instance();
            signin::AppleSignIn* apple = s ? s->providers_.apple.get() : nullptr;
            if (!apple) {
                L::Error("FederationAppleGameCenter: Sign in with Apple is not available");
                OnFaildFederation(signin::AppleErrorCodeName(signin::AppleErrorCode::NotHandled), FederationType::Apple);
                return;
            }
            signin::AppleLoginArgs args;
            args.requestFullName = true;
            args.requestEmail = true;
            apple->LoginWithAppleId(
                args,
                [](const signin::AppleCredential& cred) {
                    // Other kinds of credential carry no Apple id login, so they end here before
                    // anything is stored.
                    if (cred.kind != signin::AppleCredential::Kind::AppleId) return;
                    auto* s = Instance();
                    if (!s) return;
                    platform::Prefs::SetString(AppleUserIdKey, cred.user);
                    // The provider delivers the token as a sequence of bytes, while Federation
                    // takes text; the bytes are copied unchanged.
                    std::string token(cred.identityToken.begin(), cred.identityToken.end());
                    s->Federation(token, FederationType::Apple,
                                  [](const std::string& text) { OnFaildFederation(text, FederationType::Apple); });
                },
                [](signin::AppleErrorCode code) {
                    OnFaildFederation(signin::AppleErrorCodeName(code), FederationType::Apple);
                });
        },
        std::move(cancel));
}

// Follows the same path as the Google sign-in but without a question first. The outcome is read
// from both the login result and the provider's current token.
void BackendServerBehaviour::FederationFacebook() {
    signin::Facebook* fb = providers_.facebook.get();
    if (!fb) {
        L::Error("FederationFacebook: Facebook is not available");
        return;
    }
    fb->LogInWithReadPermissions({"public_profile", "email"}, [](const signin::FacebookLoginResult& result) {
        auto* s = Instance();
        signin::Facebook* fb = s ? s->providers_.facebook.get() : nullptr;
        if (!fb) return;
        // Tested before the token, because a token from an earlier login could still be present
        // after the player cancels.
        if (result.cancelled) {
            L::Info("User cancelled login");
            OnFaildFederation("취소", FederationType::Facebook);
            return;
        }
        auto token = fb->CurrentAccessToken();
        // Both conditions are needed: a login flag without a token leaves nothing to send, and the
        // line that reads tokenString depends on the token being there.
        if (!fb->IsLoggedIn() || !token) {
            OnFaildFederation(result.error, FederationType::Facebook);
            return;
        }
        s->Federation(token->tokenString, FederationType::Facebook, [](const std::string& text) {
            L::Info(text);
            auto* s = Instance();
            if (s && s->providers_.facebook) s->providers_.facebook->LogOut();
        });
    });
}

// Links or switches the account, by two facts: whether the provider account is already known and
// whether the current user is a guest. Known and guest: ask, then give up the guest and load the
// known account. Known and not guest: sign in to it. Unknown and guest: convert the guest. Unknown
// and not guest: sign up anew. Results come through onFaild and the federation events, in the
// first case only after the player answers.
void BackendServerBehaviour::Federation(const std::string& token, FederationType type,
                                        std::function<void(const std::string&)> onFaild) {
    L::Info("Federation GuestID : ");
    // Has to be read before any call below changes the user; OnSuccessFederation compares it with
    // the new in-date to decide whether the caches may stay.
    accountBeforeFederation_ = backend_->GetUserInDate();
    Util::BackendCallCheck();
    BackendResult check = backend_->CheckUserInBackend(token, type);
    L::Info("CheckUserInBackend statusCode : " + check.GetStatusCode());
    bool exists = check.GetStatusCode() == "200";
    bool guest = IsGuest();
    std::string provider = platform::FederationTypeName(type);

    if (exists && guest) {
        std::string message =
            "<color=#ff0000>[경고]</color> 데이터가 존재 합니다.\n서버와 연동하지 않은 <color=#000000>" +
            backend_->GetNickname() +
            "</color>은 <color=#ff0000>삭제</color> 됩니다.\n\n데이터를 불러오시겠습니까?";
        Ask(
            message,
            [token, type, onFaild, provider] {
                auto* s = Instance();
                if (!s) return;
                Util::BackendCallCheck();
                // The local guest record is dropped only if the service accepted the sign-out.
                // OnSuccessFederation checks once more and drops a record that is still there.
                if (s->backend_->SignOut(Format("기존 계정 사용({0})", provider)).IsSuccess())
                    s->backend_->DeleteGuestInfo();
                L::Info("Guest 계정 삭제 : ");
                // From here until the new account is set up, Update must not run queued actions or
                // send table values, since they would go out between two accounts.
                s->userReady_ = false;
                Util::BackendCallCheck();
                BackendResult r = s->backend_->AuthorizeFederation(token, type);
                s->FinishFederation(r, token, type, onFaild, "기존 계정 {0} Federation 실패\n{1}");
            },
            [type, onFaild] {
                L::Info("Federation 사용자가 연동 취소함!!!!");
                if (onFaild) onFaild("사용자 연동 취소");
                OnFaildFederation("취소", type);
            });
        return;
    }
    Util::BackendCallCheck();
    if (exists) {
        FinishFederation(backend_->AuthorizeFederation(token, type), token, type, onFaild,
                         "기존 계정 {0} Federation 실패\n{1}");
    } else if (guest) {
        FinishFederation(backend_->ChangeCustomToFederation(token, type), token, type, onFaild,
                         "{0} Federation 실패\n{1}");
    } else {
        FinishFederation(backend_->AuthorizeFederation(token, type), token, type, onFaild,
                         "신규 계정 {0} Federation 실패\n{1}");
    }
}

// Common end of the four federation cases. failFormat takes the provider name as {0} and the
// result text as {1}. On failure the caller's onFaild gets the full text first, then the event
// gets just the error code.
void BackendServerBehaviour::FinishFederation(const BackendResult& r, const std::string& token, FederationType type,
                                              const std::function<void(const std::string&)>& onFaild,
                                              const char* failFormat) {
    std::string provider = platform::FederationTypeName(type);
    if (r.IsSuccess()) {
        L::Info(provider + " Federation 성공");
        OnSuccessFederation(token, type);
        return;
    }
    L::Error(Format(failFormat, provider, r.ToString()));
    if (onFaild) onFaild(r.ToString());
    OnFaildFederation(r.GetErrorCode(), type);
}

// Finishes a federation in the same order as a login, but first settles which cached data still
// belongs to the user. Mission data is reached through ClearCache here, not through
// missionInitialize.
void BackendServerBehaviour::OnSuccessFederation(const std::string& token, FederationType type) {
    if (backend_->IsGuest()) backend_->DeleteGuestInfo();
    // A guest "A" that is still "A" after conversion keeps its caches and waiting updates; a
    // switch from "A" to "B" clears them. An empty earlier in-date counts as a different account,
    // so unknown cases clear as well.
    bool sameAccount = !accountBeforeFederation_.empty() && backend_->GetUserInDate() == accountBeforeFederation_;
    // Must come before RankingTableInitialize, which skips a ranking whose in-date is filled.
    // Otherwise the new player's scores would be posted to the previous player's row.
    if (!sameAccount) ClearCache();
    CheckEmptyNickNameToGuestName();
    RankingTableInitialize();
    DefaultMyData();
    // Set before the event, so listeners already find IsInit() true and can use the account.
    userReady_ = true;
    onSuccessFederation.Invoke(token, type);
}

// Needs no component, so sign-in callbacks can report a failure even after the component has gone.
void BackendServerBehaviour::OnFaildFederation(const std::string& error, FederationType type) {
    onFaildFederation.Invoke(error, type);
}

void BackendServerBehaviour::ClearCache() {
    ClearAccountCache();  // update queues, row in-dates, the cached row
    // Only the player's row in-date depends on the account; the table, column and UUID stay, and
    // the next RankingTableInitialize fills the gap.
    for (auto& [name, configure] : rankingConfigures()) configure.UserInDate.clear();
    if (missionInitializeWithClearCache) missionInitializeWithClearCache();
    if (badgeClearCacheWithBroadcasting) badgeClearCacheWithBroadcasting();
    Mewlark::PlayerData::ClearCache();
}

void BackendServerBehaviour::Logout() {
    Util::BackendCallCheck();
    BackendResult r = backend_->Logout();
    // Set whatever the service answered, which stops Update from running further actions or
    // flushes for this user.
    userReady_ = false;
    if (r.IsSuccess()) {
        L::Info("로그아웃 성공");
    } else {
        L::Error("로그아웃 실패\n" + r.ToString());
    }
    // Signed out on this device either way: nothing of this account may
    // answer for the next one.
    ClearCache();
}

// [SECTION] version, push, support

int BackendServerBehaviour::IsNeedForceUpdate(std::string& newVer) {
    // Answers 1 when an update is forced, 0 when it is not and -1 when the latest version could
    // not be read. newVer is emptied first, so after -1 it holds no stale text; it can be filled
    // even when the answer is 0.
    newVer.clear();
    Util::BackendCallCheck();
    BackendResult r = backend_->GetLatestVersion();
    if (!r.IsSuccess()) return -1;
    Json flat = r.GetFlattenJSON();
    auto v = flat.find("version");
    // The version may arrive as a JSON number, so anything but text is written out as JSON.
    if (v != flat.end()) newVer = v->is_string() ? v->get<std::string>() : v->dump();
    VersionParser latest(newVer), installed(platform::App::version());
    L::Warning(Format("newVer : {0}", latest.ToString()));
    L::Warning(Format("thisVer : {0}", installed.ToString()));
    // An installed version equal to or newer than the latest ends here, whatever the update type.
    // For example, 1.3.0 installed against 1.2.0 gives 0 even with type 2.
    if (installed.CompareTo(latest) >= 0) return 0;
    L::Warning("verEquals : false");
    int type = 0;
    auto t = flat.find("type");
    if (t != flat.end()) {
        if (t->is_number_integer()) {
            type = t->get<int>();
        } else if (t->is_string()) {
            // The type may be a number or text, so 2 and "2" mean the same. Text that is no number
            // becomes 0, which does not force an update.
            type = static_cast<int>(platform::ParseInt(t->get<std::string>()).value_or(0));
        }
    }
    // Only type 2 forces: 1.2.0 installed against 1.3.0 gives 1 with type 2, and 0 with type 1 or
    // with no type at all.
    return type == 2 ? 1 : 0;
}

// Queues the registration or removal of this device's token and returns without waiting; the
// completion logs whether the service accepted it. Start queues a first call for after login.
void BackendServerBehaviour::SetPush(bool push) {
    L::Info(Format("SetPush {0}", BoolText(push)));
    if (push) {
        std::string token;
        if (pushDeviceToken) {
            token = pushDeviceToken();
        } else {
            // Being static, the token is made once per process, so switching push off and on again
            // registers the same one.
            static const std::string processToken = "desktop-" + platform::crypto::RandomToken(16);
            token = processToken;
        }
        // An empty token is not sent. Nothing here tries again, so SetPush(true) has to be called
        // once more when a token exists.
        if (token.empty()) {
            L::Warning("SetPush: no push device token yet; nothing is registered");
            return;
        }
        Util::BackendCallCheck();
        backend_->Enqueue([token](platform::Backend& b) { return b.PutDeviceToken(token); },
                          [](const BackendResult& r) {
                              if (r.IsSuccess()) {
                                  L::Info("Android 푸쉬용 토큰이 활성화되었습니다");
                              } else {
                                  L::Error("push token registration failed\n" + r.ToString());
                              }
                          });
        L::Info("푸시 알람이 활성화 되었습니다.");
    } else {
        Util::BackendCallCheck();
        backend_->Enqueue([](platform::Backend& b) { return b.DeleteDeviceToken(); },
                          [](const BackendResult& r) {
                              if (r.IsSuccess()) {
                                  L::Info("Android 푸시용 토큰이 비활성화되었습니다");
                              } else {
                                  L::Error("push token removal failed\n" + r.ToString());
                              }
                          });
        L::Info("푸시 알람이 비활성화 되었습니다.");
    }
}

void BackendServerBehaviour::OpenCSWebView() {
    // The authorisation text is asked for once and kept. After a failure it stays empty, so the
    // next opening asks again.
    if (questionAuth.empty()) {
        Util::BackendCallCheck();
        BackendResult r = backend_->GetQuestionAuthorize();
        if (r.IsSuccess()) questionAuth = TextMember(r.GetReturnValuetoJSON(), "authorize");
    }
    // The order of the tests keeps an empty hook from being called and the view from opening
    // without an authorisation.
    bool opened = openQuestionView && !questionAuth.empty() && openQuestionView(questionAuth, myIndate, 10, 10, 10, 10);
    if (opened) {
        L::Info("1대1문의창이 생성되었습니다");
    } else {
        L::Warning("1대1문의창 생성에 실패하였습니다.\n만약 에디터 환경이라면 1대1 문의창이 생성되지 않습니다.");
    }
}

// [SECTION] default user data

void BackendServerBehaviour::DefaultMyData() {
    // Runs on login, after a federation and through the defaultMyData hook. It refreshes the
    // player's in-date, then makes sure the user table has a row, with starting values from the
    // first row of the UserDefault chart. A failed read is logged and the remaining steps still
    // run.
    Util::BackendCallCheck();
    BackendResult info = backend_->GetUserInfo();
    if (info.IsSuccess()) {
        myIndate = TextMember(info.GetReturnValuetoJSON().value("row", Json::object()), "inDate");
    } else {
        L::Error("DefaultMyData: the user info could not be read\n" + info.ToString());
    }
    auto records = LoadChartData<std::vector<Mewlark::GlobalData::UserDefaultData>>("UserDefault");
    std::optional<Mewlark::GlobalData::UserDefaultData> record;
    if (!records.empty()) {
        record = records[0];
    } else {
        L::Error("chart UserDefault gave no row; a new player's row starts empty");
    }
    // The record is captured by value, so the function that builds the starting row does not
    // depend on this method's locals. Without a record it gives an empty parameter set.
    TableUserInDateInsertWithSetting(TABLE_NAME_USERDATA, [record] {
        BackendParam p;
        if (record) {
            p.Set("FishCount", record->FishCount);
            p.Set("GoldFishCount", record->GoldFishCount);
            // A record without character ids gives an empty list, so the column holds an array and
            // not null.
            p.Set("CharacterIDs", Json(record->CharacterIDs.value_or(std::vector<int>{})));
        }
        return p;
    });
}

// [SECTION] charts, notices, events, logs

std::optional<Json> BackendServerBehaviour::LoadChartRows(const std::string& chartName) {
    // Turns a chart name into its file id and fetches the rows. nullopt means a failure, which has
    // been logged; a chart that is readable but has no rows gives an empty result instead.
    if (!backend_) {
        L::Error("chart " + chartName + ": no backend");
        return std::nullopt;
    }
    // The list is read only while the map is empty and then serves later charts too. A failed read
    // leaves the map empty, so the next call tries again.
    if (chartFileId.empty()) {
        Util::BackendCallCheck();
        BackendResult list = backend_->GetChartList();
        if (!list.IsSuccess()) {
            L::Error("chart " + chartName + ": the chart list could not be read\n" + list.ToString());
            return std::nullopt;
        }
        for (const Json& row : list.FlattenRows()) {
            std::string name = TextMember(row, "chartName");
            auto id = row.find("selectedChartFileId");
            // An entry without a name or without a selected file cannot be looked up or fetched,
            // so it is left out and the name later counts as not in the list.
            if (name.empty() || id == row.end()) continue;
            // The id may be a number or text; 1234 and "1234" both become the text 1234.
            chartFileId[name] = id->is_string() ? id->get<std::string>() : id->dump();
        }
    }
    auto it = chartFileId.find(chartName);
    if (it == chartFileId.end()) {
        L::Error("chart " + chartName + " is not in the chart list");
        return std::nullopt;
    }
    Util::BackendCallCheck();
    // Only the file ids are kept. The rows are fetched on each call, so a caller that needs them
    // often should hold on to them, as GetOperationsData does.
    BackendResult contents = backend_->GetChartContents(it->second);
    if (!contents.IsSuccess()) {
        L::Error("chart " + chartName + ": its rows could not be read\n" + contents.ToString());
        return std::nullopt;
    }
    return contents.FlattenRows();
}

// Reads the chart on the first call that succeeds and answers from the kept copy afterwards. With
// no row it returns a default record without keeping it, so a later call tries again.
Mewlark::GlobalData::OperationsData BackendServerBehaviour::GetOperationsData() {
    if (!operations) {
        auto rows = LoadChartData<std::vector<Mewlark::GlobalData::OperationsData>>("Operations");
        if (rows.empty()) {
            L::Error("chart Operations gave no row");
            return {};
        }
        operations = rows[0];
    }
    return *operations;
}

// Shared by events and notices, which differ only in the list they ask for. The pair holds the
// page's rows and the service's key for its last entry, which is the offset for asking for the
// page after it. nullopt means no backend or a failed read.
std::optional<std::pair<Json, std::string>> BackendServerBehaviour::FetchPage(bool events, int count,
                                                                              const std::string& offset) {
    if (!backend_) return std::nullopt;
    Util::BackendCallCheck();
    BackendResult r = events ? backend_->GetEventList(count, offset) : backend_->GetNoticeList(count, offset);
    if (!r.IsSuccess()) return std::nullopt;
    return std::make_pair(r.GetFlattenJSON(), r.LastEvaluatedKeyString());
}

// Each mission group has its own column, so group 7 is read from "MG7". A player who has no value
// there counts as not joined.
bool BackendServerBehaviour::IsJoinEvents(int missionGroupID) {
    return GetData<bool>(TABLE_NAME_MISSION, Format("MG{0}", missionGroupID), false);
}

// Writes the column that IsJoinEvents reads, so the "MG{0}" format has to stay the same in both.
// The write is queued, and the completion is handed on with it.
void BackendServerBehaviour::JoinedEvents(int missionGroupID, Completion action) {
    BackendParam p;
    p.Set(Format("MG{0}", missionGroupID), true);
    SetDataEnqueue(TABLE_NAME_MISSION, p, std::move(action));
}

// The entry waits for a ready user because JoinTime comes from myIndate, which DefaultMyData fills
// during login. An entry logged earlier is therefore sent later with the right value. The lambda
// is mutable since it adds that value to its own copy of param.
void BackendServerBehaviour::Log(const std::string& logType, BackendParam param) {
    PostInitEnqueue([logType, param]() mutable {
        platform::Backend* b = GetBackend();
        if (!b) return;
        param.Set("JoinTime", myIndate);
        Util::BackendCallCheck();
        b->Enqueue([logType, param](platform::Backend& be) { return be.InsertGameLog(logType, param); }, nullptr);
    });
}

// [SECTION] rankings

void BackendServerBehaviour::RankingTableInitialize() {
    RankingTableInitialize(rankingConfigures()[RANK_NAME_DISTANCE]);
    RankingTableInitialize(rankingConfigures()[RANK_NAME_RESCUE]);
}

// Makes sure c.UserInDate names the player's row in this ranking's table. A filled in-date ends
// the call at once, so repeating it is cheap; an empty one leads to a read and, if no usable row
// comes back, to an insert.
void BackendServerBehaviour::RankingTableInitialize(RankingConfigure& c) {
    if (!c.UserInDate.empty() || !backend_) return;
    Util::BackendCallCheck();
    BackendResult r = backend_->GetMyRows(c.TableName);
    L::Info("플레이어 점수 정보 - " + r.ToString());
    if (!r.IsSuccess()) {
        // No insert on a failed read: the row may well exist. Set up again on
        // the next score update.
        L::Error("ranking table " + c.TableName + ": the player's row could not be read");
        return;
    }
    const Json& rows = r.GetReturnValuetoJSON().value("rows", Json::array());
    if (rows.is_array() && !rows.empty()) {
        // These rows are not flattened, so a text value sits under its type key: {"inDate": {"S":
        // "abc"}} gives "abc". A row in another shape gives an empty string and goes on to the
        // insert.
        const Json& in = rows[0].value("inDate", Json::object());
        c.UserInDate = TextMember(in, "S");
        if (!c.UserInDate.empty()) return;
    }
    InserRankData(c, 0);
}

// Creates the player's row and then posts the same value to the ranking itself. The insert blocks,
// because the post needs the in-date it returns; the post is queued.
void BackendServerBehaviour::InserRankData(RankingConfigure& c, const Json& value) {
    BackendParam p;
    p.Set(c.ColumnName, value);
    Util::BackendCallCheck();
    BackendResult ins = backend_->Insert(c.TableName, p);
    // Left empty after a failure, which makes the next UpdateRankData run the setup again.
    c.UserInDate = ins.IsSuccess() ? ins.GetInDate() : "";
    if (c.UserInDate.empty()) {
        L::Error("ranking table " + c.TableName + ": the player's row could not be created\n" + ins.ToString());
        return;
    }
    // The queued call gets copies, because ClearCache can empty c's in-date before the call runs.
    std::string table = c.TableName, column = c.ColumnName, uuid = c.UUID, inDate = c.UserInDate;
    Util::BackendCallCheck();
    backend_->Enqueue([uuid, table, inDate, p](platform::Backend& b) { return b.UpdateUserScore(uuid, table, inDate, p); },
                      [table, column, value](const BackendResult&) {
                          L::Info(Format("UpdateUserScore - {0} {1} {2}", table, column, value.dump()));
                      });
}

// Posts a score from anywhere, without needing the component in hand. An unknown ranking, a
// missing session or a missing row is logged and the score is dropped; nothing here keeps it for
// later.
void BackendServerBehaviour::UpdateRankData(const std::string& rankingName, int value) {
    auto* s = Instance();
    auto& configs = rankingConfigures();
    auto it = configs.find(rankingName);
    if (it == configs.end()) {
        L::Error("UpdateRank: no ranking named " + rankingName);
        return;
    }
    if (!s || !s->backend_) {
        L::Error("UpdateRank " + rankingName + ": no session");
        return;
    }
    RankingConfigure& c = it->second;
    // Makes up for a setup that failed at login. If it creates the row now, the starting score of
    // 0 is queued before the real one, so the value posted last is the player's.
    if (c.UserInDate.empty()) s->RankingTableInitialize(c);
    if (c.UserInDate.empty()) {
        L::Error(Format("UpdateRank {0} - {1}: the player has no row in this ranking; not posted", rankingName, value));
        return;
    }
    BackendParam p;
    p.Set(c.ColumnName, value);
    std::string uuid = c.UUID, table = c.TableName, inDate = c.UserInDate;
    Util::BackendCallCheck();
    s->backend_->Enqueue(
        [uuid, table, inDate, p](platform::Backend& b) { return b.UpdateUserScore(uuid, table, inDate, p); },
        [rankingName, value](const BackendResult& r) {
            if (!r.IsSuccess()) {
                L::Error("UpdateRank " + rankingName + "\n" + r.ToString());
            } else {
                L::Info(Format("UpdateRank {0} - {1}", rankingName, value));
            }
        });
}

// Blocks while it asks the service. An unknown ranking, a failed read, an empty answer or a
// malformed entry gives a placeholder with just the nickname filled in, so the caller has
// something to show without testing for failure.
RankingData BackendServerBehaviour::GetMyRankingData(const std::string& rankingName) {
    RankingData placeholder;
    placeholder.nickname = backend_ ? backend_->GetNickname() : "";
    auto it = rankingConfigures().find(rankingName);
    if (it == rankingConfigures().end() || !backend_) return placeholder;
    Util::BackendCallCheck();
    BackendResult r = backend_->GetMyRank(it->second.UUID);
    if (!r.IsSuccess()) return placeholder;
    Json rows = r.FlattenRows();
    if (rows.empty()) return placeholder;
    // Converting the row throws when a field is missing or has the wrong type; catching it here
    // turns bad data into the placeholder.
    try {
        return rows[0].get<RankingData>();
    } catch (const Json::exception& e) {
        L::Error("ranking " + rankingName + ": my entry is malformed: " + e.what());
        return placeholder;
    }
}

void BackendServerBehaviour::GetRankingDataList(const std::string& rankingName, int startRank, int count,
                                                std::function<void(std::optional<std::vector<RankingData>>)> onCompleted) {
    // Reports through onCompleted, with nullopt for a failure and an empty list for a page without
    // entries. With an unknown ranking or no backend the callback runs at once, before this method
    // returns; otherwise it runs when the queued call completes.
    auto it = rankingConfigures().find(rankingName);
    if (it == rankingConfigures().end() || !backend_) {
        L::Error("GetRankingDataList: no ranking named " + rankingName);
        if (onCompleted) onCompleted(std::nullopt);
        return;
    }
    std::string uuid = it->second.UUID;
    // Ranks count from 1 and the offset from 0. For ranks 11 to 20, startRank 11 and count 10 give
    // offset 10, which skips the first ten entries.
    int offset = startRank - 1;
    Util::BackendCallCheck();
    backend_->Enqueue([uuid, count, offset](platform::Backend& b) { return b.GetRankList(uuid, count, offset); },
                      [rankingName, onCompleted](const BackendResult& r) {
                          if (!onCompleted) return;
                          if (!r.IsSuccess()) {
                              onCompleted(std::nullopt);
                              return;
                          }
                          try {
                              onCompleted(r.FlattenRows().get<std::vector<RankingData>>());
                          } catch (const Json::exception& e) {
                              L::Error("ranking " + rankingName + ": a page is malformed: " + e.what());
                              onCompleted(std::nullopt);
                          }
                      });
}

}  // namespace Quillon
