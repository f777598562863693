#pragma once
// Tweens: values that move from where they are to an end value over a time,
// eased, with delays, loops, callbacks and sequences.
//
//   Tween::LocalMoveY(t, 200, 0.67f).SetEase(Ease::OutBounce);
//   Tween::Count(0, score, 1.f, [&](int v) { text = FormatN0(v) + "m"; })
//       .OnComplete([&] { closeBtn->SetActive(true); });
//   Sequence s = Tween::NewSequence();
//   s.Append(Tween::Scale(t, 1.f, 0.33f).SetEase(Ease::OutBounce)).AppendInterval(0.5f)
//    .AppendCallback([&] { label = "Go!"; }).SetAutoKill(false);
//   s.OnComplete(onEnd).Restart();
//
// Time. Tweens advance once a frame in Engine::onAfterRoutines (after
// routines, before LateUpdate) by Time::deltaTime, or by
// Time::unscaledDeltaTime after SetUpdate(true). A tween counts the time since
// it was created (or restarted): one made during frame N first moves in frame
// N+1, by that frame's time, so a 0.5 s tween made in frame N ends in frame
// N+30 at 60 frames a second, like a 0.5 s WaitSeconds. At time scale 0 game-
// time tweens stand still.
//
// Start values are read when a tween starts (after its delay; inside a
// sequence, when the sequence reaches it), so a tween that follows another
// on the same value starts where the first one ended. Restart() and Rewind()
// put values back to the start values read the first time.
//
// Targets. Each tween may have a target (the transform's object for the
// transform starters, SetTarget otherwise). Tween::Kill(target) stops the
// tweens of that target (a transform and its game object are the same
// target; sequences only if SetTarget names it). A tween whose target object
// is destroyed ends quietly at its next step: no value is written and no
// callback runs. Tweens keep running while their object is inactive.
//
// Handles (Tween, Sequence) are small values; once the tween is killed
// (finished with auto-kill, Kill, engine reset) every call on a handle does
// nothing and IsActive() is false. Tweens finish and are killed automatically
// unless SetAutoKill(false); such a kept tween stays, complete, until it is
// restarted or killed.
//
// Callbacks (OnStart, OnUpdate, OnStepComplete, OnComplete, OnKill) replace
// the previous one of the same kind. A callback may create, kill or restart
// tweens, including its own.
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "platform/base/math.h"
#include "platform/tween/ease.h"

namespace platform {

class Object;
class GameObject;
class Transform;

enum class LoopType {
    Restart,  // each loop starts again from the start value
    Yoyo,     // loops alternate forwards and backwards
};

enum class PathType {
    Linear,       // straight lines through the waypoints
    CubicBezier,  // waypoints in groups of three: end point, first control, second control
};

namespace detail {
class TweenCore;
struct TweenRef {
    std::uint32_t slot = 0;
    std::uint32_t gen = 0;
};
TweenCore* Resolve(TweenRef r);
}  // namespace detail

// What both handles share: control and state.
class TweenBase {
public:
    bool IsActive() const;    // not killed
    bool IsPlaying() const;   // active, not paused, not complete
    bool IsComplete() const;  // reached its end (kept tweens only; others are killed)
    // Length in seconds without the delay; all loops (infinite for endless loops) or one.
    float Duration(bool includeLoops = true) const;
    // Seconds played since the start, without the delay.
    float Elapsed(bool includeLoops = true) const;
    int CompletedLoops() const;

    void Play();
    void Pause();
    // From the start again (start values put back), playing; the delay is
    // waited again if includeDelay.
    void Restart(bool includeDelay = true);
    // Back to the start values, paused.
    void Rewind();
    // Jumps to the end: end values, callbacks as if it had played there.
    // Endless loops have no end: nothing happens.
    void Complete();
    void Kill(bool complete = false);

    explicit operator bool() const { return IsActive(); }
    bool operator==(const TweenBase& o) const { return ref_.slot == o.ref_.slot && ref_.gen == o.ref_.gen; }

protected:
    TweenBase() = default;
    explicit TweenBase(detail::TweenRef r) : ref_(r) {}
    void DoSetEase(Ease e, float overshoot, float period);
    void DoSetDelay(float s);
    void DoSetLoops(int loops, LoopType type);
    void DoSetAutoKill(bool on);
    void DoSetUpdate(bool realtime);
    void DoSetRelative(bool on);
    void DoSetTarget(const Object* o);
    void DoSetTarget(const Transform* t);
    void DoSetTargetKey(const void* key);
    void DoOnStart(std::function<void()> f);
    void DoOnUpdate(std::function<void()> f);
    void DoOnStepComplete(std::function<void()> f);
    void DoOnComplete(std::function<void()> f);
    void DoOnKill(std::function<void()> f);

    detail::TweenRef ref_;
    friend class Sequence;
    friend class Tween;
};

// Chainable settings, returning the handle's own type.
template <typename Self>
class TweenSettings : public TweenBase {
public:
    Self& SetEase(Ease e, float overshootOrAmplitude = kDefaultOvershoot, float period = kDefaultPeriod) {
        DoSetEase(e, overshootOrAmplitude, period);
        return self();
    }
    // Waits this long (in the tween's time) before it starts.
    Self& SetDelay(float seconds) {
        DoSetDelay(seconds);
        return self();
    }
    // loops: how many times it plays; -1 for endless.
    Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
        DoSetLoops(loops, type);
        return self();
    }
    Self& SetAutoKill(bool autoKill) {
        DoSetAutoKill(autoKill);
        return self();
    }
    // true: real time, ignoring the time scale.
    Self& SetUpdate(bool realtime) {
        DoSetUpdate(realtime);
        return self();
    }
    // The end value (or path) is an offset from the start value.
    Self& SetRelative(bool relative = true) {
        DoSetRelative(relative);
        return self();
    }
    Self& SetTarget(const Object* target) {
        DoSetTarget(target);
        return self();
    }
    Self& SetTarget(const Transform* target) {
        DoSetTarget(target);
        return self();
    }
    // A kill key only (no end when something is destroyed): a camera, a widget...
    Self& SetTargetKey(const void* key) {
        DoSetTargetKey(key);
        return self();
    }
    Self& OnStart(std::function<void()> f) {
        DoOnStart(std::move(f));
        return self();
    }
    Self& OnUpdate(std::function<void()> f) {
        DoOnUpdate(std::move(f));
        return self();
    }
    Self& OnStepComplete(std::function<void()> f) {
        DoOnStepComplete(std::move(f));
        return self();
    }
    Self& OnComplete(std::function<void()> f) {
        DoOnComplete(std::move(f));
        return self();
    }
    Self& OnKill(std::function<void()> f) {
        DoOnKill(std::move(f));
        return self();
    }

protected:
    using TweenBase::TweenBase;
    Self& self() { return static_cast<Self&>(*this); }
};

class Sequence;

class Tween : public TweenSettings<Tween> {
public:
    Tween() = default;
    using TweenBase::Complete;
    using TweenBase::Kill;
    using TweenBase::Pause;
    using TweenBase::Play;

    // --- generic: any value through a getter and a setter ---
    // T is float, int, Vector2, Vector3, Quaternion or Color (taken from end).
    template <typename G, typename S, typename T>
    static Tween To(G getter, S setter, T end, float duration) {
        using V = std::decay_t<T>;
        return MakeTo(std::function<V()>(std::move(getter)), std::function<void(V)>(std::move(setter)), V(end),
                      duration);
    }
    // A value from `from` to `to`, handed to onStep at every step.
    template <typename T>
    static Tween Value(T from, T to, float duration, std::function<void(T)> onStep) {
        return MakeTo(std::function<T()>([from] { return from; }), std::move(onStep), to, duration);
    }
    // Integer count (rounded to the nearest at each step).
    static Tween Count(int from, int to, float duration, std::function<void(int)> onStep) {
        return Value<int>(from, to, duration, std::move(onStep));
    }
    // fn after delay seconds (game time; SetUpdate(true) for real time).
    static Tween DelayedCall(float delay, std::function<void()> fn);

    // --- transforms ---
    static Tween Move(Transform* t, Vector3 to, float duration);
    static Tween MoveX(Transform* t, float to, float duration);
    static Tween MoveY(Transform* t, float to, float duration);
    static Tween MoveZ(Transform* t, float to, float duration);
    static Tween LocalMove(Transform* t, Vector3 to, float duration);
    static Tween LocalMoveX(Transform* t, float to, float duration);
    static Tween LocalMoveY(Transform* t, float to, float duration);
    static Tween LocalMoveZ(Transform* t, float to, float duration);
    // To Euler angles (degrees), each axis the short way round.
    static Tween Rotate(Transform* t, Vector3 euler, float duration);
    static Tween LocalRotate(Transform* t, Vector3 euler, float duration);
    // Yaw only (the y angle), keeping pitch and roll.
    static Tween RotateY(Transform* t, float yaw, float duration);
    static Tween LocalRotateY(Transform* t, float yaw, float duration);
    static Tween RotateQuaternion(Transform* t, Quaternion to, float duration);
    static Tween LocalRotateQuaternion(Transform* t, Quaternion to, float duration);
    // Turns to face a world point (the direction is taken when the tween starts).
    static Tween LookAt(Transform* t, Vector3 worldTarget, float duration, Vector3 up = Vector3::up());
    static Tween Scale(Transform* t, Vector3 to, float duration);
    static Tween Scale(Transform* t, float to, float duration);
    static Tween ScaleX(Transform* t, float to, float duration);
    static Tween ScaleY(Transform* t, float to, float duration);
    static Tween ScaleZ(Transform* t, float to, float duration);
    // Along a path from the current position through the waypoints, at an
    // even speed (the eased share of the path's length). resolution: samples
    // per segment for measuring curved segments. 2D paths use z = 0.
    static Tween Path(Transform* t, std::vector<Vector3> waypoints, float duration,
                      PathType type = PathType::Linear, int resolution = 10);
    static Tween LocalPath(Transform* t, std::vector<Vector3> waypoints, float duration,
                           PathType type = PathType::Linear, int resolution = 10);

    static Sequence NewSequence();

    // --- by target ---
    // Each returns how many tweens it touched.
    static int Kill(const void* target, bool complete = false);
    static int Kill(const Object* target, bool complete = false);
    static int Kill(const Transform* target, bool complete = false);
    static int Complete(const void* target);
    static int Complete(const Object* target);
    static int Complete(const Transform* target);
    static int Pause(const void* target);
    static int Pause(const Object* target);
    static int Pause(const Transform* target);
    static int Play(const void* target);
    static int Play(const Object* target);
    static int Play(const Transform* target);
    // Has an active tween that is playing.
    static bool IsTweening(const void* target);
    static bool IsTweening(const Object* target);
    static bool IsTweening(const Transform* target);
    static int KillAll(bool complete = false);
    static int ActiveCount();  // tweens and sequences not nested and not killed

    // Subscribes the engine hooks (done on the first tween).
    static void Install();

    // Internal: a handle for a registered tween.
    explicit Tween(detail::TweenRef r) : TweenSettings<Tween>(r) {}

private:
    static Tween MakeTo(std::function<float()> g, std::function<void(float)> s, float end, float d);
    static Tween MakeTo(std::function<int()> g, std::function<void(int)> s, int end, float d);
    static Tween MakeTo(std::function<Vector2()> g, std::function<void(Vector2)> s, Vector2 end, float d);
    static Tween MakeTo(std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 end, float d);
    static Tween MakeTo(std::function<Quaternion()> g, std::function<void(Quaternion)> s, Quaternion end, float d);
    static Tween MakeTo(std::function<Color()> g, std::function<void(Color)> s, Color end, float d);
};

// A timeline of tweens and callbacks. Tweens added to a sequence belong to it
// (they do not play on their own) and must not have started; settings of a
// nested tween are read when it is added. The sequence's ease (Linear unless
// set) shapes its whole timeline. Nothing can be added once it has started.
class Sequence : public TweenSettings<Sequence> {
public:
    Sequence() = default;
    operator Tween() const { return Tween(ref_); }

    // After everything added so far.
    Sequence& Append(const TweenBase& t);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    // At the same time as the last appended tween.
    Sequence& Join(const TweenBase& t);
    // At a time from the sequence's start.
    Sequence& Insert(float at, const TweenBase& t);
    Sequence& InsertCallback(float at, std::function<void()> fn);

    // Internal: a handle for a registered sequence.
    explicit Sequence(detail::TweenRef r) : TweenSettings<Sequence>(r) {}
};

}  // namespace platform
