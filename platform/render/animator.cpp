/*
 * Runs state machines that share read-only AnimatorController definitions, while each Animator
 * keeps its own parameter values and layer states in vectors indexed like the controller's lists.
 * Rebind builds those vectors, so it has to run before parameters or layers can be used;
 * SetController and the copy constructor call it. Advance moves the layers' clocks, finishes
 * blends or starts transitions, then calls the drivers and onPose, and last hands out the
 * animation events it collected. Drivers enter and leave the animator's list as they are enabled,
 * disabled or destroyed.
 */
#include "platform/render/animator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/render/render_system.h"

namespace platform {

namespace {
// AnimatorStateInfo::name returns a reference, so its empty result needs an object that outlives
// the call.
const std::string kEmpty;

// Warns once per name and kind of mistake, so a misnamed parameter set every
// frame does not flood the log.
void WarnOnce(const std::string& what) {
    // One set serves the whole program, so two animators that produce the same text log it once
    // between them.
    static std::set<std::string> seen;
    if (seen.insert(what).second) Log::Warning(what);
}

const char* TypeName(AnimatorControllerParameterType t) {
    switch (t) {
        case AnimatorControllerParameterType::Float: return "float";
        case AnimatorControllerParameterType::Int: return "integer";
        case AnimatorControllerParameterType::Bool: return "bool";
        case AnimatorControllerParameterType::Trigger: return "trigger";
    }
    return "?";
}

// Number of times k + e (k = 0, 1, ...) lies in (a, b].
int Crossings(float a, float b, float e, bool loop) {
    // Time that stands still or runs backwards passes nothing, so a negative speed raises no
    // events.
    if (b <= a) return 0;
    // The start is excluded and the end included: an event at 0.5 counts for the step from 0.4 to
    // 0.5 and not again for 0.5 to 0.6.
    if (!loop) return (a < e && e <= b) ? 1 : 0;
    // k + e in (a, b]  <=>  k in (a - e, b - e]
    double lo = std::floor(double(a) - double(e)) + 1.0;  // first k
    // The last k. For a = 0.4, b = 1.6, e = 0.5, lo is floor(-0.1) + 1 = 0 and hi is floor(1.1) =
    // 1, so two crossings count.
    double hi = std::floor(double(b) - double(e));
    // Passes are numbered from 0, so a start time below zero must not match a negative k.
    lo = std::max(lo, 0.0);
    if (hi < lo) return 0;
    // The cap bounds how many events one huge time jump can queue, and keeps the value within int
    // range for the cast.
    return static_cast<int>(std::min(hi - lo + 1.0, 1000.0));
}
}  // namespace

// --- controller definition ---

AnimatorState& AnimatorLayer::AddState(std::string stateName, float length, bool loop) {
    AnimatorState s;
    s.name = std::move(stateName);
    s.length = length;
    s.loop = loop;
    states.push_back(std::move(s));
    // A deque's push_back leaves existing elements in place; with a vector, references returned
    // earlier could dangle.
    return states.back();
}

// State names are stored unchecked and looked up when Advance tests the transition, so a
// transition may be added before the states it names. The order of adding is the order of testing
// within a layer.
AnimatorTransition& AnimatorLayer::AddTransition(std::string from, std::string to) {
    AnimatorTransition t;
    t.from = std::move(from);
    t.to = std::move(to);
    transitions.push_back(std::move(t));
    return transitions.back();
}

static AnimatorControllerParameter MakeParam(std::string n, AnimatorControllerParameterType t) {
    AnimatorControllerParameter p;
    // The hash has to be taken before the next line moves the text out of n.
    p.nameHash = Animator::StringToHash(n);
    p.name = std::move(n);
    p.type = t;
    return p;
}

// The order of the Add calls fixes each parameter's index, which every bound animator's params_
// shares. Returning the controller lets calls be chained.
AnimatorController& AnimatorController::AddFloat(std::string n, float def) {
    auto p = MakeParam(std::move(n), AnimatorControllerParameterType::Float);
    p.defaultFloat = def;
    parameters.push_back(std::move(p));
    return *this;
}
AnimatorController& AnimatorController::AddInt(std::string n, int def) {
    auto p = MakeParam(std::move(n), AnimatorControllerParameterType::Int);
    p.defaultInt = def;
    parameters.push_back(std::move(p));
    return *this;
}
AnimatorController& AnimatorController::AddBool(std::string n, bool def) {
    auto p = MakeParam(std::move(n), AnimatorControllerParameterType::Bool);
    p.defaultBool = def;
    parameters.push_back(std::move(p));
    return *this;
}
// A trigger lives in the bool slot, and defaultBool is left false, so it starts out unset.
AnimatorController& AnimatorController::AddTrigger(std::string n) {
    parameters.push_back(MakeParam(std::move(n), AnimatorControllerParameterType::Trigger));
    return *this;
}
// A layer's position in the list is the layer number that Animator's methods take, so the order of
// calls matters to callers.
AnimatorLayer& AnimatorController::AddLayer(std::string layerName, float weight) {
    AnimatorLayer l;
    l.name = std::move(layerName);
    l.defaultWeight = weight;
    layers.push_back(std::move(l));
    return layers.back();
}
// Linear search by exact name. With duplicate names the first one wins, and the later one cannot
// be reached by name.
int AnimatorController::FindParameter(std::string_view n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
}

// --- state info ---

const std::string& AnimatorStateInfo::name() const { return state ? state->name : kEmpty; }

bool AnimatorStateInfo::IsName(std::string_view n) const {
    if (!state) return false;
    if (n == state->name) return true;
    if (!layerDef) return false;
    // Compares the "Layer.State" form piece by piece without building a string. The length test
    // comes first and keeps the index and both substr calls in range: "Base.Run" needs 4 + 1 + 3 =
    // 8 characters.
    return n.size() == layerDef->name.size() + 1 + state->name.size() && n.substr(0, layerDef->name.size()) == layerDef->name &&
           n[layerDef->name.size()] == '.' && n.substr(layerDef->name.size() + 1) == state->name;
}

float AnimatorStateInfo::clipTime() const {
    if (!state) return 0;
    // Subtracting the floor also wraps negative times forward: with length 4, 2.25 gives 1 second
    // and -0.25 gives 3 seconds.
    if (loop) return (normalizedTime - std::floor(normalizedTime)) * length;
    return std::clamp(normalizedTime, 0.f, 1.f) * length;
}

// --- drivers ---

void AnimatorDriver::OnEnable() {
    // The search runs only while animator is unset; if it finds none, the driver stays
    // unregistered and gets no calls.
    if (!animator) animator = gameObject()->GetComponentInParent<Animator>();
    // Being listed twice would mean two pose calls per advance, so a repeated enable with the same
    // animator adds nothing.
    if (animator && registeredWith_ != animator) {
        animator->drivers_.push_back(this);
        registeredWith_ = animator;
    }
}

// Covers a driver destroyed while still registered; after OnDisable the pointer is null and
// nothing is left to erase.
AnimatorDriver::~AnimatorDriver() {
    if (registeredWith_) std::erase(registeredWith_->drivers_, this);
}

void AnimatorDriver::OnDisable() {
    if (registeredWith_) std::erase(registeredWith_->drivers_, this);
    // Clearing this lets the next OnEnable register again.
    registeredWith_ = nullptr;
}

// --- animator ---

Animator::Animator() { RenderSystem::Install(); }

// Drivers and callbacks are not carried over: the copy's list starts empty, and drivers join it
// through their own OnEnable.
Animator::Animator(const Animator& o)
    : Component(o), speed(o.speed), updateMode(o.updateMode), keepStateOnDisable(o.keepStateOnDisable),
      controller_(o.controller_) {
    Rebind();
}

Animator::~Animator() {
    RenderList<Animator>::Remove(this);
    // Drivers can outlive the animator. Without this, their destructor or OnDisable would erase
    // from a list that no longer exists.
    for (AnimatorDriver* d : drivers_) d->registeredWith_ = nullptr;
}

// 32-bit FNV-1a: xor the byte, then multiply, with unsigned wraparound. Info repeats these steps
// for the full path, so both must change together or fullPathHash stops matching
// StringToHash("Layer.State").
int Animator::StringToHash(std::string_view s) {
    std::uint32_t h = 2166136261u;
    // Unsigned bytes keep characters of 0x80 and above from being sign-extended into the high
    // bits.
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
    controller_ = std::move(c);
    // Old indexes mean nothing in another controller, so the runtime data is rebuilt. Setting the
    // same controller again also resets everything.
    Rebind();
}

// Clears before the null test, so an animator without a controller has zero layers and the layer
// range checks reject every index. Parameters or layers added to the controller after this call
// need another Rebind, since lookups use the controller's indexes on these vectors.
void Animator::Rebind() {
    params_.clear();
    layers_.clear();
    if (!controller_) return;
    for (const auto& p : controller_->parameters) {
        ParamValue v;
        // All three slots are filled whatever the type; the parameter's type later decides which
        // one is read.
        v.f = p.defaultFloat;
        v.i = p.defaultInt;
        v.b = p.defaultBool;
        params_.push_back(v);
    }
    for (size_t l = 0; l < controller_->layers.size(); ++l) {
        const AnimatorLayer& def = controller_->layers[l];
        LayerRuntime rt;
        rt.weight = def.defaultWeight;
        // -1 marks a layer without states, which Advance skips.
        rt.state = def.states.empty() ? -1 : 0;
        if (!def.defaultState.empty()) {
            // StateIndex reads the controller and not layers_, so it works before this layer has
            // been pushed. An unknown default name leaves the first state in place.
            int s = StateIndex(static_cast<int>(l), def.defaultState);
            if (s >= 0) rt.state = s;
            else WarnOnce(Format("Animator: layer \"{0}\" has no default state \"{1}\"", def.name, def.defaultState));
        }
        layers_.push_back(rt);
    }
}

void Animator::OnEnable() {
    RenderList<Animator>::Add(this);
    // Parameter values set while the animator was disabled are lost here unless keepStateOnDisable
    // is set.
    if (!keepStateOnDisable) Rebind();
}

// Layers and parameters are left as they are, so queries still answer while disabled.
void Animator::OnDisable() { RenderList<Animator>::Remove(this); }

// Turns a name into an index valid for both controller_->parameters and params_, or -1 after a
// warning. The setters and getters go through here, so a -1 makes a setter do nothing and a getter
// return zero or false.
int Animator::Param(std::string_view n, AnimatorControllerParameterType t, const char* op) const {
    if (!controller_) {
        WarnOnce(Format("Animator on \"{0}\": {1}(\"{2}\") without a controller", gameObject() ? gameObject()->name : "",
                        op, std::string(n)));
        return -1;
    }
    int i = controller_->FindParameter(n);
    if (i < 0) {
        WarnOnce(Format("Animator \"{0}\": no parameter \"{1}\" ({2})", controller_->name, std::string(n), op));
        return -1;
    }
    // Types must match exactly, with no conversion: SetFloat on an integer parameter is refused,
    // and GetBool on a trigger returns false.
    if (controller_->parameters[static_cast<size_t>(i)].type != t) {
        WarnOnce(Format("Animator \"{0}\": parameter \"{1}\" is not a {2} ({3})", controller_->name, std::string(n),
                        TypeName(t), op));
        return -1;
    }
    return i;
}

void Animator::SetFloat(std::string_view n, float v) {
    int i = Param(n, AnimatorControllerParameterType::Float, "SetFloat");
    if (i >= 0) params_[static_cast<size_t>(i)].f = v;
}
void Animator::SetInteger(std::string_view n, int v) {
    int i = Param(n, AnimatorControllerParameterType::Int, "SetInteger");
    if (i >= 0) params_[static_cast<size_t>(i)].i = v;
}
void Animator::SetBool(std::string_view n, bool v) {
    int i = Param(n, AnimatorControllerParameterType::Bool, "SetBool");
    if (i >= 0) params_[static_cast<size_t>(i)].b = v;
}
void Animator::SetTrigger(std::string_view n) {
    int i = Param(n, AnimatorControllerParameterType::Trigger, "SetTrigger");
    // The flag stays up across frames until StartTransition or ResetTrigger lowers it; setting it
    // twice before then still counts once.
    if (i >= 0) params_[static_cast<size_t>(i)].b = true;
}
void Animator::ResetTrigger(std::string_view n) {
    int i = Param(n, AnimatorControllerParameterType::Trigger, "ResetTrigger");
    if (i >= 0) params_[static_cast<size_t>(i)].b = false;
}
float Animator::GetFloat(std::string_view n) const {
    int i = Param(n, AnimatorControllerParameterType::Float, "GetFloat");
    return i >= 0 ? params_[static_cast<size_t>(i)].f : 0.f;
}
int Animator::GetInteger(std::string_view n) const {
    int i = Param(n, AnimatorControllerParameterType::Int, "GetInteger");
    return i >= 0 ? params_[static_cast<size_t>(i)].i : 0;
}
bool Animator::GetBool(std::string_view n) const {
    int i = Param(n, AnimatorControllerParameterType::Bool, "GetBool");
    return i >= 0 && params_[static_cast<size_t>(i)].b;
}
bool Animator::GetTrigger(std::string_view n) const {
    int i = Param(n, AnimatorControllerParameterType::Trigger, "GetTrigger");
    return i >= 0 && params_[static_cast<size_t>(i)].b;
}
// Looks at the name alone, whatever the type, and logs nothing, so it suits probing for optional
// parameters.
bool Animator::HasParameter(std::string_view n) const { return controller_ && controller_->FindParameter(n) >= 0; }

std::string Animator::GetLayerName(int layer) const {
    if (!controller_ || layer < 0 || layer >= static_cast<int>(controller_->layers.size())) return {};
    return controller_->layers[static_cast<size_t>(layer)].name;
}
int Animator::GetLayerIndex(std::string_view n) const {
    if (!controller_) return -1;
    for (size_t i = 0; i < controller_->layers.size(); ++i)
        if (controller_->layers[i].name == n) return static_cast<int>(i);
    return -1;
}
float Animator::GetLayerWeight(int layer) const {
    return (layer >= 0 && layer < layerCount()) ? layers_[static_cast<size_t>(layer)].weight : 0.f;
}
void Animator::SetLayerWeight(int layer, float w) {
    // The weight is only stored here; Advance does not read it, so code that applies poses has to
    // fetch it with GetLayerWeight.
    if (layer >= 0 && layer < layerCount()) layers_[static_cast<size_t>(layer)].weight = std::clamp(w, 0.f, 1.f);
}

// Returns -1 for a missing controller, layer or state alike, so callers need only one test.
int Animator::StateIndex(int layer, std::string_view n) const {
    if (!controller_ || layer < 0 || layer >= static_cast<int>(controller_->layers.size())) return -1;
    const auto& states = controller_->layers[static_cast<size_t>(layer)].states;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}
bool Animator::HasState(int layer, std::string_view n) const { return StateIndex(layer, n) >= 0; }

AnimatorStateInfo Animator::Info(int layer, int stateIdx, float nt) const {
    AnimatorStateInfo info;
    // A default info has a null state, which is how callers see that it is invalid. The layer
    // number is not checked here; the public callers do that first.
    if (!controller_ || stateIdx < 0) return info;
    const AnimatorLayer& def = controller_->layers[static_cast<size_t>(layer)];
    const AnimatorState& s = def.states[static_cast<size_t>(stateIdx)];
    // These pointers lead into the controller, so an info must not be used after the controller is
    // gone.
    info.state = &s;
    info.layerDef = &def;
    info.layer = layer;
    info.shortNameHash = StringToHash(s.name);
    // FNV over "Layer.State" without building the text (no allocation per query).
    std::uint32_t h = 2166136261u;
    auto mix = [&h](std::string_view t) {
        for (unsigned char c : t) {
            h ^= c;
            h *= 16777619u;
        }
    };
    mix(def.name);
    mix(".");
    mix(s.name);
    info.fullPathHash = static_cast<int>(h);
    info.normalizedTime = nt;
    info.length = s.length;
    info.loop = s.loop;
    // Includes the speed parameter but not the animator's own speed.
    info.speed = StateSpeed(s);
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    const LayerRuntime& rt = layers_[static_cast<size_t>(layer)];
    // During a blend this is still the state being left; the one being entered comes from
    // GetNextAnimatorStateInfo.
    return Info(layer, rt.state, rt.time);
}
AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    const LayerRuntime& rt = layers_[static_cast<size_t>(layer)];
    return rt.next >= 0 ? Info(layer, rt.next, rt.nextTime) : AnimatorStateInfo{};
}
AnimatorTransitionInfo Animator::GetAnimatorTransitionInfo(int layer) const {
    AnimatorTransitionInfo t;
    if (layer < 0 || layer >= layerCount()) return t;
    const LayerRuntime& rt = layers_[static_cast<size_t>(layer)];
    // A next of -1 means no blend is running; Play, StartTransition and Advance rely on the same
    // mark.
    if (rt.next < 0) return t;
    t.active = true;
    t.duration = rt.blendDuration;
    t.normalizedTime = rt.blendDuration > 0 ? std::clamp(rt.blendElapsed / rt.blendDuration, 0.f, 1.f) : 1.f;
    return t;
}
bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < layerCount() && layers_[static_cast<size_t>(layer)].next >= 0;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (!controller_) {
        WarnOnce(Format("Animator: Play(\"{0}\") without a controller", std::string(stateName)));
        return;
    }
    int l = layer, s = -1;
    if (l < 0) {
        // The search stops at the first layer that has the state, because s is then no longer
        // negative.
        for (int i = 0; i < layerCount() && s < 0; ++i)
            if ((s = StateIndex(i, stateName)) >= 0) l = i;
    } else {
        s = StateIndex(l, stateName);
    }
    if (s < 0 || l < 0 || l >= layerCount()) {
        WarnOnce(Format("Animator \"{0}\": no state \"{1}\" to play on layer {2}", controller_->name,
                        std::string(stateName), layer));
        return;
    }
    LayerRuntime& rt = layers_[static_cast<size_t>(l)];
    // Negative infinity is the default argument and means that no start time was given.
    const bool keepTime = std::isinf(normalizedTime) && normalizedTime < 0;
    // Playing the current state again without a time leaves its clock alone, so a call on every
    // frame does not restart it. Another state starts from 0, and an explicit time is used in both
    // cases.
    if (!(keepTime && rt.state == s)) rt.time = keepTime ? 0.f : normalizedTime;
    rt.state = s;
    // Dropping the blend here keeps Advance from switching to the old target later.
    rt.next = -1;
    rt.blendElapsed = rt.blendDuration = 0;
}

void Animator::CrossFade(std::string_view stateName, float seconds, int layer, float normalizedTime) {
    // Without a blend time there is nothing to mix, so this becomes a jump. Past this point
    // blendDuration is positive.
    if (seconds <= 0) {
        Play(stateName, layer, normalizedTime);
        return;
    }
    int l = layer, s = -1;
    if (l < 0) {
        for (int i = 0; i < layerCount() && s < 0; ++i)
            if ((s = StateIndex(i, stateName)) >= 0) l = i;
    } else {
        s = StateIndex(l, stateName);
    }
    if (s < 0 || l < 0 || l >= layerCount()) {
        WarnOnce(Format("Animator: no state \"{0}\" to cross-fade to", std::string(stateName)));
        return;
    }
    LayerRuntime& rt = layers_[static_cast<size_t>(l)];
    // The current state keeps running as the source. If a blend was already under way, its target
    // is replaced and the blend starts over from that same source state.
    rt.next = s;
    rt.nextTime = normalizedTime;
    rt.blendElapsed = 0;
    rt.blendDuration = seconds;
}

// The parameter scales the state's own speed: 2 with a parameter of 0.5 gives 1. A name the
// controller lacks leaves the speed unscaled.
float Animator::StateSpeed(const AnimatorState& s) const {
    float sp = s.speed;
    if (!s.speedParameter.empty() && controller_) {
        int i = controller_->FindParameter(s.speedParameter);
        if (i >= 0) sp *= params_[static_cast<size_t>(i)].f;
    }
    return sp;
}

// Every condition has to hold, so an empty list passes; a transition with only an exit time
// depends on that. Needs a controller, which Advance has checked. A mode that does not fit the
// parameter's type, such as If on a float, counts as false.
bool Animator::ConditionsHold(const AnimatorTransition& tr) const {
    for (const auto& c : tr.conditions) {
        int i = controller_->FindParameter(c.parameter);
        if (i < 0) {
            WarnOnce(Format("Animator \"{0}\": transition to \"{1}\" tests unknown parameter \"{2}\"",
                            controller_->name, tr.to, c.parameter));
            return false;
        }
        const auto& def = controller_->parameters[static_cast<size_t>(i)];
        const ParamValue& v = params_[static_cast<size_t>(i)];
        bool ok = false;
        switch (def.type) {
            case AnimatorControllerParameterType::Float:
                ok = c.mode == AnimatorConditionMode::Greater ? v.f > c.threshold
                     : c.mode == AnimatorConditionMode::Less  ? v.f < c.threshold
                     : c.mode == AnimatorConditionMode::Equals ? v.f == c.threshold
                     : c.mode == AnimatorConditionMode::NotEqual ? v.f != c.threshold
                                                                 : false;
                break;
            case AnimatorControllerParameterType::Int: {
                float x = float(v.i);
                ok = c.mode == AnimatorConditionMode::Greater    ? x > c.threshold
                     : c.mode == AnimatorConditionMode::Less     ? x < c.threshold
                     : c.mode == AnimatorConditionMode::Equals   ? v.i == static_cast<int>(std::lround(c.threshold))
                     : c.mode == AnimatorConditionMode::NotEqual ? v.i != static_cast<int>(std::lround(c.threshold))
                                                                 : false;
                break;
            }
            case AnimatorControllerParameterType::Bool:
            case AnimatorControllerParameterType::Trigger:
                ok = c.mode == AnimatorConditionMode::If ? v.b : c.mode == AnimatorConditionMode::IfNot ? !v.b : false;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

// Works out the new normalized time and queues the events passed on the way; the caller stores the
// result, since the same code serves both the current and the next state of a blend.
float Animator::AdvanceState(int layer, int stateIdx, float nt, float dt, bool collectEvents) {
    const AnimatorState& s = controller_->layers[static_cast<size_t>(layer)].states[static_cast<size_t>(stateIdx)];
    float next;
    if (!s.timeParameter.empty()) {
        int i = controller_->FindParameter(s.timeParameter);
        // The parameter replaces the clock, so dt and speed have no effect; a name the controller
        // lacks freezes the time.
        next = i >= 0 ? params_[static_cast<size_t>(i)].f : nt;
    } else {
        // With dt 0.5, speed 2 and length 4 the time grows by 0.25. The lower bound on the length
        // prevents a division by zero.
        next = nt + dt * StateSpeed(s) / std::max(s.length, 1e-4f);
    }
    if (collectEvents) {
        for (const auto& e : s.events) {
            int n = Crossings(nt, next, e.normalizedTime, s.loop);
            // An event is queued once per pass, so a long frame over a short loop can raise it
            // several times.
            for (int k = 0; k < n; ++k) fired_.push_back({layer, e.name});
        }
    }
    return next;
}

void Animator::StartTransition(int layer, const AnimatorTransition& tr, int to) {
    // The triggers this transition tested are used up.
    for (const auto& c : tr.conditions) {
        // Parameters are shared by all layers, so a trigger used up by one layer is already down
        // when a later layer tests it in the same Advance.
        int i = controller_->FindParameter(c.parameter);
        if (i >= 0 && controller_->parameters[static_cast<size_t>(i)].type == AnimatorControllerParameterType::Trigger)
            params_[static_cast<size_t>(i)].b = false;
    }
    LayerRuntime& rt = layers_[static_cast<size_t>(layer)];
    // Either way the destination starts exactly at the offset, with no frame time carried over,
    // and first moves in the next Advance.
    if (tr.duration <= 0) {
        rt.state = to;
        rt.time = tr.offset;
        rt.next = -1;
    } else {
        rt.next = to;
        rt.nextTime = tr.offset;
        rt.blendElapsed = 0;
        rt.blendDuration = tr.duration;
    }
}

void Animator::Advance(float dtIn) {
    if (!controller_) return;
    const float dt = dtIn * speed;
    // Discards anything left from an earlier advance, so the list holds only what the loop below
    // passes.
    fired_.clear();
    for (int l = 0; l < layerCount(); ++l) {
        LayerRuntime& rt = layers_[static_cast<size_t>(l)];
        if (rt.state < 0) continue;
        const AnimatorLayer& def = controller_->layers[static_cast<size_t>(l)];
        if (rt.next >= 0) {
            // Both states of a blend keep running, and both can raise events.
            rt.time = AdvanceState(l, rt.state, rt.time, dt, true);
            rt.nextTime = AdvanceState(l, rt.next, rt.nextTime, dt, true);
            // The absolute value lets a blend finish even when the animator runs backwards.
            rt.blendElapsed += std::fabs(dt);
            if (rt.blendElapsed >= rt.blendDuration) {
                // The target becomes the current state and keeps the time it reached during the
                // blend, so its motion does not jump.
                rt.state = rt.next;
                rt.time = rt.nextTime;
                rt.next = -1;
                rt.blendElapsed = rt.blendDuration = 0;
            }
            // No transition is tested during a blend, nor in the advance that ends it, so a
            // trigger set meanwhile waits for the next one.
            continue;
        }
        // The exit time test needs the time on both sides of this advance.
        const float before = rt.time;
        rt.time = AdvanceState(l, rt.state, rt.time, dt, true);
        const AnimatorState& cur = def.states[static_cast<size_t>(rt.state)];
        // Any-state transitions first, then those of the current state, in order.
        for (int pass = 0; pass < 2; ++pass) {
            bool taken = false;
            for (const AnimatorTransition& tr : def.transitions) {
                const bool any = tr.from.empty();
                if (pass == 0 ? !any : any) continue;
                if (!any && tr.from != cur.name) continue;
                int to = StateIndex(l, tr.to);
                if (to < 0) {
                    WarnOnce(Format("Animator \"{0}\": transition to unknown state \"{1}\"", controller_->name, tr.to));
                    continue;
                }
                // Without this, an any-state transition whose condition stays true would restart
                // its own state again and again.
                if (any && to == rt.state && !tr.canTransitionToSelf) continue;
                if (tr.hasExitTime) {
                    // In a loop, an exit time below 1 comes round in every pass: 0.75 is reached
                    // by a step from 1.7 to 1.8. If the conditions fail in that step, the
                    // transition waits for the next pass. Otherwise the time only has to be at or
                    // past the exit time, which then stays true as the clock grows.
                    bool reached = cur.loop && tr.exitTime < 1.f ? Crossings(before, rt.time, tr.exitTime, true) > 0
                                                                  : rt.time >= tr.exitTime;
                    if (!reached) continue;
                }
                // Tested after the exit time, so a trigger set early stays up until the exit point
                // comes.
                if (!ConditionsHold(tr)) continue;
                StartTransition(l, tr, to);
                taken = true;
                break;
            }
            if (taken) break;
        }
    }
    // Poses, then the events that were passed.
    if (!drivers_.empty()) {
        // A reused copy: drivers may come and go while the poses are applied.
        driverScratch_.assign(drivers_.begin(), drivers_.end());
        // A driver removed by an earlier callback may already be destroyed, so each pointer is
        // looked up in the live list before it is used.
        for (AnimatorDriver* d : driverScratch_)
            if (std::find(drivers_.begin(), drivers_.end(), d) != drivers_.end()) d->OnAnimatorPose(*this);
    }
    if (onPose) onPose(*this);
    if (!fired_.empty()) {
        // Works on its own copy because a handler that calls Advance would clear fired_ during the
        // loop.
        std::vector<FiredEvent> events = fired_;
        fired_.clear();
        for (const FiredEvent& e : events) {
            // Copied anew for each event, so a driver that joined during the poses or an earlier
            // event gets this one too.
            std::vector<AnimatorDriver*> ds = drivers_;
            for (AnimatorDriver* d : ds)
                if (std::find(drivers_.begin(), drivers_.end(), d) != drivers_.end()) d->OnAnimationEvent(*this, e.name);
            if (onEvent) onEvent(*this, e.name);
        }
    }
}

}  // namespace platform
