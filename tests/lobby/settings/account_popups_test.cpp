// The nickname and account-linking popups against a real session on the
// embedded backend: a chosen nickname is trimmed and created, a taken one is
// refused, a failed creation is reported; linking with Facebook reloads the
// scene and reports the link there, a cancelled link says so and gives the
// buttons back, Google's question answered No gives them back too.
#include <gtest/gtest.h>

#include "lobby/ask_popup.h"
#include "lobby/federation_popup.h"
#include "lobby/nick_name_popup.h"
#include "lobby/option_popup.h"
#include "lobby/popup_manager.h"
#include "platform/core/app.h"
#include "platform/core/resources.h"
#include "platform/core/scene_manager.h"
#include "platform/input/input.h"
#include "platform/ui/ui_factory.h"
#include "scenes/popups/popup_templates.h"
#include "scenes/popups/settings_popup_templates.h"
#include "tests/online/session_fixture.h"

namespace Mewlark {
namespace {

using namespace platform::ui;
using platform::FederationType;
using Session = Quillon::BackendServerBehaviour;

// Drives the popups through their own buttons and fields and checks both the widgets and the
// backend's state. SetUp registers the templates and a scene whose build callback makes the popup
// container, loads that scene, then takes a guest session. Tests open a popup with OpenNickname or
// OpenFederation and find what lies above it with Top. Backend calls are counted or overridden on
// fault_, while inner() gives the state behind it. Each scene build rewrites container_ and
// sceneBuilds_, so after a reload Top searches the new container.
class AccountPopupTest : public testsupport::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        platform::Input::Install();
        // Templates left by an earlier test go first, so the popups here come from the two sets
        // registered next.
        platform::Resources::ClearTemplates();
        Scenes::RegisterPopupTemplates();
        Scenes::RegisterSettingsPopupTemplates();
        PopupManager::GetInstance();  // kept across scenes, made before the first one
        // Scene 0 stands in for the lobby: a canvas whose container takes the popups.
        platform::SceneManager::RegisterScene(0, "Lobby", [this](platform::SceneBuild&) {
            // Stands at 1 after SetUp; a reload makes it 2.
            ++sceneBuilds_;
            Canvas* canvas = CreateCanvas("Canvas");
            platform::GameObject* parent = CreateUIObject("PopupParent", canvas->transform());
            RectTransform::Of(parent)->Stretch();
            // The container belongs to the scene, so every build must hand the new one to both the
            // fixture and the popup manager.
            container_ = parent->transform();
            PopupManager::GetInstance()->InitPopupParent(container_);
        });
        platform::SceneManager::LoadScene(0);
        session_ = GuestSession();
        // A fatal failure in SetUp keeps the test body from running without a session.
        ASSERT_TRUE(Session::IsInit());
    }
    void TearDown() override {
        // The registered builder captures this fixture, so it must be dropped before the fixture
        // is gone.
        platform::SceneManager::ClearRegistry();
        SessionTest::TearDown();
    }
    // Walks the container from its last child, the one drawn on top, and stops at the first active
    // one. An active popup of another type ends the search too, so a result also proves that
    // nothing active lies above it.
    template <typename T>
    T* Top() {
        for (int i = container_->childCount() - 1; i >= 0; --i) {
            platform::GameObject* g = container_->GetChild(i)->gameObject();
            if (g->activeSelf()) return g->GetComponent<T>();
        }
        return nullptr;
    }
    // The callback keeps the caller's pointer, so the counter must live as long as the popup can
    // complete.
    NickNamePopup* OpenNickname(int* completed) {
        auto* p = PopupManager::GetInstance()->OpenPopup<NickNamePopup>();
        EXPECT_NE(p, nullptr);
        p->onCompleted = [completed] { ++*completed; };
        return p;
    }
    // Goes through the option popup's own handler, so the linking popup opens the way a player
    // reaches it.
    FederationPopup* OpenFederation() {
        auto* option = PopupManager::GetInstance()->OpenPopup<OptionPopup>();
        EXPECT_NE(option, nullptr);
        option->OnClickFederation();
        auto* fed = Top<FederationPopup>();
        EXPECT_NE(fed, nullptr);
        return fed;
    }

    Session* session_ = nullptr;
    platform::Transform* container_ = nullptr;
    int sceneBuilds_ = 0;
};

TEST_F(AccountPopupTest, ANicknameWithBlanksAroundIsCreatedWithoutThem) {
    // Taken as a baseline, since only the calls made from here on matter.
    int checks = fault_->Count("CheckNicknameDuplication");
    int completed = 0;
    NickNamePopup* p = OpenNickname(&completed);
    // Typed, then the edit ends (the keyboard's done key), which submits it.
    ASSERT_TRUE(p->inputField->Type("  냥이Cat7 "));
    ASSERT_TRUE(p->inputField->Submit());
    EXPECT_EQ(fault_->inner().GetNickname(), "냥이Cat7");
    EXPECT_EQ(p->nickName, "냥이Cat7");
    EXPECT_FALSE(p->gameObject()->activeSelf());
    EXPECT_EQ(completed, 1);
    // Exactly one more check: ending the edit submits once, with no press of OK.
    EXPECT_EQ(fault_->Count("CheckNicknameDuplication"), checks + 1);
}

TEST_F(AccountPopupTest, ATakenNicknameIsRefusedAndNothingChanges) {
    // A second device takes the name on the backend first, so the refusal comes from a real
    // duplicate.
    auto other = OtherDevice("other");
    ASSERT_TRUE(other->GuestLogin("Guest Join").IsSuccess());
    ASSERT_TRUE(other->CreateNickname("Tora").IsSuccess());
    std::string before = fault_->inner().GetNickname();
    int creates = fault_->Count("CreateNickname");
    int completed = 0;
    NickNamePopup* p = OpenNickname(&completed);
    p->inputField->Type("Tora");
    p->OnClickOK();
    EXPECT_EQ(p->warningText->text, NickNamePopup::kTaken);
    EXPECT_TRUE(p->gameObject()->activeSelf());
    EXPECT_EQ(completed, 0);
    // An unchanged count shows that the refusal came before any creation was tried.
    EXPECT_EQ(fault_->Count("CreateNickname"), creates);
    EXPECT_EQ(fault_->inner().GetNickname(), before);
}

TEST_F(AccountPopupTest, ANicknameTooLongForTheServerGoesNoFurther) {
    int creates = fault_->Count("CreateNickname");
    int completed = 0;
    NickNamePopup* p = OpenNickname(&completed);
    p->inputField->Type("abcdefghijklmnopqrstu");  // 21
    p->OnClickOK();
    EXPECT_EQ(p->warningText->text, NickNamePopup::kTooLong);
    EXPECT_EQ(fault_->Count("CreateNickname"), creates);
    EXPECT_EQ(Top<NickNamePopup>(), p);  // no message over it
}

TEST_F(AccountPopupTest, AFailedCreationIsReportedAndThePopupStays) {
    // Only the creation call is made to fail; its 503 is the number expected in the message below.
    fault_->Override("CreateNickname",
                     [] { return platform::BackendResult::Refused(503, "ServiceUnavailable", "down"); });
    int completed = 0;
    NickNamePopup* p = OpenNickname(&completed);
    p->inputField->Type("Mochi");
    p->OnClickOK();
    AskPopup* msg = Top<AskPopup>();
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->text->text, "닉네임 생성 실패\n503");
    EXPECT_TRUE(p->gameObject()->activeSelf());
    EXPECT_EQ(completed, 0);
}

TEST_F(AccountPopupTest, LinkingWithFacebookReloadsTheSceneAndSaysSo) {
    FederationPopup* fed = OpenFederation();
    int finished = 0;
    fed->onFinish = [&] { ++finished; };
    // The answer is scripted before the press. The first value is the cancel flag: false with a
    // token here, true without one in the cancelled case.
    facebook_->Script({false, "", ProviderToken("facebook", "idpF")});
    ASSERT_TRUE(fed->facebook->Press());
    Settle();
    // The message is looked for in the rebuilt scene, so a few frames run after the provider's
    // answer.
    h_.Frames(3);
    EXPECT_FALSE(fault_->inner().IsGuest());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(sceneBuilds_, 2);  // rebuilt for the linked account
    AskPopup* msg = Top<AskPopup>();  // in the new scene's container
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->text->text, "Facebook 연동 성공");
    // The message is the container's only child: neither the option popup nor the linking popup
    // came along.
    EXPECT_EQ(container_->childCount(), 1);
}

TEST_F(AccountPopupTest, ACancelledLinkSaysSoAndGivesTheButtonsBack) {
    FederationPopup* fed = OpenFederation();
    facebook_->Script({true, "", ""});
    ASSERT_TRUE(fed->facebook->Press());
    // Must be checked before Settle, which lets the provider's answer through and frees the button
    // again.
    EXPECT_FALSE(fed->facebook->interactable);  // busy while the provider answers
    Settle();
    AskPopup* msg = Top<AskPopup>();
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->text->text, "Facebook 연동 실패\n\n[취소]");
    EXPECT_TRUE(fed->facebook->interactable);
    EXPECT_TRUE(fed->gameObject()->activeSelf());
    // Only SetUp's load has happened; a cancelled link reloads nothing.
    EXPECT_EQ(sceneBuilds_, 1);
    EXPECT_TRUE(fault_->inner().IsGuest());
}

TEST_F(AccountPopupTest, DecliningGooglesQuestionGivesTheButtonsBack) {
    // Android holds only while the popup opens, so that the Google button is shown. The platform
    // is switched back before the press, because the question under test is the one asked outside
    // Android.
    platform::App::SetPlatform(platform::RuntimePlatform::Android);
    FederationPopup* fed = OpenFederation();
    platform::App::SetPlatform(platform::RuntimePlatform::LinuxPlayer);
    ASSERT_TRUE(fed->googlePlayGameService->gameObject()->activeSelf());
    ASSERT_TRUE(fed->googlePlayGameService->Press());
    EXPECT_FALSE(fed->googlePlayGameService->interactable);
    // No Settle is needed: the question is up as soon as Press returns.
    AskPopup* ask = Top<AskPopup>();  // the session's question, in the ask popup
    ASSERT_NE(ask, nullptr);
    EXPECT_NE(ask->text->text.find("Google계정은 Android 외"), std::string::npos);
    ASSERT_TRUE(PopupManager::GetInstance()->CloseAnyPopup());  // No (the back key)
    EXPECT_TRUE(fed->googlePlayGameService->interactable);
    // Google was never asked, so the refusal stopped the link before the provider.
    EXPECT_TRUE(google_->requests.empty());
}

}  // namespace
}  // namespace Mewlark
