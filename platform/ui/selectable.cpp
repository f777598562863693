/*
 * Derives a widget's tint from its flags and held state, and gates clicks on the same interactable
 * test. Pointer events and disabling change pressed_ and refresh the tint at once.
 */
#include "platform/ui/selectable.h"

#include "platform/ui/canvas.h"

namespace platform::ui {

bool Selectable::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    return CanvasGroup::AllowsInteraction(gameObject());
}

void Selectable::UpdateVisualState() {
    if (!targetGraphic) return;
    // Disabled wins over pressed.
    Color c = !IsInteractable() ? colors.disabledColor : pressed_ ? colors.pressedColor : colors.normalColor;
    float m = colors.colorMultiplier;
    // Channels are capped at 1: 0.8 with a multiplier of 2 gives 1.
    targetGraphic->stateTint = Color{std::min(1.f, c.r * m), std::min(1.f, c.g * m), std::min(1.f, c.b * m),
                                     std::min(1.f, c.a * m)};
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != 0 || !IsInteractable()) return;
    pressed_ = true;
    UpdateVisualState();
}

// Interactability is not checked, so a widget disabled while held still loses its pressed state.
void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != 0) return;
    pressed_ = false;
    UpdateVisualState();
}

void Selectable::OnDisable() {
    pressed_ = false;
    UpdateVisualState();
}

bool Button::Press() {
    if (!IsInteractable()) return false;
    onClick.Invoke();
    return true;
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != 0) return;
    Press();
}

}  // namespace platform::ui
