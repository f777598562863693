#pragma once
// FederationPopup: links this account to a sign-in provider. The Google
// button shows only on Android, the Apple button only on iOS; Facebook
// everywhere. While a link is in progress the buttons are disabled. A
// successful link closes the popup, reloads the current scene (every screen
// is rebuilt for the linked account) and then reports "<provider> 연동 성공"
// in the new scene; a failure enables the buttons again and reports the
// provider and the error.
#include <functional>

#include "lobby/popup_base.h"
#include "platform/backend/backend.h"
#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "platform/ui/selectable.h"

namespace Mewlark {

class FederationPopup : public PopupBase {
public:
    MEWLARK_POPUP_CLASS(FederationPopup)

    FederationPopup() = default;
    FederationPopup(const FederationPopup& o)
        : PopupBase(o),
          googlePlayGameService(o.googlePlayGameService),
          appleGameCenter(o.appleGameCenter),
          facebook(o.facebook),
          closeButton(o.closeButton),
          isBackeyEnable(o.isBackeyEnable) {}

    platform::ui::Button* googlePlayGameService = nullptr;
    platform::ui::Button* appleGameCenter = nullptr;
    platform::ui::Button* facebook = nullptr;
    platform::ui::Button* closeButton = nullptr;
    std::function<void()> onFinish;
    bool isBackeyEnable = false;

    static std::string SuccessText(platform::FederationType type);
    static std::string FailureText(const std::string& error, platform::FederationType type);

    void OnClickGooglePlayGameService();
    void OnClickAppleGameCenter();
    void OnClickFacebook();
    void SetButtonEnable(bool enable);
    void SetActiveCloseButton(bool active);
    void SetBackkeyEnable(bool enable);
    // Closes only while the back key is allowed to.
    void Close() override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void RemapReferences(const platform::Remapper& m) override;

private:
    void OnSuccess(platform::FederationType type);
    void OnFailure(const std::string& error, platform::FederationType type);
    static platform::Routine ReloadAndTell(std::string message);
    platform::EventSubscription successSub_;
    platform::EventSubscription failSub_;
};

}  // namespace Mewlark
