#pragma once
// Desktop stand-in for the identity providers: issues signed ID tokens (HS256)
// for a local account per provider and device, which the backend service
// accepts when its provider settings match (server.idp.*). Settings:
//   signin.local.key                  signing key, shared with the service
//   signin.local.issuer               token issuer ("mewlark-local-idp")
//   signin.local.audience.<provider>  token audience per provider
//   signin.local.prompt               "approve" (default) or "cancel": what a
//                                     sign-in that may prompt answers
// The local accounts (one subject per provider) and who is signed in are
// kept in <data folder>/signin_local.json.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/signin/signin.h"

namespace platform::signin {

struct LocalIdentityOptions {
    std::string key;
    std::string issuer = "mewlark-local-idp";
    std::map<std::string, std::string> audience;  // provider -> audience
    std::string statePath;
    int64_t lifetimeSeconds = 3600;
    bool approvePrompts = true;
    static LocalIdentityOptions FromSettings();
};

class LocalIdentityProvider {
public:
    explicit LocalIdentityProvider(LocalIdentityOptions options);
    // provider: "google", "facebook" or "apple".
    std::string Subject(const std::string& provider);
    // "" when no signing key is configured.
    std::string IssueToken(const std::string& provider);
    bool IsSignedIn(const std::string& provider);
    void SetSignedIn(const std::string& provider, bool on);
    bool ApprovesPrompts() const { return options_.approvePrompts; }

private:
    void Load();
    void Save();
    LocalIdentityOptions options_;
    std::mutex mu_;
    bool loaded_ = false;
    std::map<std::string, std::string> subjects_;
    std::map<std::string, bool> signedIn_;
};

// The three desktop providers over one local identity provider.
SignInProviders CreateDesktopSignIn(std::shared_ptr<LocalIdentityProvider> idp);
SignInProviders CreateDesktopSignIn();  // options from the settings

}  // namespace platform::signin
