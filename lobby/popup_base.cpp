/*
 * Switches a popup's root object on and off and runs its entrance tweens on whichever of panel and
 * backdrop is set. BasePopupSequence hides itself first, then hands control to its stored
 * callback.
 */
#include "lobby/popup_base.h"

#include "platform/tween/tween.h"
#include "platform/ui/ui_tween.h"

namespace Mewlark {

void PopupBase::Open() {
    gameObject()->SetActive(true);
    if (panel) {
        platform::Transform* t = panel->transform();
        platform::Tween::Kill(t);
        t->SetLocalScale({0.86f, 0.86f, 1});
        platform::Tween::Scale(t, 1.f, 0.22f).SetEase(platform::Ease::OutBack).SetUpdate(true);
    }
    if (backdrop) {
        platform::Tween::Kill(backdrop);
        // The alpha at this moment is the fade's target, so it is read before being zeroed: 0.6
        // fades from 0 back to 0.6.
        float a = backdrop->color.a;
        backdrop->SetAlpha(0);
        platform::ui::Fade(backdrop, a, 0.18f).SetUpdate(true);
    }
}

void PopupBase::Close() {
    gameObject()->SetActive(false);
    platform::Destroy(gameObject(), kDestroyDelay);
}

void PopupBase::Destroy() { platform::Destroy(gameObject()); }

void PopupBase::RemapReferences(const platform::Remapper& m) {
    m.Remap(panel);
    m.Remap(backdrop);
}

void BasePopupSequence::Close() {
    PopupBase::Close();
    // Once only, even if the popup is closed twice.
    if (auto n = std::move(next)) {
        // A moved-from function has an unspecified value, so it is cleared explicitly, and before
        // the call, so that a nested Close finds it empty.
        next = nullptr;
        n();
    }
}

}  // namespace Mewlark
