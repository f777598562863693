#pragma once
// Builders for the widgets the game's scenes and templates are made of, in
// the game's look: soft pastel colours, rounded panels with a soft shadow,
// bold readable labels. Each returns the widget's main component; its object
// is a child of `parent` with a centred, fixed-size rectangle unless noted
// (RectTransform::Place / Stretch to move it).
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/ui/canvas.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"

namespace platform::ui {

struct Palette {
    static constexpr Color Cream = Color::FromRGB(0xFFF6E9);
    static constexpr Color Panel = Color::FromRGB(0xFFFDF9);
    static constexpr Color PanelHeader = Color::FromRGB(0xFFD98E);
    static constexpr Color Ink = Color::FromRGB(0x4A3B32);
    static constexpr Color InkSoft = Color::FromRGB(0x8A7A6E);
    static constexpr Color Primary = Color::FromRGB(0xE0691C);    // white labels at 3.4:1
    static constexpr Color Secondary = Color::FromRGB(0x2E9A80);  // white labels at 3.5:1
    static constexpr Color Sky = Color::FromRGB(0x3A8FD0);        // white labels at 3.5:1
    static constexpr Color Pink = Color::FromRGB(0xE0607F);       // white labels at 3.4:1
    static constexpr Color Neutral = Color::FromRGB(0xC9BDB2);
    static constexpr Color Track = Color::FromRGB(0xEDE3D8);
    static constexpr Color White = Color::white();
    static constexpr Color Dim = Color(0.12f, 0.09f, 0.08f, 0.62f);
};

// A root canvas (720x1280 reference) with a RectTransform.
Canvas* CreateCanvas(const std::string& name, int sortingOrder = 0);

Image* CreateImage(Transform* parent, const std::string& name, SpritePtr sprite, Color color, Vector2 size = {100, 100});
// A rounded panel with a soft shadow.
Image* CreatePanel(Transform* parent, const std::string& name, Vector2 size, Color color = Palette::Panel,
                   float radius = 36);
Text* CreateText(Transform* parent, const std::string& name, const std::string& text, float fontSize = 36,
                 Color color = Palette::Ink, TextAlignment align = TextAlignment::Center, Vector2 size = {400, 60});
// A rounded button with a bold centred label (child "Label").
Button* CreateButton(Transform* parent, const std::string& name, const std::string& label, Vector2 size = {260, 96},
                     Color color = Palette::Primary, Color labelColor = Palette::White);
// A check box with its label to the right (children "Box", "Box/Check", "Label").
Toggle* CreateToggle(Transform* parent, const std::string& name, const std::string& label, bool isOn = false,
                     Vector2 size = {360, 64});
// A track, a fill and a round handle ("Fill Area/Fill", "Handle Slide Area/Handle").
Slider* CreateSlider(Transform* parent, const std::string& name, float min, float max, float value,
                     Vector2 size = {420, 48});
Dropdown* CreateDropdown(Transform* parent, const std::string& name, const std::vector<std::string>& options,
                         Vector2 size = {360, 72});
InputField* CreateInputField(Transform* parent, const std::string& name, const std::string& placeholder,
                             Vector2 size = {460, 84});
// A vertical scroll view: viewport (masked) and a content that grows with
// its rows (a VerticalLayoutGroup and a ContentSizeFitter on it).
ScrollRect* CreateScrollView(Transform* parent, const std::string& name, Vector2 size, float spacing = 12);
// The same view without the layout group: the code that fills it places the
// rows one by one (a virtual list, say).
ScrollRect* CreateFreeScrollView(Transform* parent, const std::string& name, Vector2 size);

// The label of a button (its "Label" child), or null.
Text* LabelOf(Button* b);

}  // namespace platform::ui
