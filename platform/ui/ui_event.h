#pragma once
// A widget event (a button's onClick, a slider's onValueChanged) with two
// kinds of listener:
//
//  - bound listeners, set when a scene or template is built:
//        button->onClick.AddBound(popup, &AskPopup::OnYesClicked);
//        toggle->onValueChanged.AddBound(ui, [](OptionPopup* p, bool on) { ... });
//    They belong to the object tree: Instantiate copies them and points them
//    at the copy of their target (the widget's RemapReferences does it), and
//    a bound listener whose target has been destroyed is skipped.
//  - runtime listeners added by code (AddListener), which are not copied.
//
// Listeners run in the order they were added, bound ones first. A listener
// may add or remove listeners or destroy the widget while the event runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/game_object.h"

namespace platform::ui {

using ListenerId = std::uint64_t;

template <typename... Args>
class UIEvent {
public:
    UIEvent() = default;
    // A copy keeps the bound listeners (remapped later) and drops runtime ones.
    UIEvent(const UIEvent& o) : bound_(o.bound_) {}
    UIEvent& operator=(const UIEvent& o) {
        if (this != &o) {
            bound_ = o.bound_;
            runtime_.clear();
        }
        return *this;
    }

    // Bound to a method of a component: `void C::M(Args...)`.
    template <typename C, typename R>
    void AddBound(C* target, R (C::*method)(Args...)) {
        static_assert(std::is_base_of_v<Component, C>);
        AddBoundRaw(target, [method](Component* c, Args... a) { (static_cast<C*>(c)->*method)(a...); });
    }
    // Bound to a method taking no arguments, whatever the event carries.
    template <typename C, typename R>
    void AddBound(C* target, R (C::*method)())
        requires(sizeof...(Args) > 0)
    {
        static_assert(std::is_base_of_v<Component, C>);
        AddBoundRaw(target, [method](Component* c, Args...) { (static_cast<C*>(c)->*method)(); });
    }
    // Bound to a component with a function that receives it: fn(C*, Args...).
    template <typename C, typename F>
        requires std::is_invocable_v<F, C*, Args...>
    void AddBound(C* target, F fn) {
        static_assert(std::is_base_of_v<Component, C>);
        AddBoundRaw(target, [fn = std::move(fn)](Component* c, Args... a) { fn(static_cast<C*>(c), a...); });
    }

    ListenerId AddListener(std::function<void(Args...)> fn) {
        ListenerId id = ++nextId_;
        runtime_.push_back(std::make_shared<Runtime>(Runtime{id, std::move(fn), true}));
        return id;
    }
    void RemoveListener(ListenerId id) {
        for (auto& r : runtime_)
            if (r->id == id) r->live = false;
        std::erase_if(runtime_, [](const auto& r) { return !r->live; });
    }
    // Runtime listeners only; bound ones stay (as in a scene editor).
    void RemoveAllListeners() {
        for (auto& r : runtime_) r->live = false;
        runtime_.clear();
    }
    void RemoveAllBound() { bound_.clear(); }

    size_t boundCount() const { return bound_.size(); }
    size_t listenerCount() const { return runtime_.size(); }

    void Invoke(Args... args) {
        // Snapshot, so that listeners may change the lists or destroy us.
        std::vector<Bound> bound = bound_;
        std::vector<std::shared_ptr<Runtime>> runtime = runtime_;
        for (auto& b : bound)
            if (Component* c = b.target.get()) b.fn(c, args...);
        for (auto& r : runtime)
            if (r->live) r->fn(args...);
    }

    // Called from the owning widget's RemapReferences.
    void Remap(const Remapper& map) {
        for (auto& b : bound_) map.Remap(b.target);
    }

private:
    struct Bound {
        Weak<Component> target;
        std::function<void(Component*, Args...)> fn;
    };
    struct Runtime {
        ListenerId id;
        std::function<void(Args...)> fn;
        bool live;
    };
    void AddBoundRaw(Component* target, std::function<void(Component*, Args...)> fn) {
        bound_.push_back(Bound{Weak<Component>(target), std::move(fn)});
    }

    std::vector<Bound> bound_;
    std::vector<std::shared_ptr<Runtime>> runtime_;
    ListenerId nextId_ = 0;
};

}  // namespace platform::ui
