#pragma once
// The run HUD of the game scene: its canvas, widgets and controls, with the
// references a scene editor would set, the controls bound to the cat and the
// HUD's hooks wired to the popup framework (popup parent, back key, quit
// question, option popup, the "광고가 준비되지 않았습니다." message).
//
//   auto* hud = Scenes::BuildRunHud(root, pc);   // while scene 1 is built
//   gm->mainUI = hud;
//
// The canvas is a root object of the scene being built (it goes with the
// scene). Registers the popup framework's templates if nobody has yet.
namespace platform {
class GameObject;
}

namespace Mewlark {
class MainGameUI;
class PlayerController;
}  // namespace Mewlark

namespace Mewlark::Scenes {

MainGameUI* BuildRunHud(platform::GameObject* sceneRoot, PlayerController* player);

}  // namespace Mewlark::Scenes
