#pragma once
// Widgets shared by the settings, account and upgrade popup templates, in
// the popups' look: section cards, labels, on/off switches, the round close
// button, sliders that also take the arrow keys.
#include <string>

#include "platform/ui/ui_factory.h"

namespace Mewlark::Scenes {

inline constexpr platform::Color kCard = platform::Color::FromRGB(0xFFF1DF);
inline constexpr platform::Color kCardLine = platform::Color::FromRGB(0xF3DDC2);
inline constexpr platform::Color kGoldInk = platform::Color::FromRGB(0xE0A100);

platform::ui::RectTransform* RT(const platform::GameObject* g);
platform::ui::RectTransform* RT(const platform::Component* c);

platform::ui::Text* Label(platform::Transform* parent, const std::string& name, const std::string& text, float size,
                          platform::Color color = platform::ui::Palette::Ink,
                          platform::ui::TextAlignment align = platform::ui::TextAlignment::Left,
                          platform::Vector2 rect = {400, 56}, bool bold = false);

// A row of the scrolling list: full width, `height` tall.
platform::GameObject* ListRow(platform::Transform* content, const std::string& name, float height);
// A rounded card filling its parent, with a bold heading at its top left.
platform::ui::Image* SectionCard(platform::Transform* parent, const std::string& heading);

// A two-state slider (0 off, 1 on) drawn as a switch.
platform::ui::Slider* SwitchSlider(platform::Transform* parent, const std::string& name);
// A slider that also moves with the arrow keys once pressed.
platform::ui::Slider* KeySlider(platform::Transform* parent, const std::string& name, float min, float max,
                                float value, platform::Vector2 size);
// The round "X" at a panel's top right.
platform::ui::Button* CloseButton(platform::Transform* panel);
// An icon picture that takes no presses.
platform::ui::Image* Icon(platform::Transform* parent, const std::string& name, const std::string& icon,
                          platform::Vector2 size, platform::Color color = platform::Color::white());

}  // namespace Mewlark::Scenes
