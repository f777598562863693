#pragma once
// The game scene (scene 1): camera rig, light and fog, the cat, the world
// builder with its pools' templates, the effects, the run session and, until
// the run HUD is built, a HUD without widgets.
#include <functional>
#include <string>

#include "platform/core/game_object.h"

namespace Mewlark {
class GameManager_InGame;
class PlayerController;
class MapCreator_InGame;
}  // namespace Mewlark

namespace Mewlark::Scenes {

struct GameSceneOptions {
    std::string mapListText;  // the map-list document; empty: data/maps/MapList.json
    bool keyboard = true;     // desktop keys steer the cat
    bool hud = true;          // the run HUD (false: a HUD without widgets, same timings)
    // Called at the end of the build with the scene's root objects in place
    // (the headless game adds its autopilot here).
    std::function<void(platform::GameObject* sceneRoot)> extend;
};

constexpr int kLobbyScene = 0;
constexpr int kGameScene = 1;

// Registers the game scene's builder under index 1.
void RegisterGameScene(GameSceneOptions options);
// Builds the game scene's objects into the scene being built.
void BuildGameScene(const GameSceneOptions& options);

}  // namespace Mewlark::Scenes
