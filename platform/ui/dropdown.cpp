/*
 * Keeps a chosen index into the options, mirrors it in the caption, and builds the option list on
 * demand. Show places a blocker and a list panel directly under the root canvas, with one button
 * per option; a click there leads to Choose or Hide. Every change of value by index goes through
 * Set, which clamps, refreshes the caption and then notifies. The popup objects are held by weak
 * handles, and the list's handle alone decides whether the dropdown counts as expanded.
 */
#include "platform/ui/dropdown.h"

#include "platform/ui/canvas.h"
#include "platform/ui/ui_factory.h"

namespace platform::ui {

void Dropdown::Set(int v, bool notify) {
    int n = static_cast<int>(options.size());
    // With three options, 5 becomes 2 and -1 becomes 0; with none the index is 0.
    int nv = n == 0 ? 0 : std::clamp(v, 0, n - 1);
    if (nv == value_) {
        // The index is unchanged, but the option's text or image may not be, so the caption is
        // refreshed without an event.
        RefreshShownValue();
        return;
    }
    value_ = nv;
    // Done before the event, so listeners already see the new value and caption.
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(value_);
}

void Dropdown::SetValue(int v) { Set(v, true); }
void Dropdown::SetValueWithoutNotify(int v) { Set(v, false); }

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (auto& t : texts) options.push_back(OptionData{t, nullptr});
}

void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
}

void Dropdown::RefreshShownValue() {
    // The options list is public and can shrink at any time, so the index is checked; out of range
    // clears the caption.
    const OptionData* o = (value_ >= 0 && value_ < static_cast<int>(options.size())) ? &options[value_] : nullptr;
    if (captionText) captionText->text = o ? o->text : "";
    if (captionImage) captionImage->sprite = o ? o->image : nullptr;
}

bool Dropdown::Choose(int index) {
    if (!IsInteractable()) return false;
    // Unlike Set, a bad index is refused here, not clamped.
    if (index < 0 || index >= static_cast<int>(options.size())) return false;
    Set(index, true);
    Hide();
    return true;
}

std::vector<GameObject*> Dropdown::listItems() const {
    std::vector<GameObject*> out;
    if (GameObject* l = list_.get())
        for (Transform* t : l->transform()->children()) out.push_back(t->gameObject());
    return out;
}

void Dropdown::Show() {
    if (IsExpanded() || !IsInteractable()) return;
    Canvas* canvas = Canvas::RootOf(gameObject());
    RectTransform* self = GetComponent<RectTransform>();
    if (!canvas || !self) return;
    RectTransform* root = canvas->GetComponent<RectTransform>();
    // Brings positions up to date before the corners are measured below.
    Canvas::ForceUpdateCanvases();

    // A transparent blocker over the canvas closes the list on a click outside.
    GameObject* blocker = CreateUIObject("Blocker", canvas->transform());
    RectTransform::Of(blocker)->Stretch();
    Image* bimg = blocker->AddComponent<Image>();
    bimg->color = Color{0, 0, 0, 0};
    Button* bb = blocker->AddComponent<Button>();
    // The blocker lives outside this object's subtree, so the handler holds a weak handle in case
    // the dropdown goes first.
    bb->onClick.AddListener([w = Weak<Dropdown>(this)] {
        if (Dropdown* d = w.get()) d->Hide();
    });

    // The list, under the caption (or above it when there is no room below).
    Vector3 corners[4];
    self->GetWorldCorners(corners);
    Vector2 bl = root->ScreenToLocal({corners[0].x, corners[0].y});
    Vector2 tr = root->ScreenToLocal({corners[2].x, corners[2].y});
    float width = tr.x - bl.x;
    float itemH = std::max(56.f, tr.y - bl.y);
    // The 16 is a padding of 8 above and below the items: three options under a caption 40 high
    // give 3 * 56 + 16 = 184.
    float height = itemH * static_cast<float>(options.size()) + 16;
    Rect rr = root->rect();
    // With the canvas bottom at -640 and the caption's lower edge at -500, a height of 184 would
    // reach -684, so the list opens upwards.
    bool below = bl.y - height >= rr.y;
    Image* list = CreatePanel(canvas->transform(), "Dropdown List", {width, height}, listColor, 18);
    RectTransform* lr = RectTransform::Of(list->gameObject());
    // The pivot is the corner next to the caption, so the list grows away from it.
    lr->SetPivot({0, below ? 1.f : 0.f});
    lr->SetAnchoredPosition({bl.x, below ? bl.y - 4 : tr.y + 4});
    for (size_t i = 0; i < options.size(); ++i) {
        int idx = static_cast<int>(i);
        Image* item = CreateImage(list->transform(), "Item " + std::to_string(i), Sprite::RoundedRect(12),
                                  idx == value_ ? itemHighlightColor : Color{1, 1, 1, 0}, {width - 16, itemH});
        RectTransform* ir = RectTransform::Of(item->gameObject());
        ir->SetAnchors({0, 1}, {0, 1});
        ir->SetPivot({0, 1});
        // Offsets run down from the list's top-left corner: item 2 at height 56 sits at -8 - 112 =
        // -120.
        ir->SetAnchoredPosition({8, -8 - itemH * static_cast<float>(i)});
        Button* ib = item->gameObject()->AddComponent<Button>();
        ib->targetGraphic = item;
        ib->onClick.AddListener([w = Weak<Dropdown>(this), idx] {
            // Goes through Choose, which checks again that the dropdown is interactable and the
            // index still valid.
            if (Dropdown* d = w.get()) d->Choose(idx);
        });
        Text* t = CreateText(item->transform(), "Label", options[i].text, std::min(34.f, itemH * 0.5f), itemTextColor,
                             TextAlignment::Left);
        RectTransform::Of(t->gameObject())->Stretch();
        t->margin = {16, 0, 16, 0};
        t->wordWrap = false;
    }
    list_ = Weak<GameObject>(list->gameObject());
    blocker_ = Weak<GameObject>(blocker);
}

void Dropdown::Hide() {
    for (Weak<GameObject>* w : {&list_, &blocker_}) {
        if (GameObject* g = w->get()) {
            // Deactivated first, so it disappears at once whenever the destruction itself takes
            // place.
            g->SetActive(false);
            platform::Destroy(g);
        }
        *w = Weak<GameObject>();
    }
}

void Dropdown::OnPointerClick(PointerEventData& e) {
    if (e.button != 0 || !IsInteractable()) return;
    if (IsExpanded())
        Hide();
    else
        Show();
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // The list and blocker hang under the canvas, not under this object, so disabling it would
    // otherwise leave them on screen.
    Hide();
}
void Dropdown::OnDestroy() { Hide(); }

void Dropdown::RemapReferences(const Remapper& m) {
    Selectable::RemapReferences(m);
    m.Remap(captionText);
    m.Remap(captionImage);
    onValueChanged.Remap(m);
    // The copy constructor copies these handles too; clearing them keeps a copy from closing the
    // original's open list.
    list_ = Weak<GameObject>();
    blocker_ = Weak<GameObject>();
}

}  // namespace platform::ui
