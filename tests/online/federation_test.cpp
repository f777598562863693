// Linking an account to Google, Apple or Facebook: the ask popups, the five
// cases of the federation core, and the failure events of each provider.
#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/core/prefs.h"
#include "playerdata/player_data.h"
#include "playerdata/player_settings.h"
#include "tests/online/session_fixture.h"

using platform::FederationType;
using platform::Json;
using platform::signin::AppleErrorCode;
using platform::signin::SignInStatus;
using Quillon::BackendServerBehaviour;
using testsupport::SessionTest;

namespace {

// Both federation events go into one list of texts such as "ok Google" or "fail Apple Canceled",
// so one comparison checks result, provider, order and count. A test scripts the provider's answer
// and the popup answers, starts the federation, calls Settle to let the flow finish, then reads
// the list, the backend's account and the call counts.
class FederationTest : public SessionTest {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the subscriptions live entirely
        // inside its lifetime.
        SessionTest::SetUp();
        success_ = platform::EventSubscription(BackendServerBehaviour::onSuccessFederation,
                                               [this](std::string, FederationType t) {
                                                   events_.push_back(std::string("ok ") + platform::FederationTypeName(t));
                                               });
        failure_ = platform::EventSubscription(BackendServerBehaviour::onFaildFederation,
                                               [this](std::string e, FederationType t) {
                                                   events_.push_back(std::string("fail ") + platform::FederationTypeName(t) + " " + e);
                                               });
    }
    void TearDown() override {
        // The events are static and the handlers hold a pointer to this fixture, so the
        // subscriptions must end before it is destroyed.
        success_.Reset();
        failure_.Reset();
        SessionTest::TearDown();
    }
    // An account that already exists for the Google subject of "idpA", with a
    // row of its own.
    std::string ExistingGoogleAccount() {
        // A separate device creates the account, so the session under test starts without knowing
        // it.
        auto other = OtherDevice("google-device");
        auto r = other->AuthorizeFederation(ProviderToken("google", "idpA"), FederationType::Google);
        EXPECT_TRUE(r.IsSuccess()) << r.ToString();
        platform::BackendParam p;
        // Chosen to differ from the 2000 a new account starts with, so the fish count shows which
        // account's data was loaded.
        p.Set("FishCount", 55555);
        EXPECT_TRUE(other->Insert("userdata", p).IsSuccess());
        return other->GetUserInDate();
    }
    void ScriptGoogle(SignInStatus status, const std::string& token) {
        platform::signin::FakeGooglePlayGames::Answer a;
        a.status = status;
        a.idToken = token;
        google_->Script(a);
    }

    std::vector<std::string> events_;
    platform::EventSubscription success_, failure_;
};

TEST_F(FederationTest, AGuestLinkingAnExistingAccountIsWarnedAndNoKeepsTheGuest) {
    std::string existing = ExistingGoogleAccount();
    Session* s = GuestSession();
    std::string guest = fault_->inner().GetUserInDate();
    std::string nickname = fault_->inner().GetNickname();
    ScriptGoogle(SignInStatus::Success, ProviderToken("google", "idpA"));
    // The answers are used in the order the questions come up, and askedMessages below records the
    // questions in that same order.
    BackendServerBehaviour::scriptedAskAnswers = {true, false};  // continue with Google; do not load the data
    bool cancelled = false;
    s->FederationGooglePlayGameService([&] { cancelled = true; });
    Settle();

    ASSERT_EQ(BackendServerBehaviour::askedMessages.size(), 2u);
    EXPECT_NE(BackendServerBehaviour::askedMessages[0].find("Google계정은 Android 외"), std::string::npos);
    EXPECT_NE(BackendServerBehaviour::askedMessages[1].find("[경고]</color> 데이터가 존재 합니다."), std::string::npos);
    EXPECT_NE(BackendServerBehaviour::askedMessages[1].find(nickname), std::string::npos);
    // Refusing to load the existing data is reported as a failure with the cancel text, even
    // though Google itself signed in successfully.
    EXPECT_EQ(events_, std::vector<std::string>{"fail Google 취소"});
    EXPECT_FALSE(cancelled);  // the provider's cancel is only for the first question
    EXPECT_EQ(google_->signOuts, 1);  // the per-call handler signs out of Google
    EXPECT_EQ(fault_->inner().GetUserInDate(), guest);
    EXPECT_TRUE(fault_->inner().IsGuest());
    EXPECT_TRUE(BackendServerBehaviour::IsInit());
    // The guest never left the backend. A sign-out here would have cost the player the guest
    // account.
    EXPECT_EQ(fault_->Count("SignOut"), 0);
    EXPECT_NE(existing, guest);
}

TEST_F(FederationTest, YesLoadsTheExistingAccountAndForgetsTheGuest) {
    std::string existing = ExistingGoogleAccount();
    Session* s = GuestSession();
    // Remembered so that the check after the switch can tell a refreshed row id from one left over
    // from the guest.
    std::string guestDistanceRow = BackendServerBehaviour::rankingConfigures()["distance"].UserInDate;
    Mewlark::PlayerData::SetTermsService(true);
    // Besides checking the starting value, this read puts the guest's count in the cache. If the
    // switch did not drop the cache, 2000 would come back below instead of 55555.
    EXPECT_EQ(Mewlark::PlayerData::FishCount(), 2000);
    ScriptGoogle(SignInStatus::Success, ProviderToken("google", "idpA"));
    BackendServerBehaviour::scriptedAskAnswers = {true, true};
    s->FederationGooglePlayGameService(nullptr);
    Settle();

    EXPECT_EQ(events_, std::vector<std::string>{"ok Google"});
    EXPECT_EQ(fault_->inner().GetUserInDate(), existing);
    EXPECT_FALSE(fault_->inner().IsGuest());
    EXPECT_EQ(fault_->Count("SignOut"), 1);
    EXPECT_EQ(Mewlark::PlayerData::FishCount(), 55555);  // the cache was dropped with the account
    // Accepted before the switch, and it must still read as accepted after it.
    EXPECT_TRUE(Mewlark::PlayerData::TermsService());
    EXPECT_EQ(BackendServerBehaviour::myIndate, existing);
    std::string distanceRow = BackendServerBehaviour::rankingConfigures()["distance"].UserInDate;
    EXPECT_FALSE(distanceRow.empty());
    EXPECT_NE(distanceRow, guestDistanceRow);  // the new account's own ranking row
    EXPECT_TRUE(BackendServerBehaviour::IsInit());
}

TEST_F(FederationTest, AGuestWithANewProviderAccountIsConverted) {
    Session* s = GuestSession();
    std::string guest = fault_->inner().GetUserInDate();
    // Not cancelled, no error text, and a token for a subject no account uses yet. With no
    // existing account to load, the guest itself is converted.
    facebook_->Script({false, "", ProviderToken("facebook", "idpB")});
    s->FederationFacebook();
    Settle();
    EXPECT_EQ(events_, std::vector<std::string>{"ok Facebook"});
    EXPECT_EQ(fault_->Count("ChangeCustomToFederation"), 1);
    EXPECT_EQ(fault_->inner().GetUserInDate(), guest);  // the same account, now linked
    EXPECT_FALSE(fault_->inner().IsGuest());
    EXPECT_EQ(facebook_->requests.at(0), (std::vector<std::string>{"public_profile", "email"}));
    EXPECT_TRUE(BackendServerBehaviour::askedMessages.empty());  // Facebook asks nothing first
}

TEST_F(FederationTest, ProviderOutcomesThatEndTheFlow) {
    Session* s = GuestSession();
    std::string guest = fault_->inner().GetUserInDate();

    // The steps below share one guest and one event list, so the comparison at the end also checks
    // that the silent steps added nothing.
    bool cancelled = false;
    BackendServerBehaviour::scriptedAskAnswers = {false};
    s->FederationGooglePlayGameService([&] { cancelled = true; });
    Settle();
    // Answering no to the first question calls the provider's cancel callback and stops before
    // Google is asked.
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(google_->requests.empty());

    ScriptGoogle(SignInStatus::NetworkError, "");
    BackendServerBehaviour::scriptedAskAnswers = {true};
    s->FederationGooglePlayGameService(nullptr);
    Settle();
    // Covers both steps so far: neither the refused question nor the network error raises a
    // failure event, so a listener is not told about them.
    EXPECT_TRUE(events_.empty());  // logged only

    ScriptGoogle(SignInStatus::Canceled, "");
    BackendServerBehaviour::scriptedAskAnswers = {true};
    s->FederationGooglePlayGameService(nullptr);
    Settle();
    facebook_->Script({true, "", ""});
    s->FederationFacebook();
    Settle();
    facebook_->Script({false, "network down", ""});
    s->FederationFacebook();
    Settle();
    BackendServerBehaviour::scriptedAskAnswers = {true};
    apple_->Script({false, {}, AppleErrorCode::Canceled});
    s->FederationAppleGameCenter(nullptr);
    Settle();
    // Four events from six attempts. Facebook gives the cancel text when cancelled and passes on
    // its own error text otherwise, while Apple gives the name of its error code.
    EXPECT_EQ(events_, (std::vector<std::string>{"fail Google 취소", "fail Facebook 취소", "fail Facebook network down",
                                                  "fail Apple Canceled"}));
    EXPECT_EQ(fault_->inner().GetUserInDate(), guest);
    // None of these outcomes produced a usable token, so the backend must not be asked about an
    // account.
    EXPECT_EQ(fault_->Count("CheckUserInBackend"), 0);
}

TEST_F(FederationTest, AFailedAppleFederationRaisesTheFailureTwice) {
    Session* s = GuestSession();
    platform::signin::FakeAppleSignIn::Answer a;
    a.credential.user = "apple-user-1";
    std::string bad = "not-a-signed-token";
    // Apple delivers the token as bytes, so the text is copied in character by character. Its
    // content is not a valid token, which makes the backend refuse it.
    a.credential.identityToken.assign(bad.begin(), bad.end());
    apple_->Script(a);
    BackendServerBehaviour::scriptedAskAnswers = {true};
    long errors = platform::Log::Count(platform::LogLevel::Error);
    s->FederationAppleGameCenter(nullptr);
    Settle();
    // One failed attempt raises two events with different texts. A listener that opens a popup or
    // counts failures has to cope with both.
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_NE(events_[0].find("fail Apple statusCode : 401"), std::string::npos) << events_[0];  // the handler: result text
    EXPECT_EQ(events_[1], "fail Apple BadUnauthorizedException");                                 // then the error code
    EXPECT_NE(platform::Log::LastMessage(platform::LogLevel::Error).find("Apple Federation 실패"), std::string::npos);
    EXPECT_GT(platform::Log::Count(platform::LogLevel::Error), errors);
    // The Apple user id is stored even though the federation failed, so its presence does not mean
    // the account is linked.
    EXPECT_EQ(platform::Prefs::GetString(BackendServerBehaviour::AppleUserIdKey), "apple-user-1");
    EXPECT_EQ(apple_->requests.at(0).requestFullName, true);
    EXPECT_TRUE(fault_->inner().IsGuest());
}

TEST_F(FederationTest, ASignedInProviderAccountSignsInWithoutAGuest) {
    // Not a guest and no account yet for the provider: a new account.
    Session* s = StartSession();
    ScriptGoogle(SignInStatus::Success, ProviderToken("google", "idpC"));
    // One answer is enough: the question about loading existing data comes up only when the
    // provider already has an account.
    BackendServerBehaviour::scriptedAskAnswers = {true};
    s->FederationGooglePlayGameService(nullptr);
    Settle();
    EXPECT_EQ(events_, std::vector<std::string>{"ok Google"});
    EXPECT_TRUE(BackendServerBehaviour::IsInit());
    EXPECT_EQ(fault_->inner().GetSubscriptionType(), "google");
    // rfind with position 0 is a starts-with test. The new account gets a nickname beginning with
    // #Guest although it is not a guest account.
    EXPECT_EQ(fault_->inner().GetNickname().rfind("#Guest", 0), 0u);
    // The new account has a userdata row with the default fish count, so the sign-in also sets up
    // the player's data.
    EXPECT_EQ(fault_->inner().GetMyRows("userdata").FlattenRows().at(0)["FishCount"], 2000);
}

}  // namespace

namespace {

// Linking a guest to a provider keeps the account: the device's settings,
// the Apple id just stored and the cached values all stay.
TEST_F(FederationTest, LinkingAGuestKeepsTheDeviceSettingsAndTheValues) {
    Session* s = GuestSession();
    std::string guest = fault_->inner().GetUserInDate();
    // Control type, music and fish count are given values the checks below can recognise, so a
    // reset during linking would show.
    Mewlark::PlayerSettings::SetPlayerControlType(Mewlark::PlayerSettings::ControlType::Joystick);
    Mewlark::PlayerSettings::SetIsMusicOn(false);
    Mewlark::PlayerData::SetFishCount(2777);
    // Lets the work started by the new fish count finish before the account is linked.
    Settle();
    platform::signin::FakeAppleSignIn::Answer a;
    a.credential.user = "apple-user-7";
    std::string token = ProviderToken("apple", "idpC");
    a.credential.identityToken.assign(token.begin(), token.end());
    apple_->Script(a);
    BackendServerBehaviour::scriptedAskAnswers = {true};
    s->FederationAppleGameCenter(nullptr);
    Settle();
    ASSERT_EQ(events_, std::vector<std::string>{"ok Apple"});
    EXPECT_EQ(fault_->inner().GetUserInDate(), guest);
    EXPECT_EQ(platform::Prefs::GetString(BackendServerBehaviour::AppleUserIdKey), "apple-user-7");
    EXPECT_EQ(Mewlark::PlayerSettings::PlayerControlType(), Mewlark::PlayerSettings::ControlType::Joystick);
    EXPECT_FALSE(Mewlark::PlayerSettings::IsMusicOn());
    // The local copy of the value must survive, because linking keeps the same account. Switching
    // accounts removes it, as the next test checks.
    EXPECT_EQ(platform::Prefs::GetInt("FishCount"), 2777);
    // Counted just before the getter: an unchanged count afterwards proves that 2777 came from the
    // cache and not from a new read of the backend.
    int reads = fault_->Count("GetMyRows");
    EXPECT_EQ(Mewlark::PlayerData::FishCount(), 2777);  // still served from the cache
    EXPECT_EQ(fault_->Count("GetMyRows"), reads);
}

// Signing in to another account clears the player's mirror but not the
// device's settings.
TEST_F(FederationTest, SwitchingToAnotherAccountKeepsTheDeviceSettings) {
    std::string existing = ExistingGoogleAccount();
    Session* s = GuestSession();
    Mewlark::PlayerSettings::SetPlayerControlType(Mewlark::PlayerSettings::ControlType::Button);
    // Belongs to the guest only. After the switch, 2100 must be gone from both the local copy and
    // the cache.
    Mewlark::PlayerData::SetFishCount(2100);
    ScriptGoogle(SignInStatus::Success, ProviderToken("google", "idpA"));
    // Two answers: continue with Google, then load the existing account's data, which is what
    // makes this a switch and not a link.
    BackendServerBehaviour::scriptedAskAnswers = {true, true};
    s->FederationGooglePlayGameService(nullptr);
    Settle();
    ASSERT_EQ(events_, std::vector<std::string>{"ok Google"});
    ASSERT_EQ(fault_->inner().GetUserInDate(), existing);
    EXPECT_EQ(Mewlark::PlayerSettings::PlayerControlType(), Mewlark::PlayerSettings::ControlType::Button);
    // Checked before the getter on the next line, so nothing that getter does can affect the
    // result.
    EXPECT_FALSE(platform::Prefs::HasKey("FishCount"));
    // The value comes from the existing account's own row, which shows that the guest's 2100 did
    // not carry over.
    EXPECT_EQ(Mewlark::PlayerData::FishCount(), 55555);
}

}  // namespace
