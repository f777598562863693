/*
 * Turns mouse input and scripted pointer calls into handler calls on UI objects, or into world
 * events when a press hits no graphic. Process and the public pointer methods both end in Press,
 * Move and Release, which work on one PointerState per button inside a single static State. Press
 * decides which objects own the gesture, Move may start a drag, and Release settles click and drag
 * end, so Move and Release do nothing for a button that is not down. Callbacks may destroy
 * objects, so owners are held weakly and copied into the event data again by Refresh between
 * callbacks.
 */
#include "platform/ui/event_system.h"

#include <array>

#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"

namespace platform::ui {
namespace {

// One button's gesture, replaced as a whole by the next press. The weak references are the lasting
// record of the owners; the raw pointers inside data are only copies that Refresh renews.
struct PointerState {
    PointerEventData data;
    bool down = false;
    bool world = false;      // the press hit no UI graphic
    bool fromInput = false;  // pressed through platform::Input
    Weak<GameObject> press, rawPress, drag;
};

struct State {
    std::array<PointerState, 3> pointers;
    Weak<GameObject> selected;
    Vector2 lastPosition{0, 0};
};
State& S() {
    static State s;
    return s;
}

GameObject* Live(const Weak<GameObject>& w) { return w.get(); }

// The first component on the object itself that implements I.
template <typename I>
I* On(GameObject* go) {
    // Looks at this object alone, where FindHandler also climbs to ancestors. The active check is
    // repeated here because an earlier callback may have switched the object off since it was
    // chosen.
    if (!go || !go->activeInHierarchy()) return nullptr;
    for (auto& c : go->components()) {
        if (!c->isActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<I*>(c.get())) return h;
    }
    return nullptr;
}

// Walks the tree depth first and appends hits in drawing order, parent before children. The
// blocked flag is passed by value, so a group's setting reaches its own subtree but not its
// siblings.
void Raycast(GameObject* go, Vector2 p, bool blocked, std::vector<RaycastHit>& out) {
    if (!go->activeInHierarchy()) return;
    const UiNode& node = NodeOf(go);
    if (auto* cg = node.group; cg && cg->enabled()) {
        // Parent blocking is dropped before the group's own flag is read, so a group with
        // ignoreParentGroups on and blocksRaycasts off still blocks its subtree.
        if (cg->ignoreParentGroups) blocked = false;
        if (!cg->blocksRaycasts) blocked = true;
    }
    if (!blocked) {
        Graphic* g = node.graphic;
        if (g && g->enabled() && g->raycastTarget)
            if (RectTransform* rt = g->rectTransform(); rt && rt->ContainsScreenPoint(p))
                out.push_back(RaycastHit{g, go});
    }
    // The mask is tested after the object's own graphic, so it clips the children only. A blocked
    // object does not end the walk, because a group further down may lift the block.
    if (auto* m = node.mask; m && m->enabled()) {
        RectTransform* rt = go->GetComponent<RectTransform>();
        if (rt && !rt->ContainsScreenPoint(p)) return;
    }
    const auto& ch = go->transform()->children();
    for (size_t i = 0; i < ch.size(); ++i) Raycast(ch[i]->gameObject(), p, blocked, out);
}

// Must run after a callback and before the event data is handed on, otherwise a handler could be
// given a pointer to an object that the previous handler destroyed.
void Refresh(PointerState& s) {
    s.data.pointerPress = Live(s.press);
    s.data.rawPointerPress = Live(s.rawPress);
    s.data.pointerDrag = Live(s.drag);
}

void Press(int b, Vector2 pos, bool fromInput) {
    // The raycast below tests rectangles, so pending layout changes have to be applied first.
    Canvas::ForceUpdateCanvases();
    PointerState& s = S().pointers[static_cast<size_t>(b)];
    // Starting afresh clears the drag flag and puts clickCount back to 0, so the click handler
    // sees 1.
    s = PointerState{};
    s.down = true;
    s.fromInput = fromInput;
    PointerEventData& e = s.data;
    e.button = b;
    e.position = e.pressPosition = pos;
    e.eligibleForClick = true;
    S().lastPosition = pos;
    GameObject* hit = EventSystem::RaycastTop(pos);
    e.pointerCurrentRaycast = hit;
    // The gesture stays with the world until release, even if the pointer later passes over UI.
    if (!hit) {
        s.world = true;
        EventSystem::SetSelected(nullptr);
        EventSystem::onWorldPointerDown.Invoke(e);
        return;
    }
    s.rawPress = Weak<GameObject>(hit);
    GameObject* downObj = FindHandlerObject<IPointerDownHandler>(hit);
    GameObject* clickObj = FindHandlerObject<IPointerClickHandler>(hit);
    // The nearest down handler wins over the click handler. If a child handles only the down and
    // its parent only the click, the child becomes the press object and Release finds no match, so
    // no click is sent.
    GameObject* pressObj = downObj ? downObj : clickObj;
    // Pressing anything but the selected object ends its selection.
    if (GameObject* sel = EventSystem::selected(); sel && sel != pressObj) EventSystem::SetSelected(nullptr);
    s.press = Weak<GameObject>(pressObj);
    s.drag = Weak<GameObject>(FindHandlerObject<IDragHandler>(hit));
    Refresh(s);
    if (downObj)
        if (auto* h = On<IPointerDownHandler>(downObj)) h->OnPointerDown(e);
    // OnPointerDown may have destroyed any of the owners, so the drag object is looked up again
    // before it is used.
    Refresh(s);
    if (GameObject* d = Live(s.drag))
        if (auto* h = On<IInitializePotentialDragHandler>(d)) h->OnInitializePotentialDrag(e);
}

void Move(int b, Vector2 pos) {
    PointerState& s = S().pointers[static_cast<size_t>(b)];
    if (!s.down) return;
    PointerEventData& e = s.data;
    e.delta = pos - e.position;
    e.position = pos;
    S().lastPosition = pos;
    // A move without distance sends nothing, so holding the button still does not produce OnDrag
    // calls every frame.
    if (e.delta == Vector2{0, 0}) return;
    Refresh(s);
    // Distance is measured straight from the press point, not along the path. With a threshold of
    // 10, an offset of (6, 8) has length 10 and starts the drag, while (6, 7) at about 9.2 does
    // not. Once started, moving back does not end it.
    if (!e.dragging && (pos - e.pressPosition).magnitude() >= EventSystem::dragThreshold) {
        if (s.world) {
            e.dragging = true;
            EventSystem::onWorldBeginDrag.Invoke(e);
        } else if (GameObject* d = Live(s.drag)) {
            e.dragging = true;
            if (auto* h = On<IBeginDragHandler>(d)) h->OnBeginDrag(e);
            Refresh(s);
            // Another object took the drag: the pressed one is released
            // without a click.
            if (GameObject* p = Live(s.press); p && p != Live(s.drag)) {
                if (auto* h = On<IPointerUpHandler>(p)) h->OnPointerUp(e);
                // Clearing the press keeps Release from sending a second OnPointerUp.
                s.press = Weak<GameObject>();
                e.eligibleForClick = false;
            }
            Refresh(s);
        }
    }
    // The move that begins a drag falls through to here, so it also sends the first drag event.
    // Without a drag object the flag stays false and the move ends here.
    if (!e.dragging) return;
    if (s.world) {
        EventSystem::onWorldDrag.Invoke(e);
    } else if (GameObject* d = Live(s.drag)) {
        if (auto* h = On<IDragHandler>(d)) h->OnDrag(e);
    }
}

void Release(int b, Vector2 pos) {
    PointerState& s = S().pointers[static_cast<size_t>(b)];
    if (!s.down) return;
    // Delivers the last stretch before the release. A press at (0, 0) released at (30, 0) with no
    // move between still gets begin, drag and end.
    if (pos != s.data.position) Move(b, pos);
    Canvas::ForceUpdateCanvases();
    PointerEventData& e = s.data;
    GameObject* hit = EventSystem::RaycastTop(pos);
    e.pointerCurrentRaycast = hit;
    Refresh(s);
    s.down = false;
    // World gestures end with either a drag end or a click, not both, and whatever UI lies under
    // the release point does not change that.
    if (s.world) {
        EventSystem::onWorldPointerUp.Invoke(e);
        if (e.dragging)
            EventSystem::onWorldEndDrag.Invoke(e);
        else
            EventSystem::onWorldClick.Invoke(e);
        return;
    }
    GameObject* press = Live(s.press);
    if (press)
        if (auto* h = On<IPointerUpHandler>(press)) h->OnPointerUp(e);
    Refresh(s);
    // Read again because OnPointerUp may have destroyed the pressed object.
    press = Live(s.press);
    GameObject* clickObj = hit ? FindHandlerObject<IPointerClickHandler>(hit) : nullptr;
    // An object that takes its own drag keeps its eligibility, so releasing over it sends both the
    // click and OnEndDrag.
    if (press && press == clickObj && e.eligibleForClick) {
        ++e.clickCount;
        if (auto* h = On<IPointerClickHandler>(clickObj)) h->OnPointerClick(e);
    }
    Refresh(s);
    if (e.dragging)
        if (GameObject* d = Live(s.drag))
            if (auto* h = On<IEndDragHandler>(d)) h->OnEndDrag(e);
    e.dragging = false;
}

InputField* FocusedField() {
    GameObject* sel = S().selected.get();
    if (!sel) return nullptr;
    auto* f = sel->GetComponent<InputField>();
    return f && f->isFocused() ? f : nullptr;
}

}  // namespace

// Fills out with the topmost hit first by reversing both canvases and hits. If the lower canvas
// hits a1 and the upper one b1 then b2, the result is b2, b1, a1.
void EventSystem::RaycastAll(Vector2 p, std::vector<RaycastHit>& out) {
    out.clear();
    auto canvases = Canvas::ActiveCanvases();
    std::vector<RaycastHit> hits;
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* c = *it;
        // Nested canvases are reached through their root's tree; starting from them as well would
        // list their graphics twice.
        if (!c->isRootCanvas()) continue;
        hits.clear();
        Raycast(c->gameObject(), p, false, hits);
        // Later in drawing order is on top.
        for (auto h = hits.rbegin(); h != hits.rend(); ++h) out.push_back(*h);
    }
}

GameObject* EventSystem::RaycastTop(Vector2 p) {
    std::vector<RaycastHit> hits;
    RaycastAll(p, hits);
    return hits.empty() ? nullptr : hits.front().gameObject;
}

bool EventSystem::IsPointerOverGameObject() {
    Canvas::ForceUpdateCanvases();
    return IsPointerOverUI(Input::mousePosition());
}

void EventSystem::PointerDown(Vector2 p, int button) {
    Canvas::Install();
    // The button indexes an array of three, so other values are ignored.
    if (button < 0 || button > 2) return;
    Press(button, p, false);
}
void EventSystem::PointerMove(Vector2 p) {
    for (int b = 0; b < 3; ++b) Move(b, p);
    S().lastPosition = p;
}
void EventSystem::PointerUp(Vector2 p, int button) {
    if (button < 0 || button > 2) return;
    Release(button, p);
}
void EventSystem::Click(Vector2 p, int button) {
    PointerDown(p, button);
    PointerUp(p, button);
}
void EventSystem::Drag(Vector2 from, Vector2 to, int steps, int button) {
    PointerDown(from, button);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        // Five steps from x 0 to 100 visit 20, 40, 60, 80 and 100; t starts above 0 because the
        // press already happened at the start point.
        float t = static_cast<float>(i) / static_cast<float>(steps);
        Vector2 p = from + (to - from) * t;
        Move(button, p);
    }
    PointerUp(to, button);
}
void EventSystem::ClickObject(GameObject* go, int button) {
    if (!go) return;
    Canvas::ForceUpdateCanvases();
    RectTransform* rt = RectTransform::Of(go);
    if (!rt) return;
    Rect r = rt->worldRect();
    // Clicks a screen point, not the object itself, so a graphic covering the centre receives the
    // click instead. A rectangle at x 100 with width 50 is clicked at x 125.
    Click({r.x + r.width * 0.5f, r.y + r.height * 0.5f}, button);
}

GameObject* EventSystem::selected() { return S().selected.get(); }

void EventSystem::SetSelected(GameObject* go) {
    GameObject* old = S().selected.get();
    if (old == go) return;
    // The new selection is stored before OnDeselect runs, so a callback that asks for selected()
    // sees the new object. Components are told even when disabled.
    S().selected = Weak<GameObject>(go);
    if (old)
        for (auto& c : old->components())
            if (auto* h = dynamic_cast<IDeselectHandler*>(c.get())) h->OnDeselect();
}

void EventSystem::FeedText(std::string_view utf8) {
    if (InputField* f = FocusedField()) f->Append(utf8);
}

void EventSystem::Process() {
    if (!readInput) return;
    bool any = false;
    for (int b = 0; b < 3; ++b)
        any = any || Input::GetMouseButtonDown(b) || Input::GetMouseButtonUp(b) || S().pointers[b].down;
    // Editing keys are handled before the early return below, so they work while no mouse button
    // is in use.
    if (InputField* f = FocusedField()) {
        if (Input::GetKeyDown(KeyCode::Backspace)) f->Backspace();
        if (Input::GetKeyDown(KeyCode::Return)) f->DeactivateInputField();
        if (Input::GetKeyDown(KeyCode::Escape)) f->Cancel();
    }
    if (!any) return;
    Vector2 pos = Input::mousePosition();
    for (int b = 0; b < 3; ++b) {
        PointerState& s = S().pointers[static_cast<size_t>(b)];
        bool down = Input::GetMouseButtonDown(b), up = Input::GetMouseButtonUp(b);
        // A press and release within one frame run both Press and Release and still make a click.
        // The fromInput test keeps the real mouse from moving or ending a scripted press.
        if (down) {
            Press(b, pos, true);
        } else if (s.down && s.fromInput && Input::GetMouseButton(b)) {
            Move(b, pos);
        }
        if (up && s.down && s.fromInput) Release(b, pos);
    }
}

void EventSystem::Reset() {
    // Drops gestures silently, with no up, end-drag or deselect call. World event subscribers and
    // the static settings live outside State and are kept.
    S() = State{};
}

}  // namespace platform::ui
