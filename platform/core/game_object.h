#pragma once
// Scene objects: GameObject holds a Transform and Components. The engine owns
// every object; game code keeps plain pointers between creation and Destroy
// (Weak<T> where it must survive a destroy).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace platform {

class GameObject;
class Component;
class Transform;
class Engine;
struct Collision;
class Collider;

// Maps references inside a copied tree to their copies (Instantiate). A
// component that holds pointers to objects overrides RemapReferences and
// passes each pointer field through Remap; pointers outside the copied tree
// are left as they are.
class Remapper {
public:
    void Add(const void* from, void* to) { map_[from] = to; }
    template <typename T>
    void Remap(T*& p) const {
        if (!p) return;
        if constexpr (std::is_base_of_v<Component, T>) {
            auto it = map_.find(static_cast<const Component*>(p));
            if (it != map_.end()) p = static_cast<T*>(static_cast<Component*>(it->second));
        } else {
            auto it = map_.find(static_cast<const void*>(p));
            if (it != map_.end()) p = static_cast<T*>(it->second);
        }
    }
    template <typename T>
    void Remap(std::vector<T*>& v) const {
        for (auto& p : v) Remap(p);
    }
    template <typename T>
    void Remap(Weak<T>& w) const {
        T* p = w.get();
        Remap(p);
        w = Weak<T>(p);
    }

private:
    std::unordered_map<const void*, void*> map_;
};

class Transform {
public:
    explicit Transform(GameObject* go) : go_(go) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject* gameObject() const { return go_; }
    const std::string& name() const;

    // Hierarchy
    Transform* parent() const { return parent_; }
    void SetParent(Transform* p, bool worldPositionStays = true);
    Transform* root();
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
    const std::vector<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    // Finds a descendant by name, or by a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;

    // Local space
    Vector3 localPosition() const { return localPos_; }
    void SetLocalPosition(Vector3 p);
    Quaternion localRotation() const { return localRot_; }
    void SetLocalRotation(Quaternion q);
    Vector3 localEulerAngles() const { return localRot_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s);

    // World space
    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    Vector3 lossyScale() const;
    void SetPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    void Translate(Vector3 delta, bool worldSpace = false);
    void Rotate(Vector3 eulerDegrees, bool worldSpace = false);
    void LookAt(Vector3 worldTarget, Vector3 up = Vector3::up());
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return rotation().Inverse() * world; }

    // Bumped whenever the world placement of this transform changes (its own
    // or an ancestor's move, a re-parent).
    std::uint32_t version() const { return version_; }
    // Components told of every world change of this transform (colliders).
    void AddWatcher(Component* c);
    void RemoveWatcher(Component* c);

private:
    friend class GameObject;
    friend class Engine;
    void MarkChanged();
    void UpdateWorld() const;

    GameObject* go_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPos_{};
    Quaternion localRot_{};
    Vector3 localScale_{1, 1, 1};
    mutable bool dirty_ = true;
    mutable Vector3 worldPos_{};
    mutable Quaternion worldRot_{};
    mutable Vector3 worldScale_{1, 1, 1};
    std::uint32_t version_ = 0;
    // The first watcher is kept in place (a transform has one collider at
    // most, as a rule), so that watching allocates nothing and an unwatched
    // transform carries no list; any more follow it, in the order they came.
    Component* firstWatcher_ = nullptr;
    std::unique_ptr<std::vector<Component*>> moreWatchers_;
};

class Component : public Object {
public:
    Component() = default;
    // Copies carry the enabled flag and the name; engine state starts afresh.
    Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    GameObject* gameObject() const { return go_; }
    Transform* transform() const;
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool CompareTag(std::string_view tag) const;

    // Lifecycle
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationFocus(bool focused) {}

    // Contacts (raised by the physics layer on both objects' components)
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnCollisionExit(const Collision& collision) {}
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}

    // Raised for transforms this component watches (Transform::AddWatcher).
    virtual void OnTransformChanged() {}
    // Instantiate: fix pointer fields that point into the copied tree.
    virtual void RemapReferences(const Remapper& map) {}

    // Routines and delayed calls (stopped when the object is deactivated)
    RoutineHandle StartRoutine(Routine r);
    void StopRoutine(RoutineHandle h);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineHandle h) const;
    void Invoke(float delaySeconds, std::function<void()> fn);
    void InvokeRealtime(float delaySeconds, std::function<void()> fn);
    void CancelInvoke();
    bool IsInvoking() const;

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;

private:
    friend class GameObject;
    friend class Engine;
    using Cloner = std::unique_ptr<Component> (*)(const Component&);

    // Which per-frame callbacks the component's class overrides (bits of
    // kStep*): components with none are not visited by the frame loop.
    static constexpr unsigned char kStepStart = 1, kStepUpdate = 2, kStepFixed = 4, kStepLate = 8;
    static constexpr unsigned char kStepAll = 15;
    unsigned char steps_ = kStepAll;

    GameObject* go_ = nullptr;
    Cloner cloner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool onEnableCalled_ = false;
    bool destroying_ = false;
    bool registered_ = false;
    int slot_ = -1;
    int routineCount_ = 0;
    int invokeCount_ = 0;
};

enum class CreateMode { Normal, Template };

class GameObject : public Object {
public:
    // Creates an active object in the scene being built or played (or as part
    // of a template, while one is being built).
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject() override;

    Transform* transform() { return &transform_; }
    const Transform* transform() const { return &transform_; }

    std::string tag = "Untagged";
    int layer = 0;
    bool CompareTag(std::string_view t) const { return tag == t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);

    template <typename T, typename... A>
    T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        Component::Cloner cl = nullptr;
        if constexpr (std::is_copy_constructible_v<T>) {
            cl = [](const Component& src) -> std::unique_ptr<Component> {
                return std::make_unique<T>(static_cast<const T&>(src));
            };
        }
        raw->steps_ = StepsOf<T>();
        Attach(std::move(c), cl);
        return raw;
    }
    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroying_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (!c->destroying_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* ch : transform_.children_)
            if (auto* t = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        GetComponents(out);
        for (auto* ch : transform_.children_) ch->gameObject()->GetComponentsInChildren(out, includeInactive);
    }
    template <typename T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // The per-frame callbacks T overrides: a member declared in Component
    // itself has Component's member-pointer type.
    template <typename T>
    static constexpr unsigned char StepsOf() {
        using Fn = void (Component::*)();
        unsigned char m = 0;
        if (!std::is_same_v<decltype(&T::Start), Fn>) m |= Component::kStepStart;
        if (!std::is_same_v<decltype(&T::Update), Fn>) m |= Component::kStepUpdate;
        if (!std::is_same_v<decltype(&T::FixedUpdate), Fn>) m |= Component::kStepFixed;
        if (!std::is_same_v<decltype(&T::LateUpdate), Fn>) m |= Component::kStepLate;
        return m;
    }

    // Scene the object belongs to (-1: kept across scene loads).
    int scene() const { return scene_; }
    bool isTemplate() const { return template_; }
    // True for objects of a scene that is loaded but not yet activated, and
    // for templates: their components have not woken up.
    bool isDormant() const { return template_ || dormant_; }

    // Active objects only, like a scene search.
    static GameObject* Find(std::string_view name);
    static GameObject* FindWithTag(std::string_view tag);

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    friend GameObject* Instantiate(const GameObject*, Transform*);
    explicit GameObject(std::string name);
    void Attach(std::unique_ptr<Component> c, Component::Cloner cl);
    void RecomputeActive(bool parentActive);

    Transform transform_{this};
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool template_ = false;
    bool dormant_ = false;
    bool destroying_ = false;
    int scene_ = 0;
    int slot_ = -1;
    long long serial_ = 0;
};

template <typename T>
T* Component::GetComponent() const {
    return go_ ? go_->GetComponent<T>() : nullptr;
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return go_ ? go_->GetComponentInChildren<T>(includeInactive) : nullptr;
}

// Deep copy of an object tree with its components; references inside the tree
// point at the copies. The copy keeps the original's local placement under
// the new parent and its active flag.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
template <typename T>
T* Instantiate(const T* componentOfOriginal, Transform* parent = nullptr) {
    GameObject* copy = Instantiate(componentOfOriginal->gameObject(), parent);
    return copy ? copy->template GetComponent<T>() : nullptr;
}
// Destroyed at the end of the frame (or after the delay, in game time).
void Destroy(GameObject* obj, float delaySeconds = 0);
void Destroy(Component* c);
void DontDestroyOnLoad(GameObject* obj);

template <typename T>
T* FindObjectOfType(bool includeInactive = false);
template <typename T>
void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false);

// Layers: names registered once; masks are bit sets of layer numbers.
struct LayerMask {
    static int NameToLayer(std::string_view name);  // -1 if unknown
    static std::string LayerToName(int layer);
    static int GetMask(std::initializer_list<std::string_view> names);
    static void Define(int layer, std::string name);
    static constexpr int All = ~0;
};

}  // namespace platform
