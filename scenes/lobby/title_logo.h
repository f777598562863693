#pragma once
// The game's logo, drawn by code: an orange plate with a dark rim and a drop
// shadow, the cat's face on a round badge over its top edge, "Mewlark" in
// white letters with a thick dark outline, and the subtitle on a cream ribbon
// across its foot. The dark rim and outline make it stand out from any sky or
// scene behind it (the rim against a pale sky is over 6:1, the letters' outline
// against the plate about 3.9:1, white against that outline about 13:1).
#include "platform/core/game_object.h"
#include "platform/ui/image.h"

namespace Mewlark::Scenes {

struct TitleLogoLook {
    static constexpr platform::Color Rim = platform::Color::FromRGB(0x4A2A17);
    static constexpr platform::Color Plate = platform::Color::FromRGB(0xE0691C);
    static constexpr platform::Color Ribbon = platform::Color::FromRGB(0xFFF4E0);
    static constexpr platform::Color Badge = platform::Color::FromRGB(0xFFE2B8);
};

// Builds the logo under `parent`: a clear 600 x 330 image, anchored at its
// centre, holding the parts ("Rim" is the plate's outer shape). Returns it.
platform::ui::Image* BuildTitleLogo(platform::Transform* parent, const char* subtitle = "고양이 구조대의 대모험");

}  // namespace Mewlark::Scenes
