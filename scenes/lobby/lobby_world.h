#pragma once
// The lobby's 3D world: a soft sky, a grassy meadow with a sandy clearing in
// the middle (the ground the cats stand on, with its collider), a ring of
// trees, rocks and flowers, distant hills and clouds, and the campfire the
// cats gather around on the title (returned: the lobby stops it on the main
// screen).
#include "platform/core/game_object.h"

namespace Mewlark::Scenes {

struct LobbyWorld {
    platform::GameObject* campfire = nullptr;
    platform::Transform* titleTarget = nullptr;
};

LobbyWorld BuildLobbyWorld(platform::Transform* root);

}  // namespace Mewlark::Scenes
