#pragma once
// The mission engine's scene objects and the mission popup's template:
// WireProgression creates the process-wide mission manager (with its
// completion banner on a canvas of its own, kept across scenes), connects the
// session's post-login and cache-clearing hooks to the missions and the
// badges, and registers "Popup/MissionPopup". Call once after the engine
// starts, before the first login completes.
namespace platform {
class GameObject;
}

namespace Mewlark {
class MissionManager;
}

namespace Mewlark::Scenes {

void WireProgression();
void RegisterMissionTemplates();
MissionManager* CreateMissionManager();

void BuildMissionPopup(platform::GameObject* root);

}  // namespace Mewlark::Scenes
