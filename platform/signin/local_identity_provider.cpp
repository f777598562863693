/*
 * Signs players in on a desktop without contacting Google, Facebook or Apple: identities are made
 * up locally and tokens are signed with a configured key. LocalIdentityProvider keeps a subject id
 * and a signed-in flag per provider name, loads them from a JSON file on first use and writes them
 * back when they are set. The three adapters share one such object and deliver login results
 * through a queue: Google and Facebook through MainThreadDispatcher, Apple when Update is called.
 */
#include "platform/signin/local_identity_provider.h"

#include <deque>

#include "platform/base/config.h"
#include "platform/base/dispatcher.h"
#include "platform/base/json.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/crypto/crypto.h"
#include "platform/crypto/signed_token.h"

namespace platform::signin {

LocalIdentityOptions LocalIdentityOptions::FromSettings() {
    LocalIdentityOptions o;
    o.key = Config::Get("signin.local.key");
    o.issuer = Config::Get("signin.local.issuer", o.issuer);
    for (const char* p : {"google", "facebook", "apple"})
        o.audience[p] = Config::Get(std::string("signin.local.audience.") + p, std::string("mewlark-") + p);
    o.statePath = DataDir() + "/signin_local.json";
    // Only the exact value "cancel" refuses prompts; an unset or misspelt setting approves them.
    o.approvePrompts = Config::Get("signin.local.prompt", "approve") != "cancel";
    return o;
}

LocalIdentityProvider::LocalIdentityProvider(LocalIdentityOptions options) : options_(std::move(options)) {}

// Expects the caller to hold mu_. loaded_ is set before reading, so a missing or malformed file is
// tried once and leaves both maps empty. An empty statePath keeps the state in memory only.
void LocalIdentityProvider::Load() {
    if (loaded_) return;
    loaded_ = true;
    if (options_.statePath.empty()) return;
    bool ok = false;
    std::string text = ReadTextFile(options_.statePath, &ok);
    if (!ok) return;
    // The last argument turns exceptions off: malformed text yields a discarded value, which is
    // not an object and ends the load.
    Json j = Json::parse(text, nullptr, false);
    if (!j.is_object()) return;
    const Json subjects = j.value("subjects", Json::object());
    const Json signedIn = j.value("signedIn", Json::object());
    for (auto it = subjects.begin(); it != subjects.end(); ++it)
        if (it->is_string()) subjects_[it.key()] = it->get<std::string>();
    for (auto it = signedIn.begin(); it != signedIn.end(); ++it)
        if (it->is_boolean()) signedIn_[it.key()] = it->get<bool>();
}

// Expects mu_ to be held. A failed write costs only persistence, as the maps stay valid for this
// run.
void LocalIdentityProvider::Save() {
    if (options_.statePath.empty()) return;
    Json j{{"subjects", subjects_}, {"signedIn", signedIn_}};
    if (!WriteTextFileAtomic(options_.statePath, j.dump(2)))
        Log::Warning("signin: cannot keep the local identity state");
}

// Makes the id on the first request and saves it, so the same player returns after a restart while
// the state file survives. The 12 random bytes become 24 hex digits, which follow "local-google-"
// for Google.
std::string LocalIdentityProvider::Subject(const std::string& provider) {
    std::lock_guard<std::mutex> lock(mu_);
    Load();
    auto& s = subjects_[provider];
    if (s.empty()) {
        s = "local-" + provider + "-" + crypto::ToHex(crypto::RandomBytes(12));
        Save();
    }
    return s;
}

// Must not hold mu_ when calling Subject, which locks it itself; a std::mutex cannot be locked
// twice by one thread.
std::string LocalIdentityProvider::IssueToken(const std::string& provider) {
    if (options_.key.empty()) {
        Log::Error("signin: signin.local.key is not set; the local identity provider cannot sign");
        return "";
    }
    std::string sub = Subject(provider);
    int64_t now = crypto::UnixNow();
    auto aud = options_.audience.find(provider);
    // A provider missing from the audience map gets the name FromSettings would use by default,
    // such as mewlark-apple. The .invalid domain is reserved, so the address can belong to nobody.
    Json claims{{"iss", options_.issuer},
                {"aud", aud != options_.audience.end() ? aud->second : "mewlark-" + provider},
                {"sub", sub},
                {"email", sub + "@local.invalid"},
                {"iat", now},
                {"exp", now + options_.lifetimeSeconds}};
    return crypto::SignTokenHs256(claims, options_.key);
}

// An unknown provider counts as signed out. The lookup adds a false entry for it, so even this
// read can change the map and needs the lock.
bool LocalIdentityProvider::IsSignedIn(const std::string& provider) {
    std::lock_guard<std::mutex> lock(mu_);
    Load();
    return signedIn_[provider];
}

void LocalIdentityProvider::SetSignedIn(const std::string& provider, bool on) {
    std::lock_guard<std::mutex> lock(mu_);
    Load();
    signedIn_[provider] = on;
    Save();
}

namespace {

class LocalGoogle : public GooglePlayGames {
public:
    explicit LocalGoogle(std::shared_ptr<LocalIdentityProvider> idp) : idp_(std::move(idp)) {}
    void Configure(const GoogleSignInConfig& c) override { config_ = c; }
    void SetDebugLog(bool on) override { debug_ = on; }
    void Activate() override {}
    // An existing session wins over the mode. Without one, a silent request reports
    // UiSignInRequired, and otherwise the prompt setting decides between Success and Canceled.
    void Authenticate(SignInInteractivity mode, std::function<void(SignInStatus)> done) override {
        SignInStatus status;
        if (idp_->IsSignedIn("google"))
            status = SignInStatus::Success;
        else if (mode == SignInInteractivity::NoPrompt)
            status = SignInStatus::UiSignInRequired;
        else if (idp_->ApprovesPrompts())
            status = SignInStatus::Success;
        else
            status = SignInStatus::Canceled;
        if (status == SignInStatus::Success) idp_->SetSignedIn("google", true);
        if (debug_) Log::Info(std::string("signin: google ") + SignInStatusName(status));
        // Captures the callback and the status but not this, so the posted work does not depend on
        // the adapter still existing.
        MainThreadDispatcher::Post([done = std::move(done), status] {
            if (done) done(status);
        });
    }
    bool IsAuthenticated() const override { return idp_->IsSignedIn("google"); }
    void SignOut() override { idp_->SetSignedIn("google", false); }
    // Each successful call signs a new token with the current time; nothing is cached.
    std::string GetIdToken() const override {
        return config_.requestIdToken && IsAuthenticated() ? idp_->IssueToken("google") : "";
    }
    std::string GetUserEmail() const override {
        return config_.requestEmail && IsAuthenticated() ? idp_->Subject("google") + "@local.invalid" : "";
    }

private:
    std::shared_ptr<LocalIdentityProvider> idp_;
    GoogleSignInConfig config_;
    bool debug_ = false;
};

class LocalFacebook : public Facebook {
public:
    explicit LocalFacebook(std::shared_ptr<LocalIdentityProvider> idp) : idp_(std::move(idp)) {}
    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> onInitComplete, std::function<void(bool)>) override {
        // Set before the callback is posted, so IsInitialized is already true when onInitComplete
        // runs.
        initialized_ = true;
        MainThreadDispatcher::Post([cb = std::move(onInitComplete)] {
            if (cb) cb();
        });
    }
    void ActivateApp() override {}
    // Unlike the Google adapter, it does not look at an existing session: with prompts refused the
    // result is cancelled even for a player who is logged in, and that login stays in place.
    void LogInWithReadPermissions(const std::vector<std::string>&,
                                  std::function<void(const FacebookLoginResult&)> done) override {
        FacebookLoginResult r;
        if (idp_->ApprovesPrompts()) {
            idp_->SetSignedIn("facebook", true);
            r.rawResult = "{\"local\":true}";
        } else {
            r.cancelled = true;
        }
        MainThreadDispatcher::Post([done = std::move(done), r] {
            if (done) done(r);
        });
    }
    bool IsLoggedIn() const override { return idp_->IsSignedIn("facebook"); }
    std::optional<FacebookAccessToken> CurrentAccessToken() const override {
        if (!IsLoggedIn()) return std::nullopt;
        return FacebookAccessToken{idp_->IssueToken("facebook"), idp_->Subject("facebook"), crypto::UnixNow() + 3600};
    }
    void LogOut() override { idp_->SetSignedIn("facebook", false); }

private:
    std::shared_ptr<LocalIdentityProvider> idp_;
    bool initialized_ = false;
};

class LocalApple : public AppleSignIn {
public:
    explicit LocalApple(std::shared_ptr<LocalIdentityProvider> idp) : idp_(std::move(idp)) {}
    void Update() override {
        if (pending_.empty()) return;  // the usual case: nothing to hand over, nothing allocated
        // Takes the queue over before running it, so a callback that starts another login can
        // append to pending_ without disturbing this loop. The new answer waits for the next
        // Update.
        auto ready = std::move(pending_);
        // A moved-from deque is valid but its contents are unspecified; clearing makes sure no
        // entry runs twice.
        pending_.clear();
        for (auto& p : ready) p();
    }
    // The outcome is settled during this call and only its delivery waits for Update, so a later
    // sign-in change does not alter it.
    void LoginWithAppleId(const AppleLoginArgs& args, std::function<void(const AppleCredential&)> onSuccess,
                          std::function<void(AppleErrorCode)> onError) override {
        if (!idp_->ApprovesPrompts()) {
            pending_.push_back([onError] {
                if (onError) onError(AppleErrorCode::Canceled);
            });
            return;
        }
        AppleCredential c;
        // The same subject that IssueToken puts into the sub claim, so the credential and its
        // token name one player.
        c.user = idp_->Subject("apple");
        std::string token = idp_->IssueToken("apple");
        c.identityToken.assign(token.begin(), token.end());
        if (args.requestEmail) c.email = c.user + "@local.invalid";
        if (args.requestFullName) c.fullName = "Local Player";
        pending_.push_back([onSuccess, c] {
            if (onSuccess) onSuccess(c);
        });
    }

private:
    std::shared_ptr<LocalIdentityProvider> idp_;
    std::deque<std::function<void()>> pending_;
};

}  // namespace

// The adapters hold idp jointly, so they work on one state and one lock, and it lives until the
// last of them is gone.
SignInProviders CreateDesktopSignIn(std::shared_ptr<LocalIdentityProvider> idp) {
    SignInProviders p;
    p.google = std::make_unique<LocalGoogle>(idp);
    p.facebook = std::make_unique<LocalFacebook>(idp);
    p.apple = std::make_unique<LocalApple>(idp);
    return p;
}

// Settings are read once, here; later changes to them do not reach the provider.
SignInProviders CreateDesktopSignIn() {
    return CreateDesktopSignIn(std::make_shared<LocalIdentityProvider>(LocalIdentityOptions::FromSettings()));
}

}  // namespace platform::signin
