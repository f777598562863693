#pragma once
// Registers the templates of the popup framework as resources:
// "Popup/AskPopup" (the message dialog) and "LoadingUI" (the loading cover).
// Call once at start-up, before the first popup opens.
namespace platform {
class GameObject;
}

namespace Mewlark::Scenes {

void RegisterPopupTemplates();

void BuildAskPopup(platform::GameObject* root);
void BuildLoadingUI(platform::GameObject* root);

}  // namespace Mewlark::Scenes
