/*
 * In-memory versions of the Google, Facebook and Apple sign-in interfaces. A test queues outcomes
 * with Script, lets the code under test make its calls, and then reads the public fields: requests
 * made, flags and counters. The Google and Facebook state fields can also be written directly, so
 * a test may start with a player already signed in.
 */
#pragma once
// Scriptable providers for tests: each request takes the next scripted
// answer (or a default one) and records what was asked. Completions arrive
// as the real ones do: through the main-thread dispatcher (Google,
// Facebook) or at AppleSignIn::Update().
#include <deque>
#include <string>
#include <vector>

#include "platform/signin/signin.h"

namespace platform::signin {

class FakeGooglePlayGames : public GooglePlayGames {
public:
    struct Answer {
        SignInStatus status = SignInStatus::Success;
        std::string idToken;
        std::string email;
    };
    void Script(Answer a) { answers.push_back(std::move(a)); }

    void Configure(const GoogleSignInConfig& c) override { config = c; }
    void SetDebugLog(bool on) override { debugLog = on; }
    void Activate() override { activated = true; }
    void Authenticate(SignInInteractivity mode, std::function<void(SignInStatus)> done) override;
    bool IsAuthenticated() const override { return authenticated; }
    // Clears only the flag. idToken and email keep their values, but the getters return empty
    // strings until authenticated is true again.
    void SignOut() override {
        authenticated = false;
        // Counts calls, including those made while nobody was signed in.
        ++signOuts;
    }
    std::string GetIdToken() const override { return authenticated ? idToken : ""; }
    std::string GetUserEmail() const override { return authenticated ? email : ""; }

    std::deque<Answer> answers;
    std::vector<SignInInteractivity> requests;
    GoogleSignInConfig config;
    bool debugLog = false, activated = false, authenticated = false;
    int signOuts = 0;
    std::string idToken, email;
};

class FakeFacebook : public Facebook {
public:
    // A default Answer is neither cancelled nor failed, so it stands for a login with an empty
    // token.
    struct Answer {
        bool cancelled = false;
        std::string error;
        std::string token;  // logged in with this token when not cancelled and no error
    };
    void Script(Answer a) { answers.push_back(std::move(a)); }

    bool IsInitialized() const override { return initialized; }
    void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) override;
    void ActivateApp() override { ++activations; }
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(const FacebookLoginResult&)> done) override;
    bool IsLoggedIn() const override { return loggedIn; }
    std::optional<FacebookAccessToken> CurrentAccessToken() const override;
    // Leaves token as it is and counts the call even if nobody was logged in.
    void LogOut() override {
        loggedIn = false;
        ++logOuts;
    }

    std::deque<Answer> answers;
    std::vector<std::vector<std::string>> requests;
    std::function<void(bool)> onHideGame;  // tests call it to play the SDK covering the game
    bool initialized = false, initSucceeds = true, loggedIn = false;
    int activations = 0, logOuts = 0;
    std::string token;
};

class FakeAppleSignIn : public AppleSignIn {
public:
    struct Answer {
        bool ok = true;
        AppleCredential credential;
        AppleErrorCode error = AppleErrorCode::Canceled;
    };
    void Script(Answer a) { answers.push_back(std::move(a)); }

    void Update() override;
    void LoginWithAppleId(const AppleLoginArgs& args, std::function<void(const AppleCredential&)> onSuccess,
                          std::function<void(AppleErrorCode)> onError) override;

    std::deque<Answer> answers;
    std::vector<AppleLoginArgs> requests;

private:
    // Keeps an answer together with the callbacks of the request it belongs to, so several
    // requests can wait in pending_ without being mixed up.
    struct Pending {
        Answer answer;
        std::function<void(const AppleCredential&)> onSuccess;
        std::function<void(AppleErrorCode)> onError;
    };
    std::deque<Pending> pending_;
};

}  // namespace platform::signin
