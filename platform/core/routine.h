#pragma once
// Routines: C++20 coroutines that wait a frame, game seconds, real seconds, a
// condition or another routine between their steps.
//
//   platform::Routine Blink() {
//       while (true) {
//           co_await platform::WaitSeconds(0.5f);   // scaled game time
//           Toggle();
//       }
//   }
//   StartRoutine(Blink());                          // from a Component
//
// A routine runs synchronously up to its first wait when started. Waiting does
// not allocate: the wait is recorded in the coroutine's own frame. Routines
// belong to the component that started them and stop when its object is
// deactivated or destroyed.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace platform {

class Component;
struct RoutineState;

enum class WaitKind : std::uint8_t { None, NextFrame, Seconds, RealSeconds, Until, Child };

struct WaitInfo {
    WaitKind kind = WaitKind::None;
    long long frame = 0;  // NextFrame: frame in which the wait began
    double until = 0;     // Seconds / RealSeconds: when to resume
    bool (*pred)(void*) = nullptr;  // Until
    void* predCtx = nullptr;
    RoutineState* child = nullptr;  // Child
};

class Routine {
public:
    struct promise_type {
        WaitInfo wait;
        RoutineState* state = nullptr;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // Coroutine frames come from free lists by size, so a routine started
        // again and again (a sound's watcher, a countdown) allocates only until
        // the lists hold as many frames as ever ran at once. Main thread only,
        // like every routine.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    Handle Release() { return std::exchange(h_, {}); }
    bool valid() const { return static_cast<bool>(h_); }

    // co_await SubRoutine(): starts it under the same owner and waits for it to end.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child; }
        bool await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{Release()}; }

private:
    Handle h_;
};

// Identifies a started routine (to stop it). 0 is "none".
using RoutineHandle = std::uint64_t;

namespace detail {
long long CurrentFrame();
double CurrentGameTime();
double CurrentRealTime();
}  // namespace detail

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitInfo{WaitKind::NextFrame, detail::CurrentFrame()};
    }
    void await_resume() const noexcept {}
};

struct WaitSeconds {
    float seconds;
    explicit WaitSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        WaitInfo w;
        w.kind = WaitKind::Seconds;
        w.until = detail::CurrentGameTime() + seconds;
        h.promise().wait = w;
    }
    void await_resume() const noexcept {}
};

struct WaitRealSeconds {
    float seconds;
    explicit WaitRealSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        WaitInfo w;
        w.kind = WaitKind::RealSeconds;
        w.until = detail::CurrentRealTime() + seconds;
        h.promise().wait = w;
    }
    void await_resume() const noexcept {}
};

// Waits until pred() is true, checked once per frame. The predicate lives in
// the awaiting coroutine's frame, so waiting allocates nothing.
template <typename Pred>
struct WaitUntil {
    Pred pred;
    explicit WaitUntil(Pred p) : pred(std::move(p)) {}
    bool await_ready() { return pred(); }
    void await_suspend(Routine::Handle h) noexcept {
        WaitInfo w;
        w.kind = WaitKind::Until;
        w.pred = [](void* ctx) -> bool { return (*static_cast<Pred*>(ctx))(); };
        w.predCtx = &pred;
        h.promise().wait = w;
    }
    void await_resume() const noexcept {}
};
template <typename Pred>
WaitUntil(Pred) -> WaitUntil<Pred>;

}  // namespace platform
