#pragma once
// Registers the templates of the account and settings popups as
// resources: "Popup/OptionPopup", "Popup/TermsPopup", "Popup/AgreementPopup",
// "Popup/FederationPopup" and "Popup/NickNamePopup".
// Also gives the server session's federation questions the ask popup when
// nothing else has. Call once at start-up (after RegisterPopupTemplates).
namespace platform {
class GameObject;
}

namespace Mewlark::Scenes {

void RegisterSettingsPopupTemplates();

void BuildOptionPopup(platform::GameObject* root);
void BuildTermsPopup(platform::GameObject* root);
void BuildAgreementPopup(platform::GameObject* root);
void BuildFederationPopup(platform::GameObject* root);
void BuildNickNamePopup(platform::GameObject* root);

}  // namespace Mewlark::Scenes
