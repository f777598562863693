#pragma once
// Sign-in providers: Google Play Games, Facebook and Sign in with Apple, as
// the game's session uses them. Results arrive later on the main thread
// (through platform::MainThreadDispatcher), except Apple's, which arrive when
// the game pumps AppleSignIn::Update() once per frame.
//
// Implementations: the desktop stand-ins on the local identity provider
// (platform/signin/local_identity_provider.h) and the scriptable fakes
// (platform/signin/fake_signin.h).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::signin {

// ---- Google Play Games ----

enum class SignInStatus {
    Success,
    UiSignInRequired,
    DeveloperError,
    NetworkError,
    InternalError,
    Canceled,
    AlreadyInProgress,
    Failed,
    NotAuthenticated,
};
const char* SignInStatusName(SignInStatus status);

enum class SignInInteractivity { NoPrompt, CanPromptOnce, CanPromptAlways };

struct GoogleSignInConfig {
    bool requestServerAuthCode = false;
    bool forceRefresh = false;
    bool requestEmail = false;
    bool requestIdToken = false;
};

class GooglePlayGames {
public:
    virtual ~GooglePlayGames() = default;
    virtual void Configure(const GoogleSignInConfig& config) = 0;
    virtual void SetDebugLog(bool on) = 0;
    // Makes this the platform's sign-in.
    virtual void Activate() = 0;
    virtual void Authenticate(SignInInteractivity mode, std::function<void(SignInStatus)> done) = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual void SignOut() = 0;
    // The ID token of the signed-in player ("" when none, or when ID tokens
    // were not requested).
    virtual std::string GetIdToken() const = 0;
    virtual std::string GetUserEmail() const = 0;
};

// ---- Facebook ----

struct FacebookAccessToken {
    std::string tokenString;
    std::string userId;
    long long expiresAt = 0;  // unix seconds
};

struct FacebookLoginResult {
    bool cancelled = false;
    std::string error;  // "" when there was none
    std::string rawResult;
};

class Facebook {
public:
    virtual ~Facebook() = default;
    virtual bool IsInitialized() const = 0;
    // onHideGame(isGameShown) is called when the SDK covers or uncovers the game.
    virtual void Init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHideGame) = 0;
    virtual void ActivateApp() = 0;
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                          std::function<void(const FacebookLoginResult&)> done) = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual std::optional<FacebookAccessToken> CurrentAccessToken() const = 0;
    virtual void LogOut() = 0;
};

// ---- Sign in with Apple ----

enum class AppleErrorCode { Unknown, Canceled, InvalidResponse, NotHandled, Failed };
const char* AppleErrorCodeName(AppleErrorCode code);

struct AppleCredential {
    enum class Kind { AppleId, Password } kind = Kind::AppleId;
    std::string user;                    // the stable user identifier
    std::vector<unsigned char> identityToken;  // UTF-8 text of a signed token
    std::string email;
    std::string fullName;
};

struct AppleLoginArgs {
    bool requestFullName = false;
    bool requestEmail = false;
    std::string nonce;
    std::string state;
};

class AppleSignIn {
public:
    virtual ~AppleSignIn() = default;
    // Delivers finished requests; call once per frame.
    virtual void Update() = 0;
    virtual void LoginWithAppleId(const AppleLoginArgs& args, std::function<void(const AppleCredential&)> onSuccess,
                                  std::function<void(AppleErrorCode)> onError) = 0;
};

struct SignInProviders {
    std::unique_ptr<GooglePlayGames> google;
    std::unique_ptr<Facebook> facebook;
    std::unique_ptr<AppleSignIn> apple;
};

}  // namespace platform::signin
