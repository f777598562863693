#pragma once
// The intro overlay of the lobby: letterbox bars over the title view and a
// short story in four captions, told over the cats at the campfire. Its clip
// ("Intro", 14.7 s) raises "IntroPlayEnd" when the last caption has been read
// and "AllPlayEnd" once the overlay has faded out.
#include <functional>

#include "platform/core/game_object.h"

namespace Mewlark {
class IntroUI;
}

namespace Mewlark::Scenes {

constexpr float kIntroSeconds = 14.7f;

// Builds the overlay (inactive) under `parent`. onCaption(i) runs as caption i
// (0..3) comes up: the scene lets a cat greet.
IntroUI* BuildIntro(platform::Transform* parent, std::function<void(int)> onCaption);

}  // namespace Mewlark::Scenes
