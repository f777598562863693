#pragma once
// The engine loop. One engine per process; tests reset it between cases.
//
// Frame order: frame-start hooks (input); starts of new components; fixed steps
// for the game time elapsed (physics hooks, then FixedUpdate); Update; routines
// and delayed calls; tween hooks; LateUpdate; deferred destroys; main-thread
// completions; scene activation; render hooks.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/time.h"

namespace platform {

struct RoutineState {
    Routine::Handle handle;
    Component* owner = nullptr;
    RoutineHandle id = 0;
    RoutineState* parent = nullptr;  // routine waiting on this one
    bool done = false;
    bool running = false;
};

class Engine {
public:
    static Engine& Get();

    // Destroys every object (templates too) and clears all engine state; time
    // starts again at 0. Hooks registered by layers stay.
    void Reset();

    // Runs one frame of realDelta seconds of real time.
    void Frame(double realDelta);
    // Starts the clock again as at start-up (frame count, game and real time
    // at 0, no fixed-step time carried over) while keeping every object:
    // waits, delayed calls and delayed destroys keep the time they had left.
    // A headless run calls it at its start so that what came before (signing
    // in, however long it took) leaves nothing behind in the run's timing.
    void RestartClock();
    // Headless frames: exactly 1/60 s unless set otherwise.
    void SetHeadlessStep(double seconds) { headlessStep_ = seconds; }
    double headlessStep() const { return headlessStep_; }
    void StepFrames(int n);
    void StepSeconds(double realSeconds);

    bool quitRequested = false;

    // Hooks for the platform layers, in frame order.
    Event<> onFrameStart;         // input polling
    Event<> onBeforePhysicsStep;  // just before each physics step
    Event<> onPhysicsStep;        // one physics step (before FixedUpdate)
    Event<> onAfterRoutines;      // tweens
    Event<> onEndOfFrame;         // after destroys, before completions
    Event<> onRender;             // drawing
    Event<GameObject*> onObjectDestroyed;
    Event<> onReset;

    // Objects (for FindObjectOfType and the like): live, non-template objects.
    const std::vector<GameObject*>& objects() const { return objects_; }
    size_t componentCount() const { return components_.size(); }
    size_t routineCount() const { return routines_.size(); }
    // How far this frame's game time has gone into the next physics step, 0
    // to 1 (the game time past the last step over the step length).
    double fixedStepFraction() const {
        return Time::fixedDeltaTime > 0 ? std::clamp(fixedAccumulator_ / Time::fixedDeltaTime, 0.0, 1.0) : 0.0;
    }

    // Creation context for the scene manager and resources.
    void PushCreateContext(int scene, bool dormant, bool isTemplate);
    void PopCreateContext();
    int activeScene() const { return activeScene_; }
    void SetActiveScene(int s) { activeScene_ = s; }
    // Wakes the dormant objects of a scene (in creation order) and makes them live.
    void WakeScene(int scene);
    // Destroys, right away, every root object of the given scene.
    void DestroySceneNow(int scene);
    void RenumberScene(int from, int to);
    void DestroyNow(GameObject* obj);

    // internal
    void Register(GameObject* obj);
    void OnComponentAttached(Component* c);
    void ActivateTree(GameObject* obj);
    void DeactivateTree(GameObject* obj, bool stopRoutines);
    void QueueDestroy(GameObject* obj, float delay);
    void QueueDestroy(Component* c);
    RoutineHandle Start(Component* owner, Routine::Handle h, RoutineState* parent = nullptr,
                        RoutineState** outState = nullptr);
    void Stop(RoutineHandle id);
    void StopAll(Component* owner);
    bool IsRunning(RoutineHandle id) const;
    void AddInvoke(Component* owner, float delay, std::function<void()> fn, bool realtime);
    void CancelInvokes(Component* owner);
    bool HasInvokes(const Component* owner) const;
    Component::Cloner ClonerOf(const Component* c) const { return c->cloner_; }
    void AttachCopy(GameObject* g, std::unique_ptr<Component> c, Component::Cloner cl, const Component* original) {
        c->steps_ = original->steps_;
        g->Attach(std::move(c), cl);
    }
    // After a copy: takes the kind of the current creation context.
    void SetKind(GameObject* g, bool activeSelf);
    void MarkPersistent(GameObject* root);
    bool CurrentIsDormant() const;
    bool CurrentIsTemplate() const;
    int CurrentScene() const;

private:
    Engine() = default;
    void MergePending();
    void RunStarts();
    void RunRoutines();
    void Resume(RoutineState* st);
    void SweepRoutines();
    void RunDestroys();
    void Unregister(Component* c);
    void Register(Component* c);
    void FreeTree(GameObject* obj);
    void WakeTree(GameObject* obj);
    void CallDeactivation(GameObject* obj);
    long long nextSerial_ = 0;

    struct CreateCtx {
        int scene;
        bool dormant;
        bool isTemplate;
    };
    struct Invocation {
        Component* owner;
        double due;
        bool realtime;
        std::function<void()> fn;
        bool dead = false;
    };
    struct DelayedDestroy {
        Weak<GameObject> obj;
        double due;
    };

    std::vector<GameObject*> objects_;
    std::vector<Component*> components_;  // registered (awoken); null slots are compacted
    std::vector<Component*> pending_;     // registered this frame, live from the next
    bool componentsHaveHoles_ = false;
    std::vector<RoutineState*> routines_;
    std::vector<RoutineState*> freeStates_;
    RoutineHandle nextRoutineId_ = 1;
    bool routinesDirty_ = false;
    std::vector<Invocation> invokes_;
    std::vector<Invocation> newInvokes_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<DelayedDestroy> delayedDestroys_;
    std::vector<CreateCtx> ctx_;
    double fixedAccumulator_ = 0;
    double headlessStep_ = 1.0 / 60.0;
    int activeScene_ = 0;
    bool inPhase_ = false;
};

template <typename T>
T* FindObjectOfType(bool includeInactive) {
    for (GameObject* g : Engine::Get().objects()) {
        if (g->isDormant() || (!includeInactive && !g->activeInHierarchy())) continue;
        if (T* c = g->GetComponent<T>()) return c;
    }
    return nullptr;
}
template <typename T>
void FindObjectsOfType(std::vector<T*>& out, bool includeInactive) {
    for (GameObject* g : Engine::Get().objects()) {
        if (g->isDormant() || (!includeInactive && !g->activeInHierarchy())) continue;
        g->GetComponents(out);
    }
}

}  // namespace platform
