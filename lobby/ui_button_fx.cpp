/*
 * Gives a button its click sound and scale feedback, and keeps a row of tabs consistent.
 * UIButtonFx subscribes to the click in Start but polls the pointer in Update, touching the scale
 * only when the state changes. UITap sends its initial selection through OnClickTap, so looks and
 * order are set in one place.
 */
#include "lobby/ui_button_fx.h"

#include "platform/input/input.h"
#include "platform/ui/rect_transform.h"
#include "run/sound_manager.h"

namespace Mewlark {

void UIButtonFx::Start() {
    if (!audioSource) audioSource = gameObject()->GetComponent<platform::AudioSource>();
    button_ = gameObject()->GetComponent<platform::ui::Button>();
    if (button_) {
        // The listener stays with the button and may outlive this component, so it holds a weak
        // reference.
        platform::Weak<UIButtonFx> self(this);
        button_->onClick.AddListener([self] {
            if (UIButtonFx* fx = self.get()) fx->OnClicked();
        });
    }
}

void UIButtonFx::OnClicked() {
    if (!audioSource || !audioSource->clip()) return;
    if (SoundManager* sm = SoundManager::GetInstance()) sm->PlaySound(audioSource->clip());
}

void UIButtonFx::Update() {
    // A button that is not interactable stays at rest, and a press takes precedence over hover. As
    // state_ begins at -1, the first update sets the scale whatever the state.
    int state = 0;
    if (button_ && button_->IsInteractable()) {
        if (button_->isPressed()) state = 2;
        else if (auto* rt = platform::ui::RectTransform::Of(gameObject()))
            state = rt->ContainsScreenPoint(platform::Input::mousePosition()) ? 1 : 0;
    }
    if (state == state_) return;
    state_ = state;
    float s = state == 2 ? kPressScale : state == 1 ? kHoverScale : 1.f;
    transform()->SetLocalScale({s, s, 1});
}

void UITap::RemapReferences(const platform::Remapper& m) {
    for (MyTap& t : taps) {
        m.Remap(t.button);
        m.Remap(t.active);
        m.Remap(t.deactive);
    }
}

void UITap::Start() {
    // An index outside the list, such as -1, leaves the tabs as the template shows them.
    if (selectIndex >= 0 && selectIndex < static_cast<int>(taps.size())) OnClickTap(taps[static_cast<size_t>(selectIndex)].button);
}

void UITap::OnClickTap(platform::ui::Button* button) {
    for (size_t i = 0; i < taps.size(); ++i) {
        MyTap& t = taps[i];
        bool on = t.button == button;
        if (t.active) t.active->SetActive(on);
        if (t.deactive) t.deactive->SetActive(!on);
        // Undoes the raise of the previously selected tab. With A, B, C and C raised, choosing A
        // first restores A B C, then gives B C A.
        if (t.button) t.button->transform()->SetSiblingIndex(static_cast<int>(i));
    }
    if (button) button->transform()->SetAsLastSibling();
}

}  // namespace Mewlark
