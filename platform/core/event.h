#pragma once
// A static change event. Subscribe returns a handle; Unsubscribe takes it back.
// Subscribing or unsubscribing while the event is being raised is safe: a
// listener added during a dispatch is first called on the next one, a listener
// removed during a dispatch is not called again. Raising does not allocate.
// Listeners added during a dispatch wait in a side list until the outermost
// dispatch ends, so the slots being called never move.
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

using EventHandle = std::uint64_t;

template <typename... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    EventHandle Subscribe(Listener fn) {
        EventHandle h = ++nextHandle_;
        (depth_ > 0 ? added_ : slots_).push_back(Slot{h, std::move(fn), true});
        return h;
    }
    void Unsubscribe(EventHandle h) {
        for (std::vector<Slot>* list : {&slots_, &added_}) {
            for (auto& s : *list) {
                if (s.handle == h && s.live) {
                    s.live = false;
                    dead_ = true;
                }
            }
        }
        Compact();
    }
    void Clear() {
        for (auto* list : {&slots_, &added_})
            for (auto& s : *list) s.live = false;
        dead_ = true;
        Compact();
    }
    void Invoke(Args... args) {
        ++depth_;
        size_t n = slots_.size();
        for (size_t i = 0; i < n; ++i) {
            if (!slots_[i].live) continue;
            // Copy-free call: slots_ neither grows nor shrinks while a
            // dispatch is in progress, so the running function stays put.
            slots_[i].fn(args...);
        }
        --depth_;
        Compact();
    }
    void operator()(Args... args) { Invoke(args...); }
    // Room for `n` listeners, so that subscribing up to that many allocates
    // nothing (not while the event is being raised: the slots stay put then).
    void Reserve(size_t n) {
        if (depth_ == 0 && slots_.capacity() < n) slots_.reserve(n);
    }
    size_t ListenerCount() const {
        size_t c = 0;
        for (auto* list : {&slots_, &added_})
            for (auto& s : *list) c += s.live ? 1 : 0;
        return c;
    }

private:
    struct Slot {
        EventHandle handle;
        Listener fn;
        bool live;
    };
    void Compact() {
        if (depth_ > 0) return;
        if (dead_) {
            std::erase_if(slots_, [](const Slot& s) { return !s.live; });
            dead_ = false;
        }
        if (!added_.empty()) {
            for (auto& s : added_)
                if (s.live) slots_.push_back(std::move(s));
            added_.clear();
        }
    }
    std::vector<Slot> slots_;
    std::vector<Slot> added_;  // subscribed during a dispatch
    EventHandle nextHandle_ = 0;
    int depth_ = 0;
    bool dead_ = false;
};

// Unsubscribes on destruction: components hold these for the events they listen to.
class EventSubscription {
public:
    EventSubscription() = default;
    template <typename... Args>
    EventSubscription(Event<Args...>& ev, typename Event<Args...>::Listener fn) {
        EventHandle h = ev.Subscribe(std::move(fn));
        Event<Args...>* e = &ev;
        undo_ = [e, h] { e->Unsubscribe(h); };
    }
    // A copy is not subscribed: copying a component (Instantiate) must not
    // duplicate its listeners; the copy subscribes in its own Awake/OnEnable.
    EventSubscription(const EventSubscription&) {}
    EventSubscription& operator=(const EventSubscription& o) {
        if (this != &o) Reset();
        return *this;
    }
    EventSubscription(EventSubscription&& o) noexcept : undo_(std::move(o.undo_)) { o.undo_ = nullptr; }
    EventSubscription& operator=(EventSubscription&& o) noexcept {
        if (this != &o) {
            Reset();
            undo_ = std::move(o.undo_);
            o.undo_ = nullptr;
        }
        return *this;
    }
    ~EventSubscription() { Reset(); }
    void Reset() {
        if (undo_) undo_();
        undo_ = nullptr;
    }

private:
    std::function<void()> undo_;
};

}  // namespace platform
