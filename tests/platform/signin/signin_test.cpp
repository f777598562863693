// Sign-in providers: the desktop local identity provider (its tokens sign in
// through the backend service) and the scriptable fakes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "embedded/embedded_backend.h"
#include "platform/base/config.h"
#include "platform/base/dispatcher.h"
#include "platform/signin/fake_signin.h"
#include "platform/signin/local_identity_provider.h"
#include "tests/support/temp_folder.h"

using namespace platform::signin;
using platform::BackendResult;
using platform::Config;
using platform::FederationType;

namespace {

// Runs sign-in from request to result against an embedded backend, and then against scripted
// fakes. Google and Facebook answers arrive when the main thread dispatcher is drained and Apple
// answers when Update() is called, so a test starts a request, pumps the matching side and then
// reads what its callback captured. Tokens obtained that way go to the backend, whose status codes
// show whether it accepts them. The fixture supplies a temporary data folder and a signing key,
// and has to set both up before Idp() builds a provider from the settings.
class SignInTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::make_unique<testsupport::TempFolder>("mewlark-signin");
        dir_ = folder_->path();
        // Callbacks left queued by an earlier test would otherwise run inside this test's first
        // drain.
        platform::MainThreadDispatcher::Drain();
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);  // no user settings from this machine
        // Clearing first drops values set by an earlier test. The Set calls below come after Load
        // so that the loaded data cannot replace them.
        Config::Clear();
        Config::Load(MEWLARK_SOURCE_DIR "/data");
        Config::Set("server.guest.hash.iterations", "1");
        Config::Set("signin.local.key", "signin-test-local-identity-key-0123456789");  // none is shipped
        platform::SetResourceDir(MEWLARK_SOURCE_DIR "/data");
        platform::SetDataDir(dir_);
    }
    // The drain runs before the folder goes, so a late callback still finds its files. A test
    // should drain its own requests anyway, because its lambdas refer to its local variables.
    void TearDown() override {
        platform::MainThreadDispatcher::Drain();
        folder_.reset();
    }
    // Builds a new provider on each call, so state seen by two of them must live outside the
    // object. With approve false the prompts are declined and interactive requests end as
    // cancelled.
    std::shared_ptr<LocalIdentityProvider> Idp(bool approve = true) {
        LocalIdentityOptions o = LocalIdentityOptions::FromSettings();
        o.approvePrompts = approve;
        return std::make_shared<LocalIdentityProvider>(o);
    }
    std::unique_ptr<testsupport::TempFolder> folder_;
    std::string dir_;
};

TEST_F(SignInTest, LocalProviderTokensSignInThroughTheService) {
    auto idp = Idp();
    SignInProviders p = CreateDesktopSignIn(idp);
    GoogleSignInConfig gc;
    gc.requestIdToken = true;
    gc.requestEmail = true;
    p.google->Configure(gc);
    // Left empty until the callback runs, so a bare check of the optional tells whether an answer
    // has arrived, whatever the answer is.
    std::optional<SignInStatus> status;
    p.google->Authenticate(SignInInteractivity::CanPromptAlways, [&](SignInStatus s) { status = s; });
    EXPECT_FALSE(status);  // arrives with the frame
    platform::MainThreadDispatcher::Drain();
    ASSERT_EQ(status, SignInStatus::Success);
    std::string googleToken = p.google->GetIdToken();
    ASSERT_FALSE(googleToken.empty());

    platform::EmbeddedBackend backend;
    ASSERT_TRUE(backend.Initialize().IsSuccess());
    // The token is valid but no account exists yet, which gives 204. AuthorizeFederation below
    // creates the account, and the same check then gives 200. A refused token gives 401.
    EXPECT_EQ(backend.CheckUserInBackend(googleToken, FederationType::Google).GetStatusCode(), "204");
    BackendResult fed = backend.AuthorizeFederation(googleToken, FederationType::Google);
    ASSERT_TRUE(fed.IsSuccess()) << fed.ToString();
    EXPECT_EQ(backend.GetSubscriptionType(), "google");
    EXPECT_EQ(backend.CheckUserInBackend(p.google->GetIdToken(), FederationType::Google).GetStatusCode(), "200");
    // A token for one provider does not pass for another.
    EXPECT_EQ(backend.CheckUserInBackend(googleToken, FederationType::Facebook).GetStatusCode(), "401");

    // A guest links to Apple with the identity token of an Apple credential.
    ASSERT_TRUE(backend.GuestLogin("Guest Join").IsSuccess());
    std::optional<AppleCredential> cred;
    // The error callback does nothing, so a failure shows up as cred still being empty at the
    // assertion after Update().
    p.apple->LoginWithAppleId({true, true, "", ""}, [&](const AppleCredential& c) { cred = c; }, [](AppleErrorCode) {});
    EXPECT_FALSE(cred);
    p.apple->Update();
    ASSERT_TRUE(cred);
    // The credential carries the token as a byte sequence, while the backend takes text.
    std::string appleToken(cred->identityToken.begin(), cred->identityToken.end());
    // Converts the account that is logged in at this moment, so the guest login has to come first.
    BackendResult conv = backend.ChangeCustomToFederation(appleToken, FederationType::Apple);
    ASSERT_TRUE(conv.IsSuccess()) << conv.ToString();
    EXPECT_EQ(backend.GetUserInfo().GetReturnValuetoJSON()["row"]["federationId"], cred->user);

    // Facebook's access token text is accepted the same way.
    std::optional<FacebookLoginResult> fb;
    p.facebook->LogInWithReadPermissions({"public_profile", "email"}, [&](const FacebookLoginResult& r) { fb = r; });
    platform::MainThreadDispatcher::Drain();
    ASSERT_TRUE(fb && !fb->cancelled);
    ASSERT_TRUE(p.facebook->CurrentAccessToken());
    EXPECT_TRUE(backend.AuthorizeFederation(p.facebook->CurrentAccessToken()->tokenString, FederationType::Facebook)
                    .IsSuccess());

    // The local accounts are the same on the next start of the game.
    EXPECT_EQ(Idp()->Subject("apple"), cred->user);
    // This is a new provider object that has signed nobody in itself, so the flag must have been
    // kept from the Google sign-in above.
    EXPECT_TRUE(Idp()->IsSignedIn("google"));
}

TEST_F(SignInTest, SilentSignInAndDeclinedPrompts) {
    SignInProviders p = CreateDesktopSignIn(Idp(false));
    std::vector<SignInStatus> seen;
    // Both requests are queued before one drain, so the vector also checks that answers come in
    // request order. Nobody is signed in, so the silent request reports UiSignInRequired, while
    // the prompting one is declined and reports Canceled.
    p.google->Authenticate(SignInInteractivity::NoPrompt, [&](SignInStatus s) { seen.push_back(s); });
    p.google->Authenticate(SignInInteractivity::CanPromptAlways, [&](SignInStatus s) { seen.push_back(s); });
    std::optional<FacebookLoginResult> fb;
    p.facebook->LogInWithReadPermissions({"public_profile"}, [&](const FacebookLoginResult& r) { fb = r; });
    platform::MainThreadDispatcher::Drain();
    EXPECT_EQ(seen, (std::vector<SignInStatus>{SignInStatus::UiSignInRequired, SignInStatus::Canceled}));
    EXPECT_FALSE(p.google->IsAuthenticated());
    EXPECT_TRUE(p.google->GetIdToken().empty());
    // A declined login still calls back. Facebook reports it as a result with the cancelled flag
    // set, while Apple below uses its error callback.
    ASSERT_TRUE(fb);
    EXPECT_TRUE(fb->cancelled);
    EXPECT_FALSE(p.facebook->CurrentAccessToken());
    std::optional<AppleErrorCode> err;
    p.apple->LoginWithAppleId({}, [](const AppleCredential&) {}, [&](AppleErrorCode e) { err = e; });
    p.apple->Update();
    EXPECT_EQ(err, AppleErrorCode::Canceled);
    EXPECT_STREQ(AppleErrorCodeName(*err), "Canceled");

    // Once signed in, the silent sign-in succeeds.
    auto idp = Idp(true);
    // Sets the flag directly, so the silent path is tested without an interactive sign-in before
    // it.
    idp->SetSignedIn("google", true);
    SignInProviders q = CreateDesktopSignIn(idp);
    std::optional<SignInStatus> silent;
    q.google->Authenticate(SignInInteractivity::NoPrompt, [&](SignInStatus s) { silent = s; });
    platform::MainThreadDispatcher::Drain();
    EXPECT_EQ(silent, SignInStatus::Success);
}

TEST_F(SignInTest, TokensSignedWithAnotherKeyAreRefused) {
    LocalIdentityOptions o = LocalIdentityOptions::FromSettings();
    // The other options stay as in the settings, so the key alone accounts for the refusal.
    o.key = "not-the-key-the-service-knows-000000";
    LocalIdentityProvider stranger(o);
    platform::EmbeddedBackend backend;
    ASSERT_TRUE(backend.Initialize().IsSuccess());
    BackendResult r = backend.AuthorizeFederation(stranger.IssueToken("google"), FederationType::Google);
    EXPECT_EQ(r.GetStatusCode(), "401");
    EXPECT_TRUE(backend.GetUserInDate().empty());
}

TEST(FakeSignIn, ScriptedAnswersArriveLikeRealOnes) {
    // This test has no fixture, so it clears the shared queue itself.
    platform::MainThreadDispatcher::Drain();
    FakeGooglePlayGames google;
    GoogleSignInConfig gc;
    gc.requestIdToken = true;
    google.Configure(gc);
    // Scripted answers are used up in order, one per Authenticate call: the first call fails and
    // the second succeeds.
    google.Script({SignInStatus::NetworkError, "", ""});
    google.Script({SignInStatus::Success, "id-token-1", "a@b"});
    std::vector<SignInStatus> statuses;
    google.Authenticate(SignInInteractivity::CanPromptAlways, [&](SignInStatus s) { statuses.push_back(s); });
    platform::MainThreadDispatcher::Drain();
    EXPECT_FALSE(google.IsAuthenticated());
    // The success comes from the script. The interactivity passed here is just recorded in
    // requests and checked below.
    google.Authenticate(SignInInteractivity::NoPrompt, [&](SignInStatus s) { statuses.push_back(s); });
    platform::MainThreadDispatcher::Drain();
    EXPECT_EQ(statuses, (std::vector<SignInStatus>{SignInStatus::NetworkError, SignInStatus::Success}));
    EXPECT_EQ(google.GetIdToken(), "id-token-1");
    EXPECT_EQ(google.requests.back(), SignInInteractivity::NoPrompt);
    EXPECT_STREQ(SignInStatusName(statuses[0]), "NetworkError");
    google.SignOut();
    EXPECT_EQ(google.GetIdToken(), "");

    FakeFacebook fb;
    // The three answers are a cancellation, an error and a success. All three logins are queued
    // before the single drain, so results[i] belongs to the i-th script entry.
    fb.Script({true, "", ""});
    fb.Script({false, "network down", ""});
    fb.Script({false, "", "fb-token"});
    std::vector<FacebookLoginResult> results;
    for (int i = 0; i < 3; ++i)
        fb.LogInWithReadPermissions({"public_profile", "email"}, [&](const FacebookLoginResult& r) { results.push_back(r); });
    platform::MainThreadDispatcher::Drain();
    // Stops here on a wrong count, because the lines below index into results.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].cancelled);
    EXPECT_EQ(results[1].error, "network down");
    EXPECT_EQ(fb.CurrentAccessToken()->tokenString, "fb-token");

    FakeAppleSignIn apple;
    FakeAppleSignIn::Answer fail;
    fail.ok = false;
    fail.error = AppleErrorCode::Failed;
    apple.Script(fail);
    std::optional<AppleErrorCode> err;
    apple.LoginWithAppleId({true, true, "", ""}, [](const AppleCredential&) {}, [&](AppleErrorCode e) { err = e; });
    // Like the local provider, the fake holds its Apple answer back until Update().
    EXPECT_FALSE(err);
    apple.Update();
    EXPECT_EQ(err, AppleErrorCode::Failed);
    EXPECT_TRUE(apple.requests[0].requestFullName);
}

}  // namespace
