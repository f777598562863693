// Index of this file:
// [SECTION] value tweens
// [SECTION] sequences
// [SECTION] handle
// [SECTION] starters
// [SECTION] by target
// [SECTION] sequence building

#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/time.h"

namespace platform {
namespace detail {

// Positions within this much of an end count as the end: frame times are
// floats summed in doubles, and a 0.5 s tween must end after 30 frames of
// 1/60 s, not 31.
constexpr double kEps = 1e-5;

class SequenceCore;

// State and settings of one tween. Subclasses supply Startup, which reads the start values, and
// Evaluate, which writes the values for a moment in a loop; GotoPosition drives both and runs the
// callbacks. A top-level core belongs to the manager's lists, a nested one to its sequence's
// children.
class TweenCore {
public:
    virtual ~TweenCore() = default;

    // Settings
    float duration = 0;
    // Waited once before the first loop, not before each one.
    float delay = 0;
    int loops = 1;  // -1: endless
    LoopType loopType = LoopType::Restart;
    Ease ease = kDefaultEase;
    float overshoot = kDefaultOvershoot;
    float period = kDefaultPeriod;
    bool autoKill = true;
    bool realtime = false;
    bool relative = false;
    // Kept apart from the weak pointer so that a tween that never had a target can be told from
    // one whose target has died.
    bool hasTarget = false;
    Weak<Object> target;
    // Identity compared by the by-target calls. It is not dereferenced and does not keep anything
    // alive.
    const void* key = nullptr;
    std::function<void()> onStart, onUpdate, onStep, onComplete, onKill;

    // State
    TweenRef ref;
    TweenCore* owner = nullptr;  // the sequence this tween belongs to
    bool playing = true;
    bool started = false;
    bool complete = false;
    bool killed = false;
    double pos = 0;  // seconds since the start, delay included
    // Loops already reported; GotoPosition compares it with the new count to see how many onStep
    // calls are due.
    int completedLoops = 0;
    long long skipFrame = -1;  // the frame it was made or restarted in
    std::uint32_t serial = 0;  // bumped by Restart/Rewind, so callbacks can tell

    virtual bool isSequence() const { return false; }
    // Delay 0.5, duration 1 and 3 loops give 3.5 seconds. Endless tweens return infinity, so the
    // test for reaching the end never succeeds for them.
    double Total() const {
        if (loops < 0) return std::numeric_limits<double>::infinity();
        return static_cast<double>(delay) + static_cast<double>(duration) * loops;
    }
    // Like Total but finite, counting an endless tween as one loop, because a sequence needs a
    // definite length for each part.
    double Span() const { return static_cast<double>(delay) + static_cast<double>(duration) * std::max(loops, 1); }
    bool TargetGone() const { return hasTarget && !target.get(); }
    double Eased(double lt) const {
        // A zero-length tween is at its end at once; this also avoids dividing by zero.
        if (duration <= 0) return 1.0;
        return EaseValue(ease, static_cast<float>(lt / duration), overshoot, period);
    }

    // Reads the start values; false if there is nothing to tween.
    virtual bool Startup() = 0;
    // Writes the values at loop-local time lt (0..duration).
    virtual void Evaluate(double lt) = 0;
    // Moves from one loop-local place to another (sequences run their timeline).
    virtual void Advance(int prevLoop, double prevLt, int loop, double lt) { Evaluate(lt); }
    // Puts the start values back.
    virtual void RewindValues() {
        // Before the start no start values have been read, so there is nothing to put back.
        if (started) Evaluate(0);
    }
    virtual void KillChildren() {}

    // Splits the time since the delay into a loop index and a time inside that loop. With duration
    // 2, t = 3.5 is loop 1 at 1.5; under Yoyo odd loops run backwards, so lt becomes 0.5.
    void LoopAt(double t, int& loop, double& lt) const {
        if (duration <= 0) {
            loop = loops < 0 ? 0 : loops - 1;
            lt = 0;
            return;
        }
        double n = std::floor(t / duration);
        // Capped before the cast, since converting a double that does not fit an int is undefined.
        // An endless tween with a tiny duration could get there.
        loop = n > 1e9 ? 1000000000 : static_cast<int>(n);
        double raw = t - static_cast<double>(loop) * duration;
        // At the exact end the division names a loop past the last one. It is turned into the end
        // of the last loop: with 2 Yoyo loops of 2 seconds, t = 4 becomes loop 1, raw 2, lt 0, so
        // the tween finishes on its start value.
        if (loops >= 0 && loop >= loops) {
            loop = loops - 1;
            raw = duration;
        }
        lt = (loopType == LoopType::Yoyo && (loop & 1)) ? duration - raw : raw;
    }

    void GotoPosition(double newPos, bool callbacks);
};

// One entry of the handle table. A handle stores the slot index and the generation it was issued
// with, so it stops matching once the slot is freed, even if another tween moves in.
struct Slot {
    TweenCore* core = nullptr;
    std::uint32_t gen = 1;
};

// Owns the top-level tweens. New ones wait in the pending list until the next update, so a
// callback that makes a tween does not grow the active list while it is being walked.
struct Manager {
    std::vector<Slot> slots{Slot{}};  // slot 0 is never used: a default handle is empty
    std::vector<std::uint32_t> freeSlots;
    std::vector<TweenCore*> active;   // top-level tweens
    std::vector<TweenCore*> pending;  // made since the last update
    bool updating = false;
    bool installed = false;
    // The tweens still running when the process ends go with the manager.
    ~Manager();
};

// Built on first use, so a tween can be made during static initialization of another source file.
Manager& M() {
    static Manager m;
    return m;
}

// Turns a handle into its core, or null when it is empty, stale or already killed. Killed cores
// count as gone although their memory may stay until the sweep, so public calls must go through
// here and not keep the pointer.
TweenCore* Resolve(TweenRef r) {
    Manager& m = M();
    if (r.slot == 0 || r.slot >= m.slots.size()) return nullptr;
    const Slot& s = m.slots[r.slot];
    if (s.gen != r.gen || !s.core || s.core->killed) return nullptr;
    return s.core;
}

void FreeSlot(TweenCore* c) {
    Manager& m = M();
    if (c->ref.slot == 0 || c->ref.slot >= m.slots.size()) return;
    Slot& s = m.slots[c->ref.slot];
    if (s.core != c) return;
    s.core = nullptr;
    // Makes the handles already given out stale before the slot is reused: after slot 3 moves from
    // generation 1 to 2, a handle {3, 1} no longer resolves while the next tween there gets {3,
    // 2}.
    ++s.gen;
    m.freeSlots.push_back(c->ref.slot);
    c->ref = TweenRef{};
}

// Marks a tween dead. Its memory goes at the next sweep (top level) or with
// its sequence (nested), so a callback that kills its own tween is safe.
void KillCore(TweenCore* c, bool complete, bool callbacks) {
    if (c->killed) return;
    // An endless tween has no end to jump to, so it is killed where it stands.
    if (complete && c->loops >= 0) {
        c->GotoPosition(c->Total(), callbacks);
        // The jump may run onStart, onUpdate, onStep or onComplete, and one of them may have
        // killed this tween already. Going on would run onKill twice.
        if (c->killed) return;
    }
    // Set before onKill runs, so a Kill from inside that callback does nothing. By then the slot
    // is free as well and the tween's own handle reads as inactive.
    c->killed = true;
    c->KillChildren();
    FreeSlot(c);
    if (callbacks && c->onKill) c->onKill();
}

// Moves the tween to an absolute position, delay included. The order is fixed: start and onStart,
// then the values, onUpdate, one onStep per loop finished, and onComplete. With callbacks false
// the position, loop count and complete flag still change, silently.
void TweenCore::GotoPosition(double newPos, bool callbacks) {
    if (killed) return;
    const double total = Total();
    if (newPos < 0) newPos = 0;
    // Snapping to the exact total lets the end test further down compare without a tolerance.
    if (newPos >= total - kEps) newPos = total;
    double prevPos = pos;
    // Stored before any callback, so a Restart from inside one sets the position last and is not
    // overwritten.
    pos = newPos;

    if (newPos < delay) {
        // Stepping back into the delay from beyond it must undo what the tween wrote. The started
        // flag stays set, so the start values are not read again on the way forward.
        if (started && prevPos > delay) RewindValues();
        complete = false;
        completedLoops = 0;
        return;
    }
    // A callback may kill, restart or rewind this very tween. After each one the serial is
    // compared, and on a change the rest is dropped, since the loop counts and positions worked
    // out here no longer apply.
    const std::uint32_t s0 = serial;
    auto interrupted = [&] { return killed || serial != s0; };
    // Checked before values are written, because setters may use the target. The tween goes
    // without onComplete or onKill.
    if (TargetGone()) {
        KillCore(this, false, false);
        return;
    }
    if (!started) {
        // Start values are read here, on the first move past the delay, and not when the tween is
        // made. A tween later in a sequence thus begins from what the earlier ones left behind.
        started = true;
        if (!Startup()) {
            KillCore(this, false, false);
            return;
        }
        // The first step is measured from the end of the delay, so a sequence runs its timeline
        // from the very beginning even when the frame was long.
        prevPos = delay;
        if (callbacks && onStart) {
            onStart();
            if (interrupted()) return;
        }
    }
    int pl, nl;
    double plt, nlt;
    LoopAt(std::max(prevPos - delay, 0.0), pl, plt);
    LoopAt(newPos - delay, nl, nlt);
    Advance(pl, plt, nl, nlt);
    if (interrupted()) return;

    const bool done = loops >= 0 && newPos >= total;
    const int nowCompleted = done ? loops : nl;
    // With duration 1 and 3 loops, going from 0.9 to 2.1 moves the count from 0 to 2 and calls
    // onStep twice. Going backwards makes this negative and calls nothing.
    const int crossed = nowCompleted - completedLoops;
    completedLoops = nowCompleted;
    if (!done) complete = false;
    if (!callbacks) {
        complete = done;
        return;
    }
    if (onUpdate) {
        onUpdate();
        if (interrupted()) return;
    }
    // The cap bounds the work after a long stall with a very short loop; steps beyond 64 are
    // dropped.
    if (onStep)
        for (int i = 0; i < std::min(crossed, 64); ++i) {
            onStep();
            if (interrupted()) return;
        }
    // A tween already marked complete does not report it again when moved to its end once more.
    // The flag is set before the callback, which can therefore see the tween as complete.
    if (done && !complete) {
        complete = true;
        if (onComplete) onComplete();
    }
}

// [SECTION] value tweens

inline float Mix(float a, float b, double e) { return static_cast<float>(a + (b - a) * e); }
// Subtracting in double keeps distant ints from overflowing, and rounding avoids a bias towards
// zero: 0 to 10 at 0.26 gives 3, not 2.
inline int Mix(int a, int b, double e) { return static_cast<int>(std::lround(a + (static_cast<double>(b) - a) * e)); }
inline Vector2 Mix(Vector2 a, Vector2 b, double e) { return a + (b - a) * static_cast<float>(e); }
inline Vector3 Mix(Vector3 a, Vector3 b, double e) { return a + (b - a) * static_cast<float>(e); }
inline Quaternion Mix(Quaternion a, Quaternion b, double e) { return Quaternion::Slerp(a, b, static_cast<float>(e)); }
// Not clamped, so elastic and back curves can carry a channel past either end colour.
inline Color Mix(Color a, Color b, double e) {
    float f = static_cast<float>(e);
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}
inline float Offset(float a, float b) { return a + b; }
inline int Offset(int a, int b) { return a + b; }
inline Vector2 Offset(Vector2 a, Vector2 b) { return a + b; }
inline Vector3 Offset(Vector3 a, Vector3 b) { return a + b; }
// Relative rotations are composed by multiplication; adding components would not give a rotation.
inline Quaternion Offset(Quaternion a, Quaternion b) { return a * b; }
inline Color Offset(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }

// Tweens any type that has Mix and Offset overloads, through a getter and a setter. The getter is
// called once, at the start; from then on the setter gets values mixed between the two ends, so
// outside changes to the property are overwritten.
template <typename T>
class ValueCore : public TweenCore {
public:
    std::function<T()> get;
    std::function<void(T)> set;
    T end{};
    T start{};
    T to{};
    bool Startup() override {
        // Returning false makes GotoPosition kill the tween before an empty function is called.
        if (!get || !set) return false;
        start = get();
        to = relative ? Offset(start, end) : end;
        return true;
    }
    void Evaluate(double lt) override { set(Mix(start, to, Eased(lt))); }
};

// Brings an angle difference into -180 to 180: turning from 350 to 10 is -340, which becomes 20.
// Exactly 180 or -180 keeps its sign.
float WrapDegrees(float d) {
    d = std::fmod(d, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d < -180.f) d += 360.f;
    return d;
}

// Rotation to Euler angles: each chosen axis the short way round.
class EulerCore : public TweenCore {
public:
    Transform* tr = nullptr;
    bool local = true;
    Vector3 end;
    int axes = 7;  // bit 0 x, bit 1 y, bit 2 z
    Vector3 start, change;
    bool Startup() override {
        start = local ? tr->localEulerAngles() : tr->eulerAngles();
        float s[3] = {start.x, start.y, start.z};
        float e[3] = {end.x, end.y, end.z};
        float c[3];
        // An axis that is not chosen gets no change and stays at its start angle. A relative
        // change is taken as given, without wrapping, so 720 means two full turns.
        for (int i = 0; i < 3; ++i) {
            if (!(axes & (1 << i)))
                c[i] = 0;
            else
                c[i] = relative ? e[i] : WrapDegrees(e[i] - s[i]);
        }
        change = {c[0], c[1], c[2]};
        return true;
    }
    void Evaluate(double lt) override {
        // The whole rotation is rebuilt from the start angles each time, so the axes left out are
        // written too and other rotations made meanwhile are lost.
        Quaternion q = Quaternion::Euler(start + change * static_cast<float>(Eased(lt)));
        if (local)
            tr->SetLocalRotation(q);
        else
            tr->SetRotation(q);
    }
};

// Turns towards a world point. The goal rotation is worked out once from the position at the
// start, so it does not follow the transform if that moves during the tween.
class LookAtCore : public TweenCore {
public:
    Transform* tr = nullptr;
    Vector3 point, up;
    Quaternion start, to;
    bool Startup() override {
        start = tr->rotation();
        Vector3 d = point - tr->position();
        // A point practically at the transform's own position gives no direction to look along;
        // the rotation is then left as it is.
        to = d.sqrMagnitude() < 1e-12f ? start : Quaternion::LookRotation(d, up);
        return true;
    }
    void Evaluate(double lt) override { tr->SetRotation(Quaternion::Slerp(start, to, static_cast<float>(Eased(lt)))); }
};

// Moves along straight or cubic segments at a speed set by the ease alone. Startup builds a table
// of cumulative lengths, and Evaluate looks up the distance travelled in it, so long segments take
// proportionally longer than short ones.
class PathCore : public TweenCore {
public:
    Transform* tr = nullptr;
    bool local = false;
    PathType type = PathType::Linear;
    int resolution = 10;
    std::vector<Vector3> waypoints;

    // Built when the tween starts.
    std::vector<Vector3> nodes;     // start point, then the segment ends
    std::vector<Vector3> controls;  // two per segment (cubic)
    std::vector<double> lengths;    // cumulative length at each sample; lengths[0] = 0
    int samples = 1;                // per segment

    // Position at t in 0 to 1 within one segment. The cubic weights add up to 1 and give the
    // segment's ends exactly at t = 0 and t = 1.
    Vector3 Point(size_t seg, double t) const {
        Vector3 a = nodes[seg], b = nodes[seg + 1];
        float f = static_cast<float>(t);
        if (type == PathType::Linear) return a + (b - a) * f;
        Vector3 c1 = controls[seg * 2], c2 = controls[seg * 2 + 1];
        float u = 1.f - f;
        return a * (u * u * u) + c1 * (3.f * u * u * f) + c2 * (3.f * u * f * f) + b * (f * f * f);
    }
    bool Startup() override {
        Vector3 p0 = local ? tr->localPosition() : tr->position();
        // In relative mode waypoints and control points alike are offsets from the start position.
        Vector3 off = relative ? p0 : Vector3{};
        nodes.assign(1, p0);
        controls.clear();
        if (type == PathType::CubicBezier) {
            if (waypoints.size() % 3 != 0)
                Log::Warning("tween path: cubic waypoints come in threes (end, control, control); extra ones ignored");
            // Takes complete triples: 7 waypoints make two segments and the seventh is left out.
            for (size_t i = 0; i + 2 < waypoints.size(); i += 3) {
                nodes.push_back(waypoints[i] + off);
                controls.push_back(waypoints[i + 1] + off);
                controls.push_back(waypoints[i + 2] + off);
            }
            // At least one sample, because the count is used as a divisor below.
            samples = std::max(resolution, 1);
        } else {
            for (const Vector3& w : waypoints) nodes.push_back(w + off);
            // One chord measures a straight segment exactly, so finer sampling would add nothing.
            samples = 1;
        }
        // Holds one more entry than there are samples in total, starting with 0. Evaluate depends
        // on that when it turns an index back into a segment.
        lengths.assign(1, 0.0);
        for (size_t s = 0; s + 1 < nodes.size(); ++s) {
            Vector3 prev = nodes[s];
            for (int k = 1; k <= samples; ++k) {
                Vector3 p = Point(s, static_cast<double>(k) / samples);
                lengths.push_back(lengths.back() + Vector3::Distance(prev, p));
                prev = p;
            }
        }
        return true;
    }
    void Evaluate(double lt) override {
        Vector3 p = nodes.back();
        double total = lengths.back();
        double e = Eased(lt);
        // Overshooting past 1 stays at the last node, and a path without length goes there too.
        if (nodes.size() > 1 && e < 1.0 && total > 0) {
            double d = std::max(0.0, e) * total;
            // Finds the first sample beyond the distance d. With segments of length 3 and 1 the
            // table is 0, 3, 4; at e = 0.875, d is 3.5, the index 2 and frac 0.5, so the point
            // lies halfway along segment 1. The clamp covers d equal to the total.
            size_t i = static_cast<size_t>(std::upper_bound(lengths.begin(), lengths.end(), d) - lengths.begin());
            i = std::clamp<size_t>(i, 1, lengths.size() - 1);
            double span = lengths[i] - lengths[i - 1];
            double frac = span > 0 ? (d - lengths[i - 1]) / span : 0;
            size_t sample = i - 1;
            size_t seg = sample / static_cast<size_t>(samples);
            // Goes back from sample to segment time: with 10 samples per segment, sample 13 and
            // frac 0.5 give segment 1 at t = 0.35.
            double t = (static_cast<double>(sample % static_cast<size_t>(samples)) + frac) / samples;
            p = Point(seg, t);
        } else if (nodes.size() == 1) {
            p = nodes[0];
        }
        if (local)
            tr->SetLocalPosition(p);
        else
            tr->SetPosition(p);
    }
};

// [SECTION] sequences

class SequenceCore : public TweenCore {
public:
    // One entry on the timeline, either a nested tween or a callback; a null tween marks a
    // callback.
    struct Element {
        double at = 0;
        double span = 0;
        TweenCore* tween = nullptr;  // owned through `children`
        std::function<void()> callback;
        // Keeps a callback to one call per forward pass; cleared when the sequence rewinds or
        // begins another forward loop.
        bool fired = false;
    };
    std::vector<Element> elements;
    std::vector<std::unique_ptr<TweenCore>> children;
    // Start of the last appended tween, which is where Join places its own.
    double lastAppendAt = 0;

    // The parts carry their own ease, so the default curve here would bend their timing a second
    // time.
    SequenceCore() { ease = Ease::Linear; }
    bool isSequence() const override { return true; }

    bool Startup() override {
        // Run stops at the first element not yet reached and therefore needs them ordered by time.
        // The stable sort keeps elements at the same time in the order they were added.
        std::stable_sort(elements.begin(), elements.end(),
                         [](const Element& a, const Element& b) { return a.at < b.at; });
        return true;
    }
    // A sequence's ease bends its clock: the eased progress becomes a place on the timeline that
    // the parts are then moved to.
    double Timeline(double lt) const { return duration > 0 ? duration * Eased(lt) : 0; }
    void Evaluate(double lt) override { Run(duration, Timeline(lt)); }
    void ResetFired() {
        for (auto& e : elements) e.fired = false;
    }
    void RewindValues() override {
        // Running from the end back to 0 restores the start values of the parts that have started.
        if (started) Run(duration, 0);
        ResetFired();
    }
    void KillChildren() override {
        // Parts die without their onKill; the sequence's own is the one that reports.
        for (auto& c : children) KillCore(c.get(), false, false);
    }

    void Advance(int pl, double plt, int nl, double nlt) override {
        const std::uint32_t s0 = serial;
        auto interrupted = [&] { return killed || serial != s0; };
        double cur = Timeline(plt);
        const bool yoyo = loopType == LoopType::Yoyo;
        // Finish each loop passed over (at most a few: a long stall skips the rest).
        for (int l = pl; l < nl; ++l) {
            // Loops 0 to 10 in one step run loops 0, 1, 2 and then 9, so the last loop still
            // leaves its values behind.
            if (l - pl >= 3) {
                l = nl - 1;
            }
            bool reversed = yoyo && (l & 1);
            Run(cur, reversed ? 0 : duration);
            if (interrupted()) return;
            bool nextReversed = yoyo && ((l + 1) & 1);
            // Restart puts the parts back silently and lets callbacks fire again. Yoyo keeps the
            // values where they are and turns round; its callbacks are re-armed just before a
            // forward loop, as backward ones do not fire them.
            if (!yoyo) {
                Run(duration, 0);
                ResetFired();
                cur = 0;
            } else {
                cur = nextReversed ? duration : 0;
                if (!nextReversed) ResetFired();
            }
            if (interrupted()) return;
        }
        // What is left after the finished loops, or the whole move when no loop boundary was
        // crossed.
        Run(cur, Timeline(nlt));
    }

    // Moves the timeline from `from` to `to`. Forwards: elements in time
    // order, callbacks fired once as they are reached. Backwards: tweens that
    // have started, in reverse, without callbacks.
    void Run(double from, double to) {
        const std::uint32_t s0 = serial;
        if (to >= from) {
            for (size_t i = 0; i < elements.size(); ++i) {
                Element& e = elements[i];
                if (to < e.at - kEps) break;  // sorted: nothing later is reached either
                if (!e.tween) {
                    if (e.fired) continue;
                    // Marked before the call, so a callback that leads back into this sequence
                    // does not fire itself again.
                    e.fired = true;
                    if (e.callback) {
                        e.callback();
                        if (killed || serial != s0) return;
                    }
                    continue;
                }
                TweenCore* c = e.tween;
                if (c->killed) continue;
                double local = std::min(to - e.at, e.span);
                // A finished part is left alone, which spares its setter and onUpdate further
                // calls while the rest of the sequence plays.
                if (c->complete && local >= e.span - kEps) continue;
                c->GotoPosition(std::max(local, 0.0), true);
                // A part's callback may have killed or restarted the whole sequence.
                if (killed || serial != s0) return;
            }
        } else {
            // Last to first, so that start values are undone in the right order. If one part moved
            // x from 0 to 5 and the next from 5 to 9, going back writes 5 and then 0; the other
            // order would end on 5.
            for (size_t i = elements.size(); i-- > 0;) {
                Element& e = elements[i];
                TweenCore* c = e.tween;
                // A part that has not started has no start values to go back to.
                if (!c || c->killed || !c->started) continue;
                double local = std::clamp(to - e.at, 0.0, e.span);
                if (c->pos <= local) continue;
                c->GotoPosition(local, false);
            }
        }
    }
};

// Gives the manager ownership of a new core and returns its handle. The first tween made also
// hooks the manager into the engine.
TweenRef Register(TweenCore* c) {
    Manager& m = M();
    Tween::Install();
    std::uint32_t slot;
    if (!m.freeSlots.empty()) {
        slot = m.freeSlots.back();
        m.freeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(m.slots.size());
        m.slots.push_back(Slot{});
    }
    m.slots[slot].core = c;
    c->ref = TweenRef{slot, m.slots[slot].gen};
    // The update skips this frame, so a new tween does not advance by a frame time that had passed
    // before it was made.
    c->skipFrame = Time::frameCount;
    m.pending.push_back(c);
    return c->ref;
}

// One frame: take in the pending tweens, advance those that are running, then free the dead ones.
// Freeing waits for the end because callbacks may kill any tween, including the one being
// advanced.
void Update() {
    Manager& m = M();
    m.updating = true;
    for (TweenCore* c : m.pending) m.active.push_back(c);
    m.pending.clear();
    const long long frame = Time::frameCount;
    const size_t n = m.active.size();
    for (size_t i = 0; i < n; ++i) {
        TweenCore* c = m.active[i];
        // Parts of a sequence are moved by their owner and must not also advance here. Finished
        // tweens kept alive by autoKill off wait here until restarted.
        if (c->killed || c->owner || !c->playing || c->complete || c->skipFrame == frame) continue;
        if (c->TargetGone()) {
            KillCore(c, false, false);
            continue;
        }
        double dt = c->realtime ? Time::unscaledDeltaTime : Time::deltaTime;
        c->GotoPosition(c->pos + dt, true);
        // A callback may have killed or restarted it, so both flags are read again after the move.
        if (!c->killed && c->complete && c->autoKill) KillCore(c, false, true);
    }
    std::erase_if(m.active, [](TweenCore* c) {
        if (c->owner) return true;  // moved into a sequence
        if (c->killed) {
            delete c;
            return true;
        }
        return false;
    });
    m.updating = false;
}

Manager::~Manager() {
    for (auto* list : {&active, &pending})
        for (TweenCore* c : *list)
            if (!c->owner) delete c;
}

void ResetAll() {
    Manager& m = M();
    for (auto* list : {&m.active, &m.pending})
        for (TweenCore* c : *list)
            if (!c->owner) KillCore(c, false, false);
    // A reset can come from a tween's callback; freeing now would destroy the core whose code is
    // still running.
    if (m.updating) return;  // the running update sweeps them
    for (auto* list : {&m.active, &m.pending}) {
        for (TweenCore* c : *list)
            if (!c->owner) delete c;
        list->clear();
    }
}

template <typename F>
int ForTarget(const void* key, F fn) {
    // A null key is what untargeted tweens carry, so it must not match them all.
    if (!key) return 0;
    Manager& m = M();
    int n = 0;
    for (auto* list : {&m.active, &m.pending}) {
        // Only the tweens there now: fn may make new ones (a completion
        // callback), which land in the pending list and are left alone.
        const size_t count = list->size();
        for (size_t i = 0; i < count; ++i) {
            // Fetched by index, since fn may grow the pending list and move its storage.
            TweenCore* c = (*list)[i];
            if (c->killed || c->owner || c->key != key) continue;
            fn(c);
            ++n;
        }
    }
    return n;
}

// The cast to void yields the address of the complete object, so the same object gives the same
// key through whichever base it is reached. A transform uses its game object's key, so either one
// finds the same tweens.
const void* KeyOf(const Object* o) { return o ? dynamic_cast<const void*>(o) : nullptr; }
const void* KeyOf(const Transform* t) { return t ? KeyOf(static_cast<const Object*>(t->gameObject())) : nullptr; }

void Aim(TweenCore* c, Transform* t) {
    // Without a transform the tween stays untargeted.
    if (!t) return;
    c->hasTarget = true;
    c->target = Weak<Object>(t->gameObject());
    c->key = KeyOf(t);
}

template <typename C>
C* NewCore(float duration) {
    auto* c = new C();
    // Negative durations become 0, and the tween then jumps to its end when it starts.
    c->duration = std::max(0.f, duration);
    return c;
}

template <typename T>
Tween MakeValue(Transform* t, std::function<T()> g, std::function<void(T)> s, T end, float duration);

}  // namespace detail

using detail::Resolve;
using detail::TweenCore;

// [SECTION] handle

bool TweenBase::IsActive() const { return Resolve(ref_) != nullptr; }
bool TweenBase::IsPlaying() const {
    TweenCore* c = Resolve(ref_);
    return c && c->playing && !c->complete;
}
bool TweenBase::IsComplete() const {
    TweenCore* c = Resolve(ref_);
    return c && c->complete;
}
float TweenBase::Duration(bool includeLoops) const {
    TweenCore* c = Resolve(ref_);
    if (!c) return 0;
    if (!includeLoops) return c->duration;
    if (c->loops < 0) return std::numeric_limits<float>::infinity();
    return c->duration * static_cast<float>(c->loops);
}
// Time without the delay, so 0 while waiting. Within a loop it counts upwards even on a backward
// Yoyo loop: duration 2 at 3.5 seconds gives 1.5.
float TweenBase::Elapsed(bool includeLoops) const {
    TweenCore* c = Resolve(ref_);
    if (!c) return 0;
    double t = std::max(0.0, c->pos - c->delay);
    if (includeLoops || c->duration <= 0) return static_cast<float>(t);
    int loop;
    double lt;
    c->LoopAt(t, loop, lt);
    return static_cast<float>(t - static_cast<double>(loop) * c->duration);
}
int TweenBase::CompletedLoops() const {
    TweenCore* c = Resolve(ref_);
    return c ? c->completedLoops : 0;
}

namespace {
// Guards calls that would change the position or length of a nested tween behind its sequence's
// back.
bool Nested(TweenCore* c, const char* what) {
    if (!c->owner) return false;
    Log::Warning(std::string("tween: ") + what + " on a tween inside a sequence is ignored; use the sequence");
    return true;
}
}  // namespace

void TweenBase::Play() {
    if (TweenCore* c = Resolve(ref_); c && !Nested(c, "Play")) c->playing = true;
}
void TweenBase::Pause() {
    if (TweenCore* c = Resolve(ref_); c && !Nested(c, "Pause")) c->playing = false;
}
void TweenBase::Restart(bool includeDelay) {
    TweenCore* c = Resolve(ref_);
    if (!c || Nested(c, "Restart")) return;
    // Values go back first, while the state of the old run is still there. The started flag stays,
    // so the next run reuses the first start values and does not call onStart again.
    c->RewindValues();
    // Tells a GotoPosition further up the call stack to stop, in case this was called from one of
    // its callbacks.
    ++c->serial;
    c->pos = includeDelay ? 0 : c->delay;
    c->complete = false;
    c->completedLoops = 0;
    c->playing = true;
    c->skipFrame = Time::frameCount;
}
void TweenBase::Rewind() {
    TweenCore* c = Resolve(ref_);
    if (!c || Nested(c, "Rewind")) return;
    c->RewindValues();
    ++c->serial;
    c->pos = 0;
    c->complete = false;
    c->completedLoops = 0;
    c->playing = false;
}
void TweenBase::Complete() {
    TweenCore* c = Resolve(ref_);
    if (!c || Nested(c, "Complete") || c->loops < 0) return;
    c->GotoPosition(c->Total(), true);
    // Done here as well as in the update, which skips complete tweens and would leave this one
    // alive.
    if (!c->killed && c->complete && c->autoKill) detail::KillCore(c, false, true);
}
void TweenBase::Kill(bool complete) {
    TweenCore* c = Resolve(ref_);
    if (!c || Nested(c, "Kill")) return;
    detail::KillCore(c, complete, true);
}

void TweenBase::DoSetEase(Ease e, float overshoot, float period) {
    if (TweenCore* c = Resolve(ref_)) {
        c->ease = e;
        c->overshoot = overshoot;
        c->period = period;
    }
}
void TweenBase::DoSetDelay(float s) {
    // Refused inside a sequence, where the part's length was measured when it was added. The same
    // goes for loops.
    if (TweenCore* c = Resolve(ref_); c && !Nested(c, "SetDelay")) c->delay = std::max(0.f, s);
}
void TweenBase::DoSetLoops(int loops, LoopType type) {
    if (TweenCore* c = Resolve(ref_); c && !Nested(c, "SetLoops")) {
        // 0 counts as one loop, and negative numbers mean endless.
        c->loops = loops < 0 ? -1 : std::max(loops, 1);
        c->loopType = type;
    }
}
void TweenBase::DoSetAutoKill(bool on) {
    if (TweenCore* c = Resolve(ref_)) c->autoKill = on;
}
void TweenBase::DoSetUpdate(bool realtime) {
    if (TweenCore* c = Resolve(ref_)) c->realtime = realtime;
}
void TweenBase::DoSetRelative(bool on) {
    // Read when the tween starts; changing it later has no effect on that tween.
    if (TweenCore* c = Resolve(ref_)) c->relative = on;
}
void TweenBase::DoSetTarget(const Object* o) {
    if (TweenCore* c = Resolve(ref_)) {
        c->hasTarget = o != nullptr;
        // The weak pointer is used here just to see whether the object still exists, so dropping
        // const does not lead to a write.
        c->target = Weak<Object>(const_cast<Object*>(o));
        c->key = detail::KeyOf(o);
    }
}
void TweenBase::DoSetTarget(const Transform* t) {
    if (TweenCore* c = Resolve(ref_)) {
        if (!t) {
            c->hasTarget = false;
            c->target = Weak<Object>();
            c->key = nullptr;
            return;
        }
        detail::Aim(c, const_cast<Transform*>(t));
    }
}
void TweenBase::DoSetTargetKey(const void* key) {
    // Sets the lookup key alone: the tween can be found by it but does not end when the thing
    // behind the key goes away.
    if (TweenCore* c = Resolve(ref_)) c->key = key;
}
void TweenBase::DoOnStart(std::function<void()> f) {
    if (TweenCore* c = Resolve(ref_)) c->onStart = std::move(f);
}
void TweenBase::DoOnUpdate(std::function<void()> f) {
    if (TweenCore* c = Resolve(ref_)) c->onUpdate = std::move(f);
}
void TweenBase::DoOnStepComplete(std::function<void()> f) {
    if (TweenCore* c = Resolve(ref_)) c->onStep = std::move(f);
}
void TweenBase::DoOnComplete(std::function<void()> f) {
    if (TweenCore* c = Resolve(ref_)) c->onComplete = std::move(f);
}
void TweenBase::DoOnKill(std::function<void()> f) {
    if (TweenCore* c = Resolve(ref_)) c->onKill = std::move(f);
}

// [SECTION] starters

namespace detail {
template <typename T>
Tween MakeValue(Transform* t, std::function<T()> g, std::function<void(T)> s, T end, float duration) {
    auto* c = NewCore<ValueCore<T>>(duration);
    c->get = std::move(g);
    c->set = std::move(s);
    c->end = end;
    Aim(c, t);
    return Tween(Register(c));
}
}  // namespace detail

Tween Tween::MakeTo(std::function<float()> g, std::function<void(float)> s, float end, float d) {
    // No target is set, so the tween does not notice when something its functions use is
    // destroyed. Setting a target object on it adds that check.
    return detail::MakeValue<float>(nullptr, std::move(g), std::move(s), end, d);
}
Tween Tween::MakeTo(std::function<int()> g, std::function<void(int)> s, int end, float d) {
    return detail::MakeValue<int>(nullptr, std::move(g), std::move(s), end, d);
}
Tween Tween::MakeTo(std::function<Vector2()> g, std::function<void(Vector2)> s, Vector2 end, float d) {
    return detail::MakeValue<Vector2>(nullptr, std::move(g), std::move(s), end, d);
}
Tween Tween::MakeTo(std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 end, float d) {
    return detail::MakeValue<Vector3>(nullptr, std::move(g), std::move(s), end, d);
}
Tween Tween::MakeTo(std::function<Quaternion()> g, std::function<void(Quaternion)> s, Quaternion end, float d) {
    return detail::MakeValue<Quaternion>(nullptr, std::move(g), std::move(s), end, d);
}
Tween Tween::MakeTo(std::function<Color()> g, std::function<void(Color)> s, Color end, float d) {
    return detail::MakeValue<Color>(nullptr, std::move(g), std::move(s), end, d);
}

// An empty stretch followed by a callback: with delay 2 the sequence lasts 2 seconds and the
// callback sits at its end. Killing the returned tween earlier cancels the call.
Tween Tween::DelayedCall(float delay, std::function<void()> fn) {
    Sequence s = NewSequence();
    s.AppendInterval(delay).AppendCallback(std::move(fn));
    return s;
}

namespace {
using detail::MakeValue;

// One axis of a vector property of a transform.
template <Vector3 (Transform::*Get)() const, void (Transform::*Set)(Vector3)>
Tween Axis(Transform* t, int axis, float to, float duration) {
    // A null transform gives an empty handle, on which the handle's methods do nothing.
    if (!t) return Tween();
    return MakeValue<float>(
        t,
        [t, axis] {
            Vector3 v = (t->*Get)();
            return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
        },
        [t, axis](float f) {
            // Reads the vector afresh and replaces one component, so tweens on different axes of
            // the same property can run together.
            Vector3 v = (t->*Get)();
            (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = f;
            (t->*Set)(v);
        },
        to, duration);
}
// Writes the full vector every time, so an axis tween running on the same property competes with
// it and the later write wins.
template <Vector3 (Transform::*Get)() const, void (Transform::*Set)(Vector3)>
Tween Whole(Transform* t, Vector3 to, float duration) {
    if (!t) return Tween();
    return MakeValue<Vector3>(
        t, [t] { return (t->*Get)(); }, [t](Vector3 v) { (t->*Set)(v); }, to, duration);
}

Tween Euler(Transform* t, Vector3 euler, int axes, bool local, float duration) {
    if (!t) return Tween();
    auto* c = detail::NewCore<detail::EulerCore>(duration);
    c->tr = t;
    c->local = local;
    c->end = euler;
    c->axes = axes;
    detail::Aim(c, t);
    return Tween(detail::Register(c));
}
Tween PathOf(Transform* t, std::vector<Vector3> wps, float duration, PathType type, int resolution, bool local) {
    if (!t) return Tween();
    auto* c = detail::NewCore<detail::PathCore>(duration);
    c->tr = t;
    c->local = local;
    c->type = type;
    c->resolution = resolution;
    c->waypoints = std::move(wps);
    detail::Aim(c, t);
    return Tween(detail::Register(c));
}
}  // namespace

Tween Tween::Move(Transform* t, Vector3 to, float d) { return Whole<&Transform::position, &Transform::SetPosition>(t, to, d); }
Tween Tween::MoveX(Transform* t, float to, float d) { return Axis<&Transform::position, &Transform::SetPosition>(t, 0, to, d); }
Tween Tween::MoveY(Transform* t, float to, float d) { return Axis<&Transform::position, &Transform::SetPosition>(t, 1, to, d); }
Tween Tween::MoveZ(Transform* t, float to, float d) { return Axis<&Transform::position, &Transform::SetPosition>(t, 2, to, d); }
Tween Tween::LocalMove(Transform* t, Vector3 to, float d) {
    return Whole<&Transform::localPosition, &Transform::SetLocalPosition>(t, to, d);
}
Tween Tween::LocalMoveX(Transform* t, float to, float d) {
    return Axis<&Transform::localPosition, &Transform::SetLocalPosition>(t, 0, to, d);
}
Tween Tween::LocalMoveY(Transform* t, float to, float d) {
    return Axis<&Transform::localPosition, &Transform::SetLocalPosition>(t, 1, to, d);
}
Tween Tween::LocalMoveZ(Transform* t, float to, float d) {
    return Axis<&Transform::localPosition, &Transform::SetLocalPosition>(t, 2, to, d);
}
Tween Tween::Rotate(Transform* t, Vector3 e, float d) { return Euler(t, e, 7, false, d); }
Tween Tween::LocalRotate(Transform* t, Vector3 e, float d) { return Euler(t, e, 7, true, d); }
// Axes 2 is bit 1, the y axis; the zeros for x and z are not used.
Tween Tween::RotateY(Transform* t, float yaw, float d) { return Euler(t, {0, yaw, 0}, 2, false, d); }
Tween Tween::LocalRotateY(Transform* t, float yaw, float d) { return Euler(t, {0, yaw, 0}, 2, true, d); }
// Interpolates between rotations directly, not axis by axis as Rotate does.
Tween Tween::RotateQuaternion(Transform* t, Quaternion to, float d) {
    if (!t) return Tween();
    return MakeValue<Quaternion>(
        t, [t] { return t->rotation(); }, [t](Quaternion q) { t->SetRotation(q); }, to, d);
}
Tween Tween::LocalRotateQuaternion(Transform* t, Quaternion to, float d) {
    if (!t) return Tween();
    return MakeValue<Quaternion>(
        t, [t] { return t->localRotation(); }, [t](Quaternion q) { t->SetLocalRotation(q); }, to, d);
}
Tween Tween::LookAt(Transform* t, Vector3 worldTarget, float d, Vector3 up) {
    if (!t) return Tween();
    auto* c = detail::NewCore<detail::LookAtCore>(d);
    c->tr = t;
    c->point = worldTarget;
    c->up = up;
    detail::Aim(c, t);
    return Tween(detail::Register(c));
}
Tween Tween::Scale(Transform* t, Vector3 to, float d) {
    return Whole<&Transform::localScale, &Transform::SetLocalScale>(t, to, d);
}
Tween Tween::Scale(Transform* t, float to, float d) { return Scale(t, Vector3{to, to, to}, d); }
Tween Tween::ScaleX(Transform* t, float to, float d) {
    return Axis<&Transform::localScale, &Transform::SetLocalScale>(t, 0, to, d);
}
Tween Tween::ScaleY(Transform* t, float to, float d) {
    return Axis<&Transform::localScale, &Transform::SetLocalScale>(t, 1, to, d);
}
Tween Tween::ScaleZ(Transform* t, float to, float d) {
    return Axis<&Transform::localScale, &Transform::SetLocalScale>(t, 2, to, d);
}
Tween Tween::Path(Transform* t, std::vector<Vector3> w, float d, PathType type, int res) {
    return PathOf(t, std::move(w), d, type, res, false);
}
Tween Tween::LocalPath(Transform* t, std::vector<Vector3> w, float d, PathType type, int res) {
    return PathOf(t, std::move(w), d, type, res, true);
}

// The sequence is registered right away and plays by itself from the next frame, so its parts have
// to be added before then or while it is paused.
Sequence Tween::NewSequence() { return Sequence(detail::Register(new detail::SequenceCore())); }

// [SECTION] by target

int Tween::Kill(const void* target, bool complete) {
    return detail::ForTarget(target, [&](TweenCore* c) { detail::KillCore(c, complete, true); });
}
int Tween::Kill(const Object* target, bool complete) { return Kill(detail::KeyOf(target), complete); }
int Tween::Kill(const Transform* target, bool complete) { return Kill(detail::KeyOf(target), complete); }
int Tween::Complete(const void* target) {
    // Goes through the handle so that the auto-kill and endless-loop rules are applied in one
    // place.
    return detail::ForTarget(target, [](TweenCore* c) { Tween(c->ref).Complete(); });
}
int Tween::Pause(const void* target) {
    return detail::ForTarget(target, [](TweenCore* c) { c->playing = false; });
}
int Tween::Play(const void* target) {
    return detail::ForTarget(target, [](TweenCore* c) { c->playing = true; });
}
bool Tween::IsTweening(const void* target) {
    bool any = false;
    detail::ForTarget(target, [&](TweenCore* c) { any = any || (c->playing && !c->complete); });
    return any;
}
int Tween::Complete(const Object* t) { return Complete(detail::KeyOf(t)); }
int Tween::Complete(const Transform* t) { return Complete(detail::KeyOf(t)); }
int Tween::Pause(const Object* t) { return Pause(detail::KeyOf(t)); }
int Tween::Pause(const Transform* t) { return Pause(detail::KeyOf(t)); }
int Tween::Play(const Object* t) { return Play(detail::KeyOf(t)); }
int Tween::Play(const Transform* t) { return Play(detail::KeyOf(t)); }
bool Tween::IsTweening(const Object* t) { return IsTweening(detail::KeyOf(t)); }
bool Tween::IsTweening(const Transform* t) { return IsTweening(detail::KeyOf(t)); }
int Tween::KillAll(bool complete) {
    detail::Manager& m = detail::M();
    int n = 0;
    for (auto* list : {&m.active, &m.pending}) {
        // Tweens made by the callbacks of those being killed are not counted in and survive.
        const size_t count = list->size();
        for (size_t i = 0; i < count; ++i) {
            TweenCore* c = (*list)[i];
            if (c->killed || c->owner) continue;
            detail::KillCore(c, complete, true);
            ++n;
        }
    }
    return n;
}
// Counts paused tweens and finished ones kept alive; a sequence counts once, without its parts.
int Tween::ActiveCount() {
    detail::Manager& m = detail::M();
    int n = 0;
    for (auto* list : {&m.active, &m.pending})
        for (TweenCore* c : *list) n += (!c->killed && !c->owner) ? 1 : 0;
    return n;
}

void Tween::Install() {
    detail::Manager& m = detail::M();
    // Subscribing twice would advance the tweens twice per frame.
    if (m.installed) return;
    m.installed = true;
    Engine::Get().onAfterRoutines.Subscribe([] { detail::Update(); });
    Engine::Get().onReset.Subscribe([] { detail::ResetAll(); });
}

// [SECTION] sequence building

namespace {
detail::SequenceCore* OpenSequence(detail::TweenRef r) {
    TweenCore* c = Resolve(r);
    if (!c) return nullptr;
    // The elements are sorted at the start, and Run walks them by index while callbacks run, so
    // adding one later would break both.
    if (c->started) {
        Log::Warning("tween: a sequence cannot change once it has started");
        return nullptr;
    }
    return static_cast<detail::SequenceCore*>(c);
}

// Moves a tween from the manager into a sequence at the given time. On any refusal it warns and
// leaves both as they were.
bool Adopt(detail::SequenceCore* s, detail::TweenRef childRef, double at) {
    TweenCore* c = Resolve(childRef);
    if (!c) {
        Log::Warning("tween: cannot add a killed tween to a sequence");
        return false;
    }
    if (c->owner || c->started || c == s) {
        Log::Warning("tween: cannot add a tween that has started or already belongs to a sequence");
        return false;
    }
    // Walks up the owners, since a sequence placed inside its own part would own itself and
    // recurse without end.
    for (TweenCore* o = s->owner; o; o = o->owner)
        if (o == c) {
            Log::Warning("tween: cannot add a sequence to one of its own parts");
            return false;
        }
    if (c->loops < 0) {
        Log::Warning("tween: endless loops inside a sequence play once");
        // An endless part would have no length to place on the timeline.
        c->loops = 1;
    }
    c->owner = s;
    // Remove it from the top-level lists now; the sweep would drop it later
    // anyway, but a pending entry must not reach the update.
    auto& pend = detail::M().pending;
    // An entry in the active list can stay for now: the update skips cores that have an owner and
    // the sweep drops the entry without freeing it.
    if (auto it = std::find(pend.begin(), pend.end(), c); it != pend.end()) pend.erase(it);
    s->children.emplace_back(c);
    detail::SequenceCore::Element e;
    e.at = at;
    // Fixed from here on, delay and loops included.
    e.span = c->Span();
    e.tween = c;
    s->elements.push_back(std::move(e));
    // Grows but never shrinks: in a 2 second sequence, a 3 second part at 1 makes it 4, while a 1
    // second part at 0.5 leaves it at 2.
    s->duration = static_cast<float>(std::max<double>(s->duration, at + e.span));
    return true;
}
}  // namespace

Sequence& Sequence::Append(const TweenBase& t) {
    if (auto* s = OpenSequence(ref_)) {
        // Read first, because Adopt moves the end of the sequence.
        double at = s->duration;
        if (Adopt(s, t.ref_, at)) s->lastAppendAt = at;
    }
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    // Adds no element, just room: the next append starts later, while Join still uses the last
    // appended tween's start.
    if (auto* s = OpenSequence(ref_)) s->duration += std::max(0.f, seconds);
    return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    if (auto* s = OpenSequence(ref_)) {
        detail::SequenceCore::Element e;
        // Placed at the current end without making the sequence longer, so a tween appended next
        // starts at the same moment, after the callback.
        e.at = s->duration;
        e.callback = std::move(fn);
        s->elements.push_back(std::move(e));
    }
    return *this;
}
Sequence& Sequence::Join(const TweenBase& t) {
    // Starts together with the last appended tween, or at 0 when there has been none.
    if (auto* s = OpenSequence(ref_)) Adopt(s, t.ref_, s->lastAppendAt);
    return *this;
}
Sequence& Sequence::Insert(float at, const TweenBase& t) {
    if (auto* s = OpenSequence(ref_)) Adopt(s, t.ref_, std::max(0.f, at));
    return *this;
}
Sequence& Sequence::InsertCallback(float at, std::function<void()> fn) {
    if (auto* s = OpenSequence(ref_)) {
        detail::SequenceCore::Element e;
        e.at = std::max(0.f, at);
        e.callback = std::move(fn);
        s->elements.push_back(std::move(e));
        // Extends the sequence if needed, as a callback past the end would not be reached.
        s->duration = std::max(s->duration, static_cast<float>(e.at));
    }
    return *this;
}

}  // namespace platform
