#pragma once
// Registers the upgrade popup's template as the resource "Popup/UpgradePopup":
// the fish counter, one skill row (cloned per skill when the popup opens)
// with its icon, effect, stars and price buttons.
namespace platform {
class GameObject;
}

namespace Mewlark::Scenes {

void RegisterUpgradePopupTemplate();
void BuildUpgradePopup(platform::GameObject* root);

}  // namespace Mewlark::Scenes
