/*
 * Builds the common frame of the popups and their two button styles. BuildPopupFrame layers a
 * full-screen backdrop, an outline panel, an inner panel and an optional title ribbon under the
 * root. It then links panel and backdrop into the popup and returns the parts for the caller to
 * fill.
 */
#include "scenes/popups/popup_look.h"

namespace Mewlark::Scenes {

using namespace platform::ui;
using platform::Vector2;
using platform::Color;

PopupFrame BuildPopupFrame(platform::GameObject* root, PopupBase* popup, Vector2 panelSize, const std::string& title) {
    PopupFrame f;
    RectTransform* rrt = RectTransform::Of(root);
    // Reuses a RectTransform that is already on the root, so it adds one only where none exists.
    if (!rrt) rrt = root->AddComponent<RectTransform>();
    rrt->Stretch();
    // The backdrop takes every press, so nothing behind the popup reacts.
    f.backdrop = CreateImage(root->transform(), "Dim", nullptr, Palette::Dim);
    RectTransform::Of(f.backdrop->gameObject())->Stretch();
    // A slightly larger outline panel behind the main one gives a warm border.
    f.panel = CreatePanel(root->transform(), "Panel", panelSize, Color::FromRGB(0xFFE2B8), 48);
    RectTransform::Of(f.panel->gameObject())->Place({0.5f, 0.5f}, {0, 0}, panelSize);
    Image* inner = CreateImage(f.panel->transform(), "Inner", Sprite::RoundedRect(40), Palette::Panel,
                               {panelSize.x - 16, panelSize.y - 16});
    RectTransform* irt = RectTransform::Of(inner->gameObject());
    // Stretch first, then pull each side in by 8: a 600 by 400 panel gets an inner area of 584 by
    // 384, and the rest shows as the border.
    irt->Stretch();
    irt->SetOffsetMin({8, 8});
    irt->SetOffsetMax({-8, -8});
    // Leaves the fill out of hit testing, as it is only decoration.
    inner->raycastTarget = false;
    // With an empty title there is no ribbon, and f.title is not assigned here.
    if (!title.empty()) {
        Image* ribbon = CreatePanel(f.panel->transform(), "Ribbon", {panelSize.x * 0.7f, 84}, Palette::Primary, 42);
        RectTransform::Of(ribbon->gameObject())->Place({0.5f, 1}, {0, 38}, {panelSize.x * 0.7f, 84});
        f.title = CreateText(ribbon->transform(), "Title", title, 38, Palette::White, TextAlignment::Center);
        f.title->bold = true;
        f.title->outlineColor = Color::FromRGB(0xD9712B);
        f.title->outlineWidth = 2;
        RectTransform::Of(f.title->gameObject())->Stretch();
    }
    popup->panel = RectTransform::Of(f.panel->gameObject());
    popup->backdrop = f.backdrop;
    return f;
}

Button* PrimaryButton(platform::Transform* parent, const std::string& name, const std::string& label, Vector2 size) {
    return CreateButton(parent, name, label, size, Palette::Primary, Palette::White);
}

Button* SecondaryButton(platform::Transform* parent, const std::string& name, const std::string& label, Vector2 size) {
    return CreateButton(parent, name, label, size, Color::FromRGB(0xE9DFD5), Palette::Ink);
}

}  // namespace Mewlark::Scenes
