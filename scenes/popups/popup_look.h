#pragma once
// The shared look of the game's popups, for every popup template: a dimmed
// backdrop over the screen, a rounded cream panel with a soft shadow and a
// title ribbon, and the standard buttons.
#include <string>

#include "lobby/popup_base.h"
#include "platform/ui/ui_factory.h"

namespace Mewlark::Scenes {

struct PopupFrame {
    platform::ui::Image* backdrop = nullptr;
    platform::ui::Image* panel = nullptr;
    platform::ui::Text* title = nullptr;  // null without a title
};

// Makes `root` a full-screen popup root and adds the backdrop and the panel
// (centred, of the given size); with a title, a ribbon across the panel's top.
// Sets the popup's panel and backdrop references.
PopupFrame BuildPopupFrame(platform::GameObject* root, PopupBase* popup, platform::Vector2 panelSize,
                           const std::string& title = {});

// A bold primary (orange) or secondary (soft grey) button.
platform::ui::Button* PrimaryButton(platform::Transform* parent, const std::string& name, const std::string& label,
                                    platform::Vector2 size = {240, 96});
platform::ui::Button* SecondaryButton(platform::Transform* parent, const std::string& name, const std::string& label,
                                      platform::Vector2 size = {240, 96});

}  // namespace Mewlark::Scenes
