#pragma once
// Scene 0, the lobby: the world and the cat line-up, the title, main and
// equip screens, the intro, the login panel and the popup container, wired
// to MainSceneUI.
//
//   Scenes::RegisterLobbyScene();           // scene 0
//   Scenes::RegisterGameScene({...});       // scene 1
//   platform::SceneManager::LoadScene(0);
//
// Screen places of the controls (canvas units, 720 x 1280, origin at the
// bottom-left like screen pixels in the reference size): scripted input and
// the README use them.
#include "platform/base/math.h"

namespace Mewlark::Scenes {

namespace LobbyLayout {
inline constexpr platform::Vector2 kTitleTap{360, 640};
inline constexpr platform::Vector2 kPrevCat{80, 700};
inline constexpr platform::Vector2 kNextCat{640, 700};
inline constexpr platform::Vector2 kStartOrBuy{360, 300};
inline constexpr platform::Vector2 kReward{595, 1040};
// Tabs along the bottom: ranking, decorations, upgrades, notices, options.
inline constexpr float kTabY = 75;
inline constexpr float kTabX[5] = {72, 216, 360, 504, 648};
inline constexpr platform::Vector2 kMission{80, 1010};
inline constexpr platform::Vector2 kRescue{80, 870};
inline constexpr platform::Vector2 kEquipBack{75, 1205};
// Decoration cards of the equip screen, by EquipType.
inline constexpr platform::Vector2 kDeco[7] = {{120, 380}, {280, 380}, {440, 380}, {600, 380},
                                               {200, 180}, {360, 180}, {520, 180}};
// Yes and OK of the ask popup.
inline constexpr platform::Vector2 kAskYes{500, 497};
inline constexpr platform::Vector2 kAskOk{360, 497};
inline constexpr platform::Vector2 kIntroSkip{586, 1080};
inline constexpr platform::Vector2 kIntroClose{510, 338};
}  // namespace LobbyLayout

void RegisterLobbyScene();
void BuildLobbyScene();

}  // namespace Mewlark::Scenes
