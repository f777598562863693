/*
 * Keeps the scene tree consistent: placement, active state, component enabling, and creating and
 * copying objects, plus a table of layer names. Writing a local value marks the whole subtree
 * dirty, and world values are rebuilt on the next read, ancestors first. Active flags are
 * recomputed down the tree before the engine is asked to wake or shut down anything, so its
 * callbacks see final flags. Routines, delayed calls and destruction are passed on to the Engine
 * singleton.
 */
#include "platform/core/game_object.h"

#include <algorithm>
#include <array>

#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace platform {

// ---------------------------------------------------------------- Transform

const std::string& Transform::name() const { return go_->name; }

// A clean transform can return at once without looking at its parent, because MarkChanged dirties
// every descendant of whatever moved. Code that writes a local value or the parent link must keep
// that rule.
void Transform::UpdateWorld() const {
    if (!dirty_) return;
    if (parent_) {
        parent_->UpdateWorld();
        worldRot_ = parent_->worldRot_ * localRot_;
        // Scale is a plain per-axis product, so a rotated child under an unevenly scaled parent
        // gets no shear.
        worldScale_ = Vector3::Scale(parent_->worldScale_, localScale_);
        // The offset is scaled, then rotated, then moved: with an unrotated parent at (10,0,0) and
        // scale 2, local (1,0,0) gives world (12,0,0).
        worldPos_ = parent_->worldPos_ + parent_->worldRot_ * Vector3::Scale(parent_->worldScale_, localPos_);
    } else {
        worldRot_ = localRot_;
        worldScale_ = localScale_;
        worldPos_ = localPos_;
    }
    dirty_ = false;
}

// Does not stop at an already dirty transform: the version must rise and watchers must hear of
// each change, even if nobody read the world values in between. The flag is set before the
// callbacks, so a watcher that reads its position gets the new one.
void Transform::MarkChanged() {
    dirty_ = true;
    ++version_;
    if (firstWatcher_) firstWatcher_->OnTransformChanged();
    // Indexing with a fresh size check stays valid when a callback adds a watcher and the vector
    // reallocates.
    if (moreWatchers_)
        for (size_t i = 0; i < moreWatchers_->size(); ++i) (*moreWatchers_)[i]->OnTransformChanged();
    for (Transform* c : children_) c->MarkChanged();
}

// Registering twice has no effect. The list holds entries only while firstWatcher_ is set, so an
// empty first slot means there are no watchers at all.
void Transform::AddWatcher(Component* c) {
    if (!c || c == firstWatcher_) return;
    if (!firstWatcher_) {
        firstWatcher_ = c;  // none follow it: the first leaving moves the next up
        return;
    }
    if (!moreWatchers_) moreWatchers_ = std::make_unique<std::vector<Component*>>();
    if (std::find(moreWatchers_->begin(), moreWatchers_->end(), c) == moreWatchers_->end()) moreWatchers_->push_back(c);
}
void Transform::RemoveWatcher(Component* c) {
    if (!c) return;
    if (c == firstWatcher_) {
        // The next in line moves up, keeping the order.
        firstWatcher_ = nullptr;
        if (moreWatchers_ && !moreWatchers_->empty()) {
            firstWatcher_ = moreWatchers_->front();
            moreWatchers_->erase(moreWatchers_->begin());
        }
        return;
    }
    if (moreWatchers_) std::erase(*moreWatchers_, c);
}

void Transform::SetLocalPosition(Vector3 p) {
    localPos_ = p;
    MarkChanged();
}
void Transform::SetLocalRotation(Quaternion q) {
    // Normalised on every write, so that repeated products do not let the length drift away from
    // 1.
    localRot_ = q.Normalized();
    MarkChanged();
}
void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
    MarkChanged();
}

Vector3 Transform::position() const {
    UpdateWorld();
    return worldPos_;
}
Quaternion Transform::rotation() const {
    UpdateWorld();
    return worldRot_;
}
Vector3 Transform::lossyScale() const {
    UpdateWorld();
    return worldScale_;
}

// An axis with (almost) zero scale has no inverse, so it yields 0 instead of infinity or NaN:
// (4,5,6) over (2,0,3) gives (2,0,2).
static Vector3 SafeDiv(Vector3 a, Vector3 s) {
    auto d = [](float v, float k) { return std::fabs(k) < 1e-12f ? 0.f : v / k; };
    return {d(a.x, s.x), d(a.y, s.y), d(a.z, s.z)};
}

void Transform::SetPosition(Vector3 p) {
    if (parent_) {
        parent_->UpdateWorld();
        // UpdateWorld's formula run backwards: subtract, unrotate, then divide by the scale. With
        // an unrotated parent at (10,0,0) and scale 2, world (12,0,0) becomes local (1,0,0).
        localPos_ = SafeDiv(parent_->worldRot_.Inverse() * (p - parent_->worldPos_), parent_->worldScale_);
    } else {
        localPos_ = p;
    }
    MarkChanged();
}
void Transform::SetRotation(Quaternion q) {
    localRot_ = parent_ ? (parent_->rotation().Inverse() * q).Normalized() : q.Normalized();
    MarkChanged();
}
// Writes both values before a single MarkChanged, so watchers are told once and never see the new
// position with the old rotation.
void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    if (parent_) {
        parent_->UpdateWorld();
        localPos_ = SafeDiv(parent_->worldRot_.Inverse() * (p - parent_->worldPos_), parent_->worldScale_);
        localRot_ = (parent_->worldRot_.Inverse() * q).Normalized();
    } else {
        localPos_ = p;
        localRot_ = q.Normalized();
    }
    MarkChanged();
}

void Transform::Translate(Vector3 d, bool worldSpace) {
    // In local mode the delta is turned by this transform's rotation but not scaled, so its length
    // stays in world units.
    if (worldSpace) SetPosition(position() + d);
    else SetPosition(position() + rotation() * d);
}
void Transform::Rotate(Vector3 e, bool worldSpace) {
    Quaternion r = Quaternion::Euler(e);
    // The side of the product picks the axes: r on the left turns about the world axes, r on the
    // right about the transform's own.
    if (worldSpace) SetRotation(r * rotation());
    else SetLocalRotation(localRot_ * r);
}
void Transform::LookAt(Vector3 target, Vector3 up) {
    Vector3 d = target - position();
    // A target within about 1e-6 units gives no usable direction, so the rotation is left alone.
    if (d.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(d, up));
}
Vector3 Transform::TransformPoint(Vector3 local) const {
    UpdateWorld();
    return worldPos_ + worldRot_ * Vector3::Scale(worldScale_, local);
}
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    UpdateWorld();
    // Undoes TransformPoint step by step, except that an axis flattened by zero scale comes back
    // as 0.
    return SafeDiv(worldRot_.Inverse() * (world - worldPos_), worldScale_);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// A linear search among the siblings; a root reports 0.
int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& v = parent_->children_;
    return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}
void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& v = parent_->children_;
    std::erase(v, this);
    // Clamped after the removal, when the list is one shorter, so the largest index means last.
    // With three siblings, index 5 becomes 2; SetAsLastSibling relies on this with its huge index.
    index = std::clamp(index, 0, static_cast<int>(v.size()));
    v.insert(v.begin() + index, this);
}

// Each path part is matched against direct children only, so a bare name does not search deeper
// levels. For "a/b", every child named "a" is tried in turn until one has a child "b".
Transform* Transform::Find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (Transform* c : children_) {
        if (c->go_->name == head) {
            if (slash == std::string_view::npos) return c;
            if (Transform* r = c->Find(path.substr(slash + 1))) return r;
        }
    }
    return nullptr;
}

// A transform counts as a child of itself, which lets SetParent reject parenting to itself with
// the same test.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (p == parent_) return;
    // A cycle would make root(), IsChildOf and the recursive walks run forever.
    if (p && p->IsChildOf(this)) {
        Log::Error("Transform::SetParent: cannot parent '" + go_->name + "' under its own descendant");
        return;
    }
    Vector3 wp{};
    Quaternion wr{};
    Vector3 ws{};
    // World values must be read before the link changes, since afterwards they would be computed
    // from the new parent.
    if (worldPositionStays) {
        wp = position();
        wr = rotation();
        ws = lossyScale();
    }
    if (parent_) std::erase(parent_->children_, this);
    parent_ = p;
    if (p) {
        p->children_.push_back(this);
        // Under a template the object keeps its scene number, unless it was -1, which is always
        // replaced by the parent's.
        if (go_->scene_ == -1 || !p->go_->isTemplate()) go_->scene_ = p->go_->scene_;
    }
    if (worldPositionStays) {
        if (p) {
            p->UpdateWorld();
            localRot_ = (p->worldRot_.Inverse() * wr).Normalized();
            // World scale 6 under a parent of scale 2 becomes local scale 3. Without
            // worldPositionStays the local values are kept and the object moves with its new
            // parent.
            localScale_ = SafeDiv(ws, p->worldScale_);
            localPos_ = SafeDiv(p->worldRot_.Inverse() * (wp - p->worldPos_), p->worldScale_);
        } else {
            localPos_ = wp;
            localRot_ = wr;
            localScale_ = ws;
        }
    }
    MarkChanged();
    // Moving between active and inactive parents can flip the effective state; the engine is
    // called only when it really flips.
    bool before = go_->activeInHierarchy_;
    go_->RecomputeActive(p ? p->go_->activeInHierarchy_ : true);
    if (before != go_->activeInHierarchy_) {
        if (go_->activeInHierarchy_) Engine::Get().ActivateTree(go_);
        else Engine::Get().DeactivateTree(go_, true);
    }
}

// ---------------------------------------------------------------- Component

Component::~Component() = default;

Transform* Component::transform() const { return go_ ? go_->transform() : nullptr; }

bool Component::isActiveAndEnabled() const {
    return enabled_ && go_ && go_->activeInHierarchy_ && !go_->isDormant() && !destroying_;
}
bool Component::CompareTag(std::string_view tag) const { return go_ && go_->tag == tag; }

// The flag is stored even when no callback may run yet. onEnableCalled_ keeps OnEnable and
// OnDisable strictly paired, and it is set before the call so that an OnEnable which disables its
// own component still gets its OnDisable.
void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!go_ || go_->isDormant() || !go_->activeInHierarchy_ || !awoken_ || destroying_) return;
    if (on && !onEnableCalled_) {
        onEnableCalled_ = true;
        OnEnable();
    } else if (!on && onEnableCalled_) {
        onEnableCalled_ = false;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine r) {
    if (!r.valid()) return 0;
    // The enabled flag is not tested: a disabled component on an active object can start routines.
    // Handle 0 means nothing was started.
    if (!go_ || !go_->activeInHierarchy_ || go_->isDormant() || destroying_) {
        Log::Warning("StartRoutine on inactive object '" + (go_ ? go_->name : std::string("?")) + "' ignored");
        return 0;
    }
    return Engine::Get().Start(this, r.Release());
}
void Component::StopRoutine(RoutineHandle h) { Engine::Get().Stop(h); }
void Component::StopAllRoutines() { Engine::Get().StopAll(this); }
bool Component::IsRoutineRunning(RoutineHandle h) const { return Engine::Get().IsRunning(h); }
void Component::Invoke(float delay, std::function<void()> fn) {
    Engine::Get().AddInvoke(this, delay, std::move(fn), false);
}
void Component::InvokeRealtime(float delay, std::function<void()> fn) {
    Engine::Get().AddInvoke(this, delay, std::move(fn), true);
}
void Component::CancelInvoke() { Engine::Get().CancelInvokes(this); }
bool Component::IsInvoking() const { return Engine::Get().HasInvokes(this); }

// --------------------------------------------------------------- GameObject

GameObject::GameObject(std::string n) { name = std::move(n); }
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
    auto* g = new GameObject(std::move(name));
    Engine::Get().Register(g);
    if (parent) {
        // A child joins its parent's scene and kind (template or dormant scene).
        g->template_ = parent->go_->template_;
        g->dormant_ = parent->go_->dormant_;
        g->scene_ = parent->go_->scene_;
        // Linked by hand instead of through SetParent: the object has no components yet, so there
        // is nothing to notify or wake.
        g->transform_.parent_ = parent;
        parent->children_.push_back(&g->transform_);
        g->transform_.dirty_ = true;
        g->RecomputeActive(parent->go_->activeInHierarchy_);
    }
    return g;
}

// Changes flags only and runs no callbacks; callers compare the value before and after and call
// the engine themselves.
void GameObject::RecomputeActive(bool parentActive) {
    activeInHierarchy_ = activeSelf_ && parentActive;
    for (Transform* c : transform_.children_) c->go_->RecomputeActive(activeInHierarchy_);
}

// Under an inactive parent only activeSelf_ changes, and it takes effect once the parent becomes
// active.
void GameObject::SetActive(bool on) {
    if (activeSelf_ == on || destroying_) return;
    activeSelf_ = on;
    bool before = activeInHierarchy_;
    RecomputeActive(transform_.parent_ ? transform_.parent_->go_->activeInHierarchy_ : true);
    if (before == activeInHierarchy_) return;
    if (activeInHierarchy_) Engine::Get().ActivateTree(this);
    else Engine::Get().DeactivateTree(this, true);
}

// The back pointer, cloner and list entry are in place before the engine hears of the component,
// so callbacks run from there can use gameObject() and GetComponent.
void GameObject::Attach(std::unique_ptr<Component> c, Component::Cloner cl) {
    Component* raw = c.get();
    raw->go_ = this;
    raw->cloner_ = cl;
    components_.push_back(std::move(c));
    Engine::Get().OnComponentAttached(raw);
}

GameObject* GameObject::Find(std::string_view n) {
    for (GameObject* g : Engine::Get().objects())
        if (!g->isDormant() && !g->destroying_ && g->activeInHierarchy_ && g->name == n) return g;
    return nullptr;
}
GameObject* GameObject::FindWithTag(std::string_view t) {
    for (GameObject* g : Engine::Get().objects())
        if (!g->isDormant() && !g->destroying_ && g->activeInHierarchy_ && g->tag == t) return g;
    return nullptr;
}

// -------------------------------------------------------------- Instantiate

namespace {
// Copies objects and placement, parent before children, and leaves components to the caller.
// Object and transform are both mapped, because a component may point to either.
GameObject* CopyTree(const GameObject* src, Transform* parent, Remapper& map,
                     std::vector<Component*>& copies, std::vector<GameObject*>& made) {
    GameObject* g = GameObject::Create(src->name, parent);
    made.push_back(g);
    g->tag = src->tag;
    g->layer = src->layer;
    map.Add(src, g);
    map.Add(src->transform(), g->transform());
    const Transform* st = src->transform();
    g->transform()->SetLocalPosition(st->localPosition());
    g->transform()->SetLocalRotation(st->localRotation());
    g->transform()->SetLocalScale(st->localScale());
    for (Transform* ch : st->children()) CopyTree(ch->gameObject(), g->transform(), map, copies, made);
    return g;
}
}  // namespace

GameObject* Instantiate(const GameObject* original, Transform* parent) {
    if (!original || original->IsDestroyed()) {
        Log::Error("Instantiate: the original is missing");
        return nullptr;
    }
    Engine& e = Engine::Get();
    Remapper map;
    std::vector<Component*> copies;
    std::vector<GameObject*> made;
    // Build the copy as a dormant tree so no component wakes before the
    // references are remapped, then make it what the context asks for.
    e.PushCreateContext(e.CurrentScene(), true, false);
    GameObject* root = CopyTree(original, nullptr, map, copies, made);
    // Components, in the same order as the original's.
    std::vector<const GameObject*> srcs;
    std::vector<const GameObject*> stack{original};
    while (!stack.empty()) {
        const GameObject* s = stack.back();
        stack.pop_back();
        srcs.push_back(s);
        auto& ch = s->transform()->children();
        // Pushed in reverse so the first child is popped first. A root with children A (holding
        // A1) and B gives root, A, A1, B, as in CopyTree; any other order would put components on
        // the wrong copies.
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back((*it)->gameObject());
    }
    // `made` is in the same pre-order as `srcs`.
    for (size_t i = 0; i < srcs.size(); ++i) {
        for (auto& c : srcs[i]->components()) {
            if (c->IsDestroyed()) continue;
            auto cl = e.ClonerOf(c.get());
            if (!cl) {
                Log::Error("Instantiate: a component of '" + srcs[i]->name + "' cannot be copied");
                continue;
            }
            std::unique_ptr<Component> nc = cl(*c);
            Component* raw = nc.get();
            // The key must be the Component address, since Remap looks up by that same cast and a
            // derived pointer may differ from it under multiple inheritance.
            map.Add(static_cast<const Component*>(c.get()), raw);
            copies.push_back(raw);
            e.AttachCopy(made[i], std::move(nc), cl, c.get());
        }
    }
    // Runs only once all copies exist, because a component may refer to one that was copied after
    // it.
    for (Component* c : copies) c->RemapReferences(map);
    e.PopCreateContext();
    for (size_t i = 0; i < made.size(); ++i) {
        e.SetKind(made[i], srcs[i]->activeSelf());
    }
    // Attached only now, so that a parent lying inside the original's own tree does not add the
    // copy to the nodes being walked.
    if (parent) root->transform()->SetParent(parent, false);
    root->RecomputeActive(parent ? parent->gameObject()->activeInHierarchy() : true);
    if (root->activeInHierarchy() && !root->isDormant()) e.ActivateTree(root);
    return root;
}

GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation, Transform* parent) {
    GameObject* g = Instantiate(original, parent);
    // Applied after the copy was activated, so callbacks run during activation still see the
    // placement copied from the original.
    if (g) g->transform()->SetPositionAndRotation(position, rotation);
    return g;
}

void Destroy(GameObject* obj, float delay) {
    if (!obj) return;
    Engine::Get().QueueDestroy(obj, delay);
}
void Destroy(Component* c) {
    if (!c) return;
    Engine::Get().QueueDestroy(c);
}
void DontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    // The mark goes to the root of the tree, even when a nested object is passed.
    Transform* root = obj->transform()->root();
    Engine::Get().MarkPersistent(root->gameObject());
}

// ------------------------------------------------------------------ Layers

namespace {
// Built on first use, so it also works when called during static initialisation elsewhere. An
// empty string marks an unnamed layer, such as 3.
std::array<std::string, 32>& LayerNames() {
    static std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    auto& n = LayerNames();
    // Empty slots are skipped, so an empty name gives -1 and not the first unnamed layer. If two
    // layers share a name, the lower number wins.
    for (int i = 0; i < 32; ++i)
        if (!n[static_cast<size_t>(i)].empty() && n[static_cast<size_t>(i)] == name) return i;
    return -1;
}
std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= 32) return {};
    return LayerNames()[static_cast<size_t>(layer)];
}
// Unknown names add no bit: "Water" and "UI" give 16 + 32 = 48, and a list of unknown names gives
// 0.
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int m = 0;
    for (auto n : names) {
        int l = NameToLayer(n);
        if (l >= 0) m |= 1 << l;
    }
    return m;
}
// Replaces any earlier name of that layer, built-in ones included; numbers outside 0 to 31 are
// ignored.
void LayerMask::Define(int layer, std::string name) {
    if (layer < 0 || layer >= 32) return;
    LayerNames()[static_cast<size_t>(layer)] = std::move(name);
}

}  // namespace platform
