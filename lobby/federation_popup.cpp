/*
 * Links the player's account to an outside login and reports the outcome. A click disables the
 * login buttons and starts the request on the session; the result comes back through the session's
 * success and failure events, which are heard only while the popup is enabled. Failure gives the
 * buttons back and shows the error, while success closes the popup, reloads the active scene and
 * then shows the message there.
 */
#include "lobby/federation_popup.h"

#include "lobby/ask_popup.h"
#include "lobby/popup_manager.h"
#include "online/backend_server_behaviour.h"
#include "platform/base/strings.h"
#include "platform/core/app.h"
#include "platform/core/scene_manager.h"

namespace Mewlark {
using platform::FederationType;
using Session = Quillon::BackendServerBehaviour;

std::string FederationPopup::SuccessText(FederationType type) {
    return platform::Format("{0} 연동 성공", platform::FederationTypeName(type));
}

// The error goes in brackets below a blank line. The placeholders are numbered by the Format
// arguments, so {0} is the login's name although the error is the first parameter.
std::string FederationPopup::FailureText(const std::string& error, FederationType type) {
    return platform::Format("{0} 연동 실패\n\n[{1}]", platform::FederationTypeName(type), error);
}

// Game Center is offered on iPhone only and Play Games on Android only; the Facebook button is
// left as the scene has it.
void FederationPopup::Awake() {
    platform::RuntimePlatform p = platform::App::platform();
    if (appleGameCenter) appleGameCenter->gameObject()->SetActive(p == platform::RuntimePlatform::IPhonePlayer);
    if (googlePlayGameService)
        googlePlayGameService->gameObject()->SetActive(p == platform::RuntimePlatform::Android);
}

void FederationPopup::OnEnable() {
    successSub_ = platform::EventSubscription(Session::onSuccessFederation,
                                              [this](const std::string&, FederationType t) { OnSuccess(t); });
    failSub_ = platform::EventSubscription(Session::onFaildFederation,
                                           [this](const std::string& e, FederationType t) { OnFailure(e, t); });
    // A popup shown again after an unfinished attempt would otherwise keep its buttons disabled.
    SetButtonEnable(true);
}

// The handlers capture this popup by plain pointer, so they must not outlast its enabled time.
void FederationPopup::OnDisable() {
    successSub_.Reset();
    failSub_.Reset();
}

void FederationPopup::SetButtonEnable(bool enable) {
    for (platform::ui::Button* b : {googlePlayGameService, appleGameCenter, facebook})
        if (b) b->interactable = enable;
}

// Hides only the button; whether Close itself works is decided separately by isBackeyEnable.
void FederationPopup::SetActiveCloseButton(bool active) {
    if (closeButton) closeButton->gameObject()->SetActive(active);
}

void FederationPopup::SetBackkeyEnable(bool enable) { isBackeyEnable = enable; }

void FederationPopup::OnClickGooglePlayGameService() {
    Session* s = Session::Instance();
    if (!s) return;
    SetButtonEnable(false);
    // The answer may come after the popup is gone, so the callback holds a weak reference and does
    // nothing once that is empty.
    platform::Weak<FederationPopup> self(this);
    s->FederationGooglePlayGameService([self] {
        if (FederationPopup* p = self.get()) p->SetButtonEnable(true);
    });
}

void FederationPopup::OnClickAppleGameCenter() {
    Session* s = Session::Instance();
    if (!s) return;
    SetButtonEnable(false);
    platform::Weak<FederationPopup> self(this);
    s->FederationAppleGameCenter([self] {
        if (FederationPopup* p = self.get()) p->SetButtonEnable(true);
    });
}

void FederationPopup::OnClickFacebook() {
    Session* s = Session::Instance();
    if (!s) return;
    SetButtonEnable(false);
    // This call takes no callback, so here the buttons come back through OnFailure or the next
    // OnEnable.
    s->FederationFacebook();
}

void FederationPopup::OnSuccess(FederationType type) {
    std::string message = SuccessText(type);
    // Runs a copy, so the callable stays alive even if the callback replaces onFinish.
    if (auto finish = onFinish) finish();
    // Linked: the popup goes whether or not the back key may close it.
    PopupBase::Close();
    // The scene is rebuilt for the linked account once this call chain is
    // over (it destroys this popup), and the player is told in the new scene,
    // after it has set up its popup parent.
    PopupManager* manager = PopupManager::GetInstance();
    // Run on the manager and not on this popup, which has just closed and goes away with the old
    // scene.
    manager->StartRoutine(ReloadAndTell(std::move(message)));
}

// The message is taken by value because the routine goes on after OnSuccess has returned, when a
// reference to its local string would dangle.
platform::Routine FederationPopup::ReloadAndTell(std::string message) {
    co_await platform::NextFrame();
    platform::SceneManager::LoadScene(platform::SceneManager::GetActiveSceneIndex());
    co_await platform::NextFrame();
    co_await platform::NextFrame();
    AskPopup::ShowMessage(message);
}

void FederationPopup::OnFailure(const std::string& error, FederationType type) {
    SetButtonEnable(true);
    AskPopup::ShowMessage(FailureText(error, type));
}

// While isBackeyEnable is false this does nothing, whoever calls it; OnSuccess gets past that by
// calling the base version directly.
void FederationPopup::Close() {
    if (isBackeyEnable) PopupBase::Close();
}

void FederationPopup::RemapReferences(const platform::Remapper& m) {
    PopupBase::RemapReferences(m);
    m.Remap(googlePlayGameService);
    m.Remap(appleGameCenter);
    m.Remap(facebook);
    m.Remap(closeButton);
}

}  // namespace Mewlark
