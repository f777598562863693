/*
 * Small building blocks shared by the settings popups: texts, list rows, cards, sliders and
 * buttons. The helpers create their objects under a given parent and return the main part, leaving
 * the caller to place it and bind its events. Decorative parts have their raycast target off, so
 * touches reach the control beneath.
 */
#include "scenes/popups/settings_popup_widgets.h"

#include "runui/slider_keys.h"

namespace Mewlark::Scenes {
using namespace platform::ui;
using platform::Color;
using platform::GameObject;
using platform::Transform;
using platform::Vector2;

RectTransform* RT(const GameObject* g) { return RectTransform::Of(g); }
// The component must not be null, since its game object is read straight away.
RectTransform* RT(const platform::Component* c) { return RectTransform::Of(c->gameObject()); }

Text* Label(Transform* parent, const std::string& name, const std::string& text, float size, Color color,
            TextAlignment align, Vector2 rect, bool bold) {
    Text* t = CreateText(parent, name, text, size, color, align, rect);
    t->bold = bold;
    t->raycastTarget = false;
    return t;
}

// The width delta of 0 adds nothing to the anchored width. The height is also given to the layout
// element, which is where the list's layout group looks for it.
GameObject* ListRow(Transform* content, const std::string& name, float height) {
    GameObject* g = CreateUIObject(name, content);
    RT(g)->SetSizeDelta({0, height});
    auto* le = g->AddComponent<LayoutElement>();
    le->preferredHeight = height;
    return g;
}

Image* SectionCard(Transform* parent, const std::string& heading) {
    Image* card = CreateImage(parent, "Card", Sprite::RoundedRect(30), kCard, {100, 100});
    card->raycastTarget = false;
    // Fills the parent, so the 100 x 100 above has no lasting effect.
    RT(card)->Stretch();
    if (!heading.empty()) {
        Text* h = Label(card->transform(), "Heading", heading, 32, Palette::Primary, TextAlignment::Left, {400, 50},
                        true);
        RT(h)->Place({0, 1}, {28, -16}, {400, 50});
    }
    return card;
}

// An on/off switch made from a slider with the two values 0 and 1, so its listeners receive a
// float.
Slider* SwitchSlider(Transform* parent, const std::string& name) {
    const Vector2 size{124, 62};
    GameObject* g = CreateUIObject(name, parent);
    RT(g)->SetSizeDelta(size);
    Slider* s = g->AddComponent<Slider>();
    Image* track = CreateImage(g->transform(), "Background", Sprite::RoundedRect(31), Palette::Neutral, size);
    RT(track)->Stretch();
    // The fill is no larger than the knob at its left end, so "off" shows no colour.
    const float knob = size.y - 10;
    GameObject* fillArea = CreateUIObject("Fill Area", g->transform());
    RT(fillArea)->Stretch();
    // At 0 the 52-wide fill spans 5 to 57, exactly behind the knob. At 1 the area's 62 units are
    // added and it spans 5 to 119, ending with the knob's right edge.
    RT(fillArea)->SetOffsetMin({size.y * 0.5f, 5});
    RT(fillArea)->SetOffsetMax({-size.y * 0.5f, -5});
    Image* fill = CreateImage(fillArea->transform(), "Fill", Sprite::RoundedRect(knob * 0.5f), Palette::Secondary, {0, 0});
    RectTransform* fr = RT(fill);
    fr->SetAnchors({0, 0}, {0, 1});
    fr->SetSizeDelta({knob, 0});
    fill->raycastTarget = false;
    GameObject* handleArea = CreateUIObject("Handle Slide Area", g->transform());
    RT(handleArea)->Stretch();
    RT(handleArea)->SetSizeDelta({-size.y, 0});
    Image* handle = CreateImage(handleArea->transform(), "Handle", Sprite::Circle(), Palette::White,
                                {size.y - 10, size.y - 10});
    Shadow* sh = handle->gameObject()->AddComponent<Shadow>();
    sh->effectDistance = {0, -3};
    sh->effectColor = Color{0.2f, 0.12f, 0.08f, 0.35f};
    RectTransform* hr = RT(handle);
    hr->SetAnchors({0, 0.5f}, {0, 0.5f});
    hr->SetSizeDelta({size.y - 10, size.y - 10});
    s->fillRect = fr;
    s->handleRect = hr;
    s->targetGraphic = handle;
    s->SetWholeNumbers(true);
    s->SetRange(0, 1);
    // Starts on, without telling listeners; UpdateVisuals then moves the knob and fill to match.
    s->SetValueWithoutNotify(1);
    s->UpdateVisuals();
    auto* keys = g->AddComponent<Mewlark::SliderKeys>();
    keys->slider = s;
    return s;
}

// A standard slider with SliderKeys added, which needs the pointer to know what it drives.
Slider* KeySlider(Transform* parent, const std::string& name, float min, float max, float value, Vector2 size) {
    Slider* s = CreateSlider(parent, name, min, max, value, size);
    auto* keys = s->gameObject()->AddComponent<Mewlark::SliderKeys>();
    keys->slider = s;
    return s;
}

Button* CloseButton(Transform* panel) {
    Image* bg = CreateImage(panel, "CloseButton", Sprite::Circle(), Palette::Primary, {84, 84});
    Shadow* sh = bg->gameObject()->AddComponent<Shadow>();
    sh->effectDistance = {0, -5};
    sh->effectColor = Color{0.55f, 0.28f, 0.1f, 0.45f};
    // Pushed 18 units out past the panel's top right corner. No click handler is set here, so the
    // caller has to bind one.
    RT(bg)->Place({1, 1}, {18, 18}, {84, 84});
    Button* b = bg->gameObject()->AddComponent<Button>();
    b->targetGraphic = bg;
    Icon(bg->transform(), "Icon", "close", {44, 44});
    return b;
}

Image* Icon(Transform* parent, const std::string& name, const std::string& icon, Vector2 size, Color color) {
    Image* img = CreateImage(parent, name, Sprite::Icon(icon), color, size);
    img->raycastTarget = false;
    img->preserveAspect = true;
    // Centred in the parent by default; callers that want another spot call Place again.
    RT(img)->Place({0.5f, 0.5f}, {0, 0}, size);
    return img;
}

}  // namespace Mewlark::Scenes
