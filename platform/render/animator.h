#pragma once
// Animator: a state machine defined in code that drives procedural poses.
//
// An AnimatorController (shared by every animator that uses it) lists the
// parameters (float, int, bool, trigger) and the layers; a layer has states
// (a length in seconds, looping or not, a speed) and transitions between them
// (from a state, or from any state) taken when all their conditions hold and,
// if they have an exit time, once the state's normalized time has passed it.
// A trigger stays set until a transition that tests it is taken (or
// ResetTrigger). Each layer is in one state at a time, with a normalized time
// that grows by 1 per pass through the state (it keeps growing past 1 for a
// state that does not loop; the pose time stops at the end). A transition with
// a duration blends into the next state over that many seconds; meanwhile
// the layer reports both states.
//
// Animators advance once per frame after the routines and before LateUpdate,
// by the scaled frame time (unscaled with UpdateMode::UnscaledTime) times
// `speed`. After advancing, each animator tells its pose drivers (components
// derived from AnimatorDriver, on its object or below it) to apply the pose,
// and raises the animation events whose times were passed.
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/render/render_list.h"

namespace platform {

enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;
    float threshold = 0;
};

struct AnimatorTransition {
    std::string from;  // empty: from any state
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.f;  // normalized time of the source state
    float duration = 0;    // blend time in seconds (0: switch at once)
    float offset = 0;      // normalized time the destination starts at
    bool canTransitionToSelf = false;  // any-state transitions only

    AnimatorTransition& When(std::string param, AnimatorConditionMode m = AnimatorConditionMode::If, float threshold = 0) {
        conditions.push_back({m, std::move(param), threshold});
        return *this;
    }
    AnimatorTransition& ExitTime(float t) {
        hasExitTime = true;
        exitTime = t;
        return *this;
    }
    AnimatorTransition& Duration(float seconds) {
        duration = seconds;
        return *this;
    }
};

struct AnimationEvent {
    float normalizedTime;  // within one pass (0..1)
    std::string name;
};

struct AnimatorState {
    std::string name;
    float length = 1.f;  // seconds of one pass
    bool loop = true;
    float speed = 1.f;
    std::string speedParameter;  // float parameter multiplying the speed ("" for none)
    // Float parameter that sets the normalized time directly instead of the
    // clock ("" for none).
    std::string timeParameter;
    std::vector<AnimationEvent> events;

    AnimatorState& Event(float normalizedTime, std::string eventName) {
        events.push_back({normalizedTime, std::move(eventName)});
        return *this;
    }
};

// Built with AddLayer / AddState / AddTransition; references they return stay
// valid while more are added.
struct AnimatorLayer {
    std::string name;
    std::deque<AnimatorState> states;
    std::deque<AnimatorTransition> transitions;
    std::string defaultState;  // empty: the first state
    float defaultWeight = 1.f;

    AnimatorState& AddState(std::string stateName, float length = 1.f, bool loop = true);
    AnimatorTransition& AddTransition(std::string from, std::string to);
    AnimatorTransition& AddAnyStateTransition(std::string to) { return AddTransition("", std::move(to)); }
};

struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
    int nameHash = 0;
};

class AnimatorController {
public:
    std::string name;
    std::vector<AnimatorControllerParameter> parameters;
    std::deque<AnimatorLayer> layers;

    AnimatorController& AddFloat(std::string n, float def = 0);
    AnimatorController& AddInt(std::string n, int def = 0);
    AnimatorController& AddBool(std::string n, bool def = false);
    AnimatorController& AddTrigger(std::string n);
    AnimatorLayer& AddLayer(std::string layerName, float weight = 1.f);

    int FindParameter(std::string_view n) const;
};

struct AnimatorStateInfo {
    const AnimatorState* state = nullptr;
    const AnimatorLayer* layerDef = nullptr;
    int layer = -1;
    int shortNameHash = 0;  // hash of the state's name
    int fullPathHash = 0;   // hash of "Layer.State"
    float normalizedTime = 0;
    float length = 0;
    bool loop = false;
    float speed = 1;

    bool valid() const { return state != nullptr; }
    const std::string& name() const;
    // True for the state's name or its "Layer.State" path.
    bool IsName(std::string_view n) const;
    // Seconds into the pose: wrapped for a looping state, held at the end otherwise.
    float clipTime() const;
};

struct AnimatorTransitionInfo {
    bool active = false;
    float normalizedTime = 0;  // 0..1 through the blend
    float duration = 0;
};

class Animator;

// A component that poses objects from an animator's states each frame.
// `animator` is found among the parents when not set. Subclasses that
// override OnEnable/OnDisable call these first.
class AnimatorDriver : public Component {
public:
    AnimatorDriver() = default;
    AnimatorDriver(const AnimatorDriver& o) : Component(o), animator(o.animator) {}
    ~AnimatorDriver() override;

    Animator* animator = nullptr;
    virtual void OnAnimatorPose(Animator& a) {}
    virtual void OnAnimationEvent(Animator& a, const std::string& eventName) {}

    void OnEnable() override;
    void OnDisable() override;
    void RemapReferences(const Remapper& m) override { m.Remap(animator); }

private:
    friend class Animator;
    Animator* registeredWith_ = nullptr;
};

class Animator : public Component {
public:
    enum class UpdateMode { Normal, UnscaledTime };

    Animator();
    // Copies the controller and settings; the copy starts from the default state.
    Animator(const Animator& o);
    ~Animator() override;

    // Sets the controller and rebinds (every layer to its default state,
    // parameters to their defaults).
    void SetController(std::shared_ptr<const AnimatorController> c);
    const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }

    float speed = 1.f;
    UpdateMode updateMode = UpdateMode::Normal;
    // Keep state and parameters when the object is deactivated (else they
    // reset when it becomes active again).
    bool keepStateOnDisable = false;

    // Called after each advance (in addition to the drivers). Not copied.
    std::function<void(Animator&)> onPose;
    std::function<void(Animator&, const std::string&)> onEvent;

    // --- parameters (unknown names or wrong kinds are logged and ignored) ---
    void SetFloat(std::string_view n, float v);
    void SetInteger(std::string_view n, int v);
    void SetBool(std::string_view n, bool v);
    void SetTrigger(std::string_view n);
    void ResetTrigger(std::string_view n);
    float GetFloat(std::string_view n) const;
    int GetInteger(std::string_view n) const;
    bool GetBool(std::string_view n) const;
    bool GetTrigger(std::string_view n) const;  // still set, not yet consumed
    bool HasParameter(std::string_view n) const;

    // --- layers and states ---
    int layerCount() const { return static_cast<int>(layers_.size()); }
    std::string GetLayerName(int layer) const;
    int GetLayerIndex(std::string_view n) const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float w);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;  // invalid unless in transition
    AnimatorTransitionInfo GetAnimatorTransitionInfo(int layer) const;
    bool IsInTransition(int layer) const;
    bool HasState(int layer, std::string_view stateName) const;

    // Jumps to a state at once, ending any blend. layer -1: the first layer
    // that has the state. normalizedTime: where to start; left out (-inf):
    // from 0, or where it is if the layer is already in that state.
    void Play(std::string_view stateName, int layer = -1,
              float normalizedTime = -std::numeric_limits<float>::infinity());
    // Blends into a state over `seconds`.
    void CrossFade(std::string_view stateName, float seconds, int layer = -1, float normalizedTime = 0);
    // Back to the default states and parameter values.
    void Rebind();

    // Advances by dt seconds (before `speed`); the engine calls it each frame.
    void Advance(float dt);

    static int StringToHash(std::string_view s);
    static const std::vector<Animator*>& All() { return RenderList<Animator>::All(); }
    // Active and enabled (advanced by the engine each frame).
    bool isLive() const { return renderLink_.member(); }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderList<Animator>;
    friend class AnimatorDriver;
    struct ParamValue {
        float f = 0;
        int i = 0;
        bool b = false;
    };
    struct LayerRuntime {
        int state = -1;
        float time = 0;  // normalized
        int next = -1;
        float nextTime = 0;
        float blendElapsed = 0;
        float blendDuration = 0;
        float weight = 1;
    };
    struct FiredEvent {
        int layer;
        std::string name;
    };

    int Param(std::string_view n, AnimatorControllerParameterType t, const char* op) const;
    bool ConditionsHold(const AnimatorTransition& tr) const;
    int StateIndex(int layer, std::string_view n) const;
    float StateSpeed(const AnimatorState& s) const;
    float AdvanceState(int layer, int stateIdx, float nt, float dt, bool collectEvents);
    void StartTransition(int layer, const AnimatorTransition& tr, int to);
    AnimatorStateInfo Info(int layer, int stateIdx, float nt) const;

    RenderListLink renderLink_;
    std::shared_ptr<const AnimatorController> controller_;
    std::vector<ParamValue> params_;
    std::vector<LayerRuntime> layers_;
    std::vector<AnimatorDriver*> drivers_;
    std::vector<AnimatorDriver*> driverScratch_;
    std::vector<FiredEvent> fired_;
};

}  // namespace platform
