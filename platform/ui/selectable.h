#pragma once
// Selectable: the base of interactive widgets. A widget is interactable when
// its own flag is on, it is active and enabled, and no CanvasGroup above it
// turns interaction off. Its target graphic is tinted by state: normal,
// pressed (while the pointer holds it), disabled.
//
// Button: onClick runs on a primary-button click, or on Press() from code,
// both only while the button is interactable.
#include "platform/base/math.h"
#include "platform/core/game_object.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_event.h"

namespace platform::ui {

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.8f, 0.8f, 0.8f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.6f};
    float colorMultiplier = 1;
};

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    Selectable() = default;
    Selectable(const Selectable& o)
        : Component(o), interactable(o.interactable), targetGraphic(o.targetGraphic), colors(o.colors) {}

    bool interactable = true;
    Graphic* targetGraphic = nullptr;
    ColorBlock colors;

    bool IsInteractable() const;
    bool isPressed() const { return pressed_; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnDisable() override;
    void LateUpdate() override { UpdateVisualState(); }
    void RemapReferences(const Remapper& m) override { m.Remap(targetGraphic); }

    // Writes the state tint to the target graphic (each frame, and on changes).
    void UpdateVisualState();

protected:
    bool pressed_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    Button() = default;
    Button(const Button&) = default;

    UIEvent<> onClick;

    // Runs onClick if interactable; returns whether it ran.
    bool Press();
    void OnPointerClick(PointerEventData& e) override;
    void RemapReferences(const Remapper& m) override {
        Selectable::RemapReferences(m);
        onClick.Remap(m);
    }
};

}  // namespace platform::ui
