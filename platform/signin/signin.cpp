/*
 * Names the sign-in status and error codes as text, and answers sign-in requests from scripted
 * queues in place of real providers. A request is recorded and takes the front answer off its
 * fake's queue, or a default-constructed one when the queue is empty. The Google and Facebook
 * fakes update their signed-in state at once but post the callback to the main thread dispatcher,
 * so the state can already read as signed in before the callback runs. The Apple fake keeps no
 * such state here: it parks the answer with both callbacks until the next Update hands them out.
 */
#include "platform/signin/signin.h"

#include "platform/base/dispatcher.h"
#include "platform/signin/fake_signin.h"

namespace platform::signin {

const char* SignInStatusName(SignInStatus s) {
    switch (s) {
        case SignInStatus::Success: return "Success";
        case SignInStatus::UiSignInRequired: return "UiSignInRequired";
        case SignInStatus::DeveloperError: return "DeveloperError";
        case SignInStatus::NetworkError: return "NetworkError";
        case SignInStatus::InternalError: return "InternalError";
        case SignInStatus::Canceled: return "Canceled";
        case SignInStatus::AlreadyInProgress: return "AlreadyInProgress";
        case SignInStatus::Failed: return "Failed";
        case SignInStatus::NotAuthenticated: return "NotAuthenticated";
    }
    // Reached by a value outside the enumerators, such as a cast integer. With no default case
    // above, compilers can warn when a new enumerator has no name.
    return "?";
}

const char* AppleErrorCodeName(AppleErrorCode c) {
    switch (c) {
        case AppleErrorCode::Unknown: return "Unknown";
        case AppleErrorCode::Canceled: return "Canceled";
        case AppleErrorCode::InvalidResponse: return "InvalidResponse";
        case AppleErrorCode::NotHandled: return "NotHandled";
        case AppleErrorCode::Failed: return "Failed";
    }
    return "?";
}

// ---- fakes ----

void FakeGooglePlayGames::Authenticate(SignInInteractivity mode, std::function<void(SignInStatus)> done) {
    requests.push_back(mode);
    Answer a;
    if (!answers.empty()) {
        a = answers.front();
        answers.pop_front();
    }
    // A failed answer leaves an earlier sign-in as it was. A success overwrites both fields,
    // emptying one that was not requested.
    if (a.status == SignInStatus::Success) {
        authenticated = true;
        idToken = config.requestIdToken ? a.idToken : "";
        email = config.requestEmail ? a.email : "";
    }
    SignInStatus status = a.status;
    MainThreadDispatcher::Post([done = std::move(done), status] {
        if (done) done(status);
    });
}

void FakeFacebook::Init(std::function<void()> onInitComplete, std::function<void(bool)> hide) {
    onHideGame = std::move(hide);
    // Set before the callback is posted, which runs even when initSucceeds is false, so a caller
    // has to check the state and not just wait for the call.
    initialized = initSucceeds;
    MainThreadDispatcher::Post([cb = std::move(onInitComplete)] {
        if (cb) cb();
    });
}

void FakeFacebook::LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                            std::function<void(const FacebookLoginResult&)> done) {
    requests.push_back(permissions);
    Answer a;
    if (!answers.empty()) {
        a = answers.front();
        answers.pop_front();
    }
    FacebookLoginResult r;
    r.cancelled = a.cancelled;
    r.error = a.error;
    if (!a.cancelled && a.error.empty()) {
        loggedIn = true;
        token = a.token;
    }
    MainThreadDispatcher::Post([done = std::move(done), r] {
        if (done) done(r);
    });
}

std::optional<FacebookAccessToken> FakeFacebook::CurrentAccessToken() const {
    if (!loggedIn) return std::nullopt;
    return FacebookAccessToken{token, "fake-user", 0};
}

void FakeAppleSignIn::LoginWithAppleId(const AppleLoginArgs& args, std::function<void(const AppleCredential&)> onSuccess,
                                       std::function<void(AppleErrorCode)> onError) {
    requests.push_back(args);
    Answer a;
    if (!answers.empty()) {
        a = answers.front();
        answers.pop_front();
    }
    pending_.push_back(Pending{std::move(a), std::move(onSuccess), std::move(onError)});
}

void FakeAppleSignIn::Update() {
    if (pending_.empty()) return;  // a moved-from queue would take new room every frame
    // Callbacks run from a local queue: one that calls LoginWithAppleId again appends to pending_
    // without disturbing this loop, and gets its answer at the next Update.
    auto ready = std::move(pending_);
    pending_.clear();
    for (auto& p : ready) {
        if (p.answer.ok) {
            if (p.onSuccess) p.onSuccess(p.answer.credential);
        } else if (p.onError) {
            p.onError(p.answer.error);
        }
    }
}

}  // namespace platform::signin
