/*
 * Assembles complete widget trees. A builder creates a UI object under the parent, sizes its
 * rectangle, adds the main component, then creates child graphics and hands them to that
 * component. The richer builders reuse the simpler ones: a button is an image with a shadow, a
 * selectable component and a text child. Stateful widgets are wired in a fixed order, with
 * references first, then the starting value, then one explicit refresh, so that the first refresh
 * already has the children to work on.
 */
#include "platform/ui/ui_factory.h"

namespace platform::ui {

Canvas* CreateCanvas(const std::string& name, int sortingOrder) {
    // The typed null selects the overload that takes a Transform pointer, and the canvas starts
    // without a parent.
    GameObject* g = CreateUIObject(name, static_cast<Transform*>(nullptr));
    Canvas* c = g->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    // Runs after the sorting order is stored, so the root update sees the final value.
    c->UpdateRoot();
    return c;
}

Image* CreateImage(Transform* parent, const std::string& name, SpritePtr sprite, Color color, Vector2 size) {
    GameObject* g = CreateUIObject(name, parent);
    RectTransform::Of(g)->SetSizeDelta(size);
    Image* img = g->AddComponent<Image>();
    img->sprite = std::move(sprite);
    img->color = color;
    return img;
}

Image* CreatePanel(Transform* parent, const std::string& name, Vector2 size, Color color, float radius) {
    Image* img = CreateImage(parent, name, Sprite::RoundedRect(radius), color, size);
    Shadow* sh = img->gameObject()->AddComponent<Shadow>();
    sh->effectColor = Color{0.25f, 0.15f, 0.1f, 0.22f};
    // UI y points up, so a negative distance drops the shadow below the panel.
    sh->effectDistance = {0, -10};
    return img;
}

Text* CreateText(Transform* parent, const std::string& name, const std::string& text, float fontSize, Color color,
                 TextAlignment align, Vector2 size) {
    GameObject* g = CreateUIObject(name, parent);
    RectTransform::Of(g)->SetSizeDelta(size);
    Text* t = g->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    t->alignment = align;
    return t;
}

Button* CreateButton(Transform* parent, const std::string& name, const std::string& label, Vector2 size, Color color,
                     Color labelColor) {
    // Half the height gives fully round ends, but the radius stops at 34: a 60-high button gets
    // 30, the default 96-high one min(48, 34) = 34.
    Image* bg = CreateImage(parent, name, Sprite::RoundedRect(std::min(size.y * 0.5f, 34.f)), color, size);
    Shadow* sh = bg->gameObject()->AddComponent<Shadow>();
    // The shadow is a darkened version of the button's own colour, with blue reduced most, so
    // white gives (0.6, 0.5, 0.45) at 55% opacity.
    sh->effectColor = Color{color.r * 0.6f, color.g * 0.5f, color.b * 0.45f, 0.55f};
    sh->effectDistance = {0, -7};
    Button* b = bg->gameObject()->AddComponent<Button>();
    b->targetGraphic = bg;
    // The child's name matters, because LabelOf finds it by "Label". The font is 42% of the height
    // up to 40: a 60-high button gets 25.2, a 96-high one 40.
    Text* t = CreateText(bg->transform(), "Label", label, std::min(40.f, size.y * 0.42f), labelColor,
                         TextAlignment::Center);
    t->bold = true;
    // With wrapping off and auto size on, a long label shrinks on one line, down to 20, instead of
    // breaking.
    t->wordWrap = false;
    t->autoSize = true;
    t->fontSizeMin = 20;
    // Replaces the default 400x60 rectangle of CreateText, so the label follows the button's size
    // and the margin insets it.
    RectTransform::Of(t->gameObject())->Stretch();
    t->margin = {16, 4, 16, 4};
    return b;
}

// Gives null for a null button and for one without a direct "Label" child, so callers have to
// check the result.
Text* LabelOf(Button* b) {
    if (!b) return nullptr;
    Transform* t = b->transform()->Find("Label");
    return t ? t->gameObject()->GetComponent<Text>() : nullptr;
}

Toggle* CreateToggle(Transform* parent, const std::string& name, const std::string& label, bool isOn, Vector2 size) {
    GameObject* g = CreateUIObject(name, parent);
    RectTransform::Of(g)->SetSizeDelta(size);
    Toggle* tg = g->AddComponent<Toggle>();
    // The box is a square as high as the row, anchored to the middle of the left edge.
    float box = size.y;
    Image* bg = CreateImage(g->transform(), "Box", Sprite::RoundedRect(box * 0.25f), Palette::Track, {box, box});
    RectTransform::Of(bg->gameObject())->Place({0, 0.5f}, {0, 0}, {box, box});
    Image* check = CreateImage(bg->transform(), "Check", Sprite::Icon("check"), Palette::Secondary,
                               {box * 0.8f, box * 0.8f});
    // Lets clicks on the check mark go to the graphics under it.
    check->raycastTarget = false;
    Text* t = CreateText(g->transform(), "Label", label, std::min(36.f, size.y * 0.55f), Palette::Ink,
                         TextAlignment::Left);
    t->wordWrap = false;
    RectTransform* lr = RectTransform::Of(t->gameObject());
    lr->Stretch();
    // Stretch filled the whole row; this moves only the left edge past the box and a gap of 16, so
    // a 64-high row starts its label at 80.
    lr->SetOffsetMin({box + 16, 0});
    tg->targetGraphic = bg;
    tg->graphic = check;
    // Sets the starting state without running onValueChanged listeners; the graphic is therefore
    // refreshed by hand on the next line.
    tg->SetIsOnWithoutNotify(isOn);
    tg->UpdateGraphic();
    // The whole row takes the click.
    Image* hit = g->AddComponent<Image>();
    // Alpha 0 keeps the row invisible while its image still gives the pointer something to hit
    // between box and label.
    hit->color = Color{1, 1, 1, 0};
    return tg;
}

Slider* CreateSlider(Transform* parent, const std::string& name, float min, float max, float value, Vector2 size) {
    GameObject* g = CreateUIObject(name, parent);
    RectTransform::Of(g)->SetSizeDelta(size);
    Slider* s = g->AddComponent<Slider>();
    float h = size.y;
    Image* track = CreateImage(g->transform(), "Background", Sprite::RoundedRect(h * 0.25f), Palette::Track,
                               {0, h * 0.5f});
    RectTransform* tr = RectTransform::Of(track->gameObject());
    // The track spans the middle half of the height. With a zero size delta the rectangle equals
    // its anchor span, so a 48-high slider has a 24-high track whatever size CreateImage was
    // given.
    tr->SetAnchors({0, 0.25f}, {1, 0.75f});
    tr->SetSizeDelta({0, 0});
    GameObject* fillArea = CreateUIObject("Fill Area", g->transform());
    RectTransform* far = RectTransform::Of(fillArea);
    far->SetAnchors({0, 0.25f}, {1, 0.75f});
    // On stretched anchors a negative delta shrinks the area: 420 wide and 48 high leaves 372,
    // that is 24 free at either end for half a handle.
    far->SetSizeDelta({-h, 0});
    Image* fill = CreateImage(fillArea->transform(), "Fill", Sprite::RoundedRect(h * 0.25f), Palette::Primary, {0, 0});
    RectTransform* fr = RectTransform::Of(fill->gameObject());
    fr->SetAnchors({0, 0}, {0, 1});
    // The fill is one handle width wide even at its starting anchors, so it reaches under the
    // handle.
    fr->SetSizeDelta({h, 0});
    fill->raycastTarget = false;
    GameObject* handleArea = CreateUIObject("Handle Slide Area", g->transform());
    RectTransform* har = RectTransform::Of(handleArea);
    har->Stretch();
    har->SetSizeDelta({-h, 0});
    Image* handle = CreateImage(handleArea->transform(), "Handle", Sprite::Circle(), Palette::White, {h, h});
    Shadow* sh = handle->gameObject()->AddComponent<Shadow>();
    sh->effectDistance = {0, -4};
    RectTransform* hr = RectTransform::Of(handle->gameObject());
    hr->SetAnchors({0, 0}, {0, 1});
    // Only the width is given here; the height comes from the anchors, which span the slide area,
    // so the handle is h by h.
    hr->SetSizeDelta({h, 0});
    s->fillRect = fr;
    s->handleRect = hr;
    s->targetGraphic = handle;
    // The range comes before the value, so the starting value meets the new limits and not the
    // defaults.
    s->SetRange(min, max);
    s->SetValueWithoutNotify(value);
    s->UpdateVisuals();
    return s;
}

Dropdown* CreateDropdown(Transform* parent, const std::string& name, const std::vector<std::string>& options,
                         Vector2 size) {
    Image* bg = CreateImage(parent, name, Sprite::RoundedRect(18), Palette::White, size);
    Shadow* sh = bg->gameObject()->AddComponent<Shadow>();
    sh->effectDistance = {0, -4};
    sh->effectColor = Color{0.3f, 0.2f, 0.1f, 0.2f};
    Dropdown* d = bg->gameObject()->AddComponent<Dropdown>();
    d->targetGraphic = bg;
    Text* cap = CreateText(bg->transform(), "Label", "", std::min(34.f, size.y * 0.48f), Palette::Ink,
                           TextAlignment::Left);
    RectTransform* cr = RectTransform::Of(cap->gameObject());
    cr->Stretch();
    // The right margin equals the height and keeps the caption clear of the arrow: at 72 high, 72
    // is reserved for an arrow 32.4 wide.
    cap->margin = {20, 0, size.y, 0};
    cap->wordWrap = false;
    Image* arrow = CreateImage(bg->transform(), "Arrow", Sprite::Icon("arrow_down"), Palette::InkSoft,
                               {size.y * 0.45f, size.y * 0.45f});
    RectTransform::Of(arrow->gameObject())->Place({1, 0.5f}, {-size.y * 0.3f, 0}, {size.y * 0.45f, size.y * 0.45f});
    arrow->raycastTarget = false;
    // Must be set before the refresh below, which replaces the empty caption with the selected
    // option.
    d->captionText = cap;
    d->AddOptions(options);
    d->RefreshShownValue();
    return d;
}

InputField* CreateInputField(Transform* parent, const std::string& name, const std::string& placeholder,
                             Vector2 size) {
    Image* bg = CreateImage(parent, name, Sprite::RoundedRect(20), Palette::White, size);
    Shadow* sh = bg->gameObject()->AddComponent<Shadow>();
    sh->effectDistance = {0, -3};
    sh->effectColor = Color{0.3f, 0.2f, 0.1f, 0.18f};
    InputField* f = bg->gameObject()->AddComponent<InputField>();
    f->targetGraphic = bg;
    Text* ph = CreateText(bg->transform(), "Placeholder", placeholder, std::min(34.f, size.y * 0.45f),
                          Palette::Neutral, TextAlignment::Left);
    RectTransform::Of(ph->gameObject())->Stretch();
    // Placeholder and typed text share font size, alignment and margins, so typing starts exactly
    // where the hint stood.
    ph->margin = {22, 0, 22, 0};
    ph->wordWrap = false;
    Text* t = CreateText(bg->transform(), "Text", "", std::min(34.f, size.y * 0.45f), Palette::Ink, TextAlignment::Left);
    RectTransform::Of(t->gameObject())->Stretch();
    t->margin = {22, 0, 22, 0};
    t->wordWrap = false;
    f->textComponent = t;
    f->placeholder = ph;
    f->UpdateLabel();
    return f;
}

ScrollRect* CreateFreeScrollView(Transform* parent, const std::string& name, Vector2 size) {
    GameObject* g = CreateUIObject(name, parent);
    RectTransform::Of(g)->SetSizeDelta(size);
    ScrollRect* sr = g->AddComponent<ScrollRect>();
    // A transparent image so that drags anywhere on the view reach it.
    Image* hit = g->AddComponent<Image>();
    hit->color = Color{1, 1, 1, 0};
    GameObject* vp = CreateUIObject("Viewport", g->transform());
    RectTransform* vr = RectTransform::Of(vp);
    vr->Stretch();
    vp->AddComponent<RectMask2D>();
    GameObject* content = CreateUIObject("Content", vp->transform());
    RectTransform* cr = RectTransform::Of(content);
    cr->SetAnchors({0, 1}, {1, 1});
    // Anchors and pivot sit on the top edge, so added height extends the content downwards and the
    // first row stays in place.
    cr->SetPivot({0.5f, 1});
    cr->SetSizeDelta({0, 0});
    cr->SetAnchoredPosition({0, 0});
    sr->content = cr;
    sr->viewport = vr;
    return sr;
}

ScrollRect* CreateScrollView(Transform* parent, const std::string& name, Vector2 size, float spacing) {
    ScrollRect* sr = CreateFreeScrollView(parent, name, size);
    GameObject* content = sr->content->gameObject();
    auto* vlg = content->AddComponent<VerticalLayoutGroup>();
    vlg->spacing = spacing;
    // Rows keep the height they were created with, while their width follows the content.
    vlg->childControlHeight = false;
    vlg->childForceExpandHeight = false;
    vlg->childControlWidth = true;
    vlg->childForceExpandWidth = true;
    vlg->childAlignment = TextAnchor::UpperCenter;
    auto* fit = content->AddComponent<ContentSizeFitter>();
    // Takes the content's height from the layout group's preferred height, so adding a row
    // lengthens the scrollable area.
    fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    sr->vertical = true;
    sr->horizontal = false;
    return sr;
}

}  // namespace platform::ui
