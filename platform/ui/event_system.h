#pragma once
// Pointer events for the UI tree, and for the world behind it.
//
// Each frame (at frame start, after input) the EventSystem reads the mouse
// buttons and pointer of platform::Input, raycasts the canvases (topmost
// canvas first, then the last-drawn graphic first; only graphics with
// raycastTarget, under no CanvasGroup with blocksRaycasts off, inside their
// RectMask2D clips) and sends the events to the first component, on the hit
// object or above it, that implements the handler:
//
//   press:    OnPointerDown; the object that will get the click is the one
//             that took the down (or else the nearest click handler); the
//             nearest drag handler gets OnInitializePotentialDrag.
//   move:     past dragThreshold pixels from the press, OnBeginDrag; then
//             OnDrag on every move. A drag that starts on another object than
//             the pressed one cancels the click (a button in a scroll view).
//   release:  OnPointerUp on the pressed object; OnPointerClick if the
//             release is over the same click handler and no other object
//             took the drag; OnEndDrag if dragging.
//
// A press that hits no UI graphic belongs to the world: the onWorld* events
// carry it (the lobby's cat turning, the map tool's painting).
//
// Tests and scripts can skip the Input layer and call PointerDown, PointerMove,
// PointerUp, Click and Drag at screen points; they go through the same path.
// Text typed into the focused InputField comes through FeedText (the ImGui
// layer feeds the window's text input).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui_event.h"

namespace platform::ui {

class Graphic;
class InputField;

struct PointerEventData {
    int button = 0;  // 0 left (primary), 1 right, 2 middle
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    GameObject* pointerCurrentRaycast = nullptr;  // the graphic's object under the pointer
    GameObject* pointerPress = nullptr;           // the object that takes the click
    GameObject* rawPointerPress = nullptr;        // the object hit by the press
    GameObject* pointerDrag = nullptr;            // the object that takes the drag
    bool dragging = false;
    bool eligibleForClick = false;
    int clickCount = 0;
    bool used = false;
    void Use() { used = true; }
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
// Told when another object is pressed while this one is selected (an input
// field losing focus).
class IDeselectHandler {
public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};

struct RaycastHit {
    Graphic* graphic = nullptr;
    GameObject* gameObject = nullptr;
};

// The first component on the object or its ancestors that implements I and
// is active and enabled.
template <typename I>
I* FindHandler(GameObject* go) {
    for (GameObject* g = go; g; g = g->transform()->parent() ? g->transform()->parent()->gameObject() : nullptr) {
        for (auto& c : g->components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* h = dynamic_cast<I*>(c.get())) return h;
        }
    }
    return nullptr;
}
template <typename I>
GameObject* FindHandlerObject(GameObject* go) {
    I* h = FindHandler<I>(go);
    return h ? dynamic_cast<Component*>(h)->gameObject() : nullptr;
}

class EventSystem {
public:
    // Movement in pixels before a press becomes a drag.
    static inline float dragThreshold = 10;
    // Off: the frame hook does not read platform::Input (scripted tests).
    static inline bool readInput = true;

    // --- raycasts ---
    static void RaycastAll(Vector2 screenPos, std::vector<RaycastHit>& out);
    static GameObject* RaycastTop(Vector2 screenPos);
    static bool IsPointerOverUI(Vector2 screenPos) { return RaycastTop(screenPos) != nullptr; }
    // Whether the current pointer is over a UI graphic.
    static bool IsPointerOverGameObject();

    // --- simulated pointer (screen pixels) ---
    static void PointerDown(Vector2 screenPos, int button = 0);
    static void PointerMove(Vector2 screenPos);
    static void PointerUp(Vector2 screenPos, int button = 0);
    static void Click(Vector2 screenPos, int button = 0);
    // Press at from, move to `to` in steps, release there.
    static void Drag(Vector2 from, Vector2 to, int steps = 5, int button = 0);
    // Clicks the centre of an object's rectangle (after a canvas update).
    static void ClickObject(GameObject* go, int button = 0);

    // --- selection and text ---
    static GameObject* selected();
    static void SetSelected(GameObject* go);
    static void FeedText(std::string_view utf8);

    // --- the world behind the UI ---
    static inline Event<const PointerEventData&> onWorldPointerDown;
    static inline Event<const PointerEventData&> onWorldPointerUp;
    static inline Event<const PointerEventData&> onWorldClick;
    static inline Event<const PointerEventData&> onWorldBeginDrag;
    static inline Event<const PointerEventData&> onWorldDrag;
    static inline Event<const PointerEventData&> onWorldEndDrag;

    // The frame hook: reads platform::Input (if readInput) and dispatches.
    static void Process();
    // Forgets presses, drags and the selection (engine reset).
    static void Reset();
};

// Pointer callbacks bound to an object without a script of its own, like a
// scene editor's event trigger: a drag area, a click-anywhere background.
class EventTrigger : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
public:
    EventTrigger() = default;
    EventTrigger(const EventTrigger&) = default;

    UIEvent<PointerEventData&> onPointerDown, onPointerUp, onPointerClick, onBeginDrag, onDrag, onEndDrag;

    void OnPointerDown(PointerEventData& e) override { onPointerDown.Invoke(e); }
    void OnPointerUp(PointerEventData& e) override { onPointerUp.Invoke(e); }
    void OnPointerClick(PointerEventData& e) override { onPointerClick.Invoke(e); }
    void OnBeginDrag(PointerEventData& e) override { onBeginDrag.Invoke(e); }
    void OnDrag(PointerEventData& e) override { onDrag.Invoke(e); }
    void OnEndDrag(PointerEventData& e) override { onEndDrag.Invoke(e); }
    void RemapReferences(const Remapper& m) override {
        onPointerDown.Remap(m);
        onPointerUp.Remap(m);
        onPointerClick.Remap(m);
        onBeginDrag.Remap(m);
        onDrag.Remap(m);
        onEndDrag.Remap(m);
    }
};

}  // namespace platform::ui
