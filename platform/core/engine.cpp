// Index of this file:
// [SECTION] creation
// [SECTION] activation
// [SECTION] destroy
// [SECTION] routines
// [SECTION] frame

#include "platform/core/engine.h"

#include <algorithm>

#include "platform/base/dispatcher.h"
#include "platform/base/log.h"
#include "platform/core/time.h"

namespace platform {

namespace detail {
// Frame moves these clocks once, at its top, so calls made within one frame, fixed steps included,
// read the same values.
long long CurrentFrame() { return Time::frameCount; }
double CurrentGameTime() { return Time::time; }
double CurrentRealTime() { return Time::realtimeSinceStartup; }
}  // namespace detail

// Rethrows the current exception just to learn its type and logs it instead of letting it unwind
// through Resume into the frame loop. The routine then counts as finished, so a parent waiting on
// it carries on.
void Routine::promise_type::unhandled_exception() {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& ex) {
        Log::Error(std::string("routine ended by an exception: ") + ex.what());
    } catch (...) {
        Log::Error("routine ended by an unknown exception");
    }
}

// Runs the child under the parent's owner, so StopAll on that component ends both. Start already
// runs the child up to its first wait, which is why the child may be finished by the time it
// returns.
bool Routine::ChildAwaiter::await_suspend(Handle parent) {
    RoutineState* ps = parent.promise().state;
    Component* owner = ps ? ps->owner : nullptr;
    RoutineState* cs = nullptr;
    Engine::Get().Start(owner, child, ps, &cs);
    if (!cs || cs->done) return false;  // finished at once: carry on without waiting
    WaitInfo w;
    w.kind = WaitKind::Child;
    w.child = cs;
    // Set only once the child is known to be waiting. A child that ends inside Start therefore
    // finds no parent waiting on it, and the parent goes on through the false return above instead
    // of being resumed while it is still running.
    parent.promise().wait = w;
    return true;
}

Engine& Engine::Get() {
    // Allocated once and never deleted, so the engine still exists while static destructors run at
    // exit.
    static Engine* e = new Engine();
    return *e;
}

// [SECTION] creation

void Engine::PushCreateContext(int scene, bool dormant, bool isTemplate) {
    ctx_.push_back(CreateCtx{scene, dormant, isTemplate});
}
void Engine::PopCreateContext() {
    if (!ctx_.empty()) ctx_.pop_back();
}
// Only the innermost context counts; flags of outer ones are not combined with it. With nothing
// pushed, a new object is live, is no template and belongs to activeScene_.
bool Engine::CurrentIsDormant() const { return !ctx_.empty() && ctx_.back().dormant; }
bool Engine::CurrentIsTemplate() const { return !ctx_.empty() && ctx_.back().isTemplate; }
int Engine::CurrentScene() const { return ctx_.empty() ? activeScene_ : ctx_.back().scene; }

// slot_ is the object's index in objects_ and must stay in step with it, since FreeTree uses it to
// remove the object without a search. serial_ only grows and records creation order, which the
// list itself loses.
void Engine::Register(GameObject* obj) {
    obj->slot_ = static_cast<int>(objects_.size());
    obj->serial_ = nextSerial_++;
    obj->scene_ = CurrentScene();
    obj->dormant_ = CurrentIsDormant();
    obj->template_ = CurrentIsTemplate();
    objects_.push_back(obj);
}

// Leaves slot_ and serial_ alone: the object keeps its place in objects_ and its creation order.
void Engine::SetKind(GameObject* g, bool activeSelf) {
    g->dormant_ = CurrentIsDormant();
    g->template_ = CurrentIsTemplate();
    g->scene_ = CurrentScene();
    g->activeSelf_ = activeSelf;
}

// Moves the whole tree to scene -1, not just the root, so that a child detached later does not
// fall back into the old scene and get destroyed with it.
void Engine::MarkPersistent(GameObject* root) {
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->scene_ = -1;
        for (Transform* c : g->transform()->children()) stack.push_back(c->gameObject());
    }
}

// [SECTION] activation

void Engine::OnComponentAttached(Component* c) {
    GameObject* g = c->go_;
    // An object that is dormant or inactive gets no callbacks now; WakeTree gives its components
    // their Awake once the object becomes active.
    if (g->isDormant() || !g->activeInHierarchy_ || g->destroying_) return;
    c->awoken_ = true;
    // Registering before Awake puts this component in pending_ ahead of any that its Awake adds,
    // so its Start and Update also come first.
    Register(c);
    c->Awake();
    // Checked again because Awake may have disabled the component, deactivated the object or begun
    // its destruction.
    if (c->enabled_ && !c->onEnableCalled_ && g->activeInHierarchy_ && !c->destroying_) {
        c->onEnableCalled_ = true;
        c->OnEnable();
    }
}

void Engine::Register(Component* c) {
    // A component without step flags never enters components_, so it also gets no Start and its
    // started_ flag is not set by RunStarts.
    if (c->registered_ || c->steps_ == 0) return;  // nothing for the frame loop to call
    c->registered_ = true;
    // A slot of -1 means the component is still in pending_; MergePending gives it the real index.
    c->slot_ = -1;
    pending_.push_back(c);
}

// Leaves a null in either list instead of erasing, because this can run from a callback while the
// frame loop is walking components_ by index. Frame closes the holes at its end.
void Engine::Unregister(Component* c) {
    if (!c->registered_) return;
    c->registered_ = false;
    if (c->slot_ >= 0 && static_cast<size_t>(c->slot_) < components_.size() && components_[static_cast<size_t>(c->slot_)] == c) {
        components_[static_cast<size_t>(c->slot_)] = nullptr;
        componentsHaveHoles_ = true;
    } else {
        auto it = std::find(pending_.begin(), pending_.end(), c);
        if (it != pending_.end()) *it = nullptr;
    }
    c->slot_ = -1;
}

// Brings a tree to life from the top down: for each component Awake once in its lifetime, then
// OnEnable if it is enabled. Objects that were awake before get only OnEnable, since awoken_ stays
// set.
void Engine::WakeTree(GameObject* g) {
    if (!g->activeInHierarchy_ || g->isDormant() || g->destroying_) return;
    // Walks by index and reads the size each time, because Awake and OnEnable may add components
    // to this object.
    for (size_t i = 0; i < g->components_.size(); ++i) {
        Component* c = g->components_[i].get();
        if (c->destroying_) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            Register(c);
            c->Awake();
            // A callback that deactivated the object ends the walk here; the remaining components
            // and the children wait for the next activation.
            if (!g->activeInHierarchy_) return;
        }
        if (c->enabled_ && !c->onEnableCalled_ && !c->destroying_) {
            c->onEnableCalled_ = true;
            c->OnEnable();
            if (!g->activeInHierarchy_) return;
        }
    }
    auto& ch = g->transform_.children_;
    for (size_t i = 0; i < ch.size(); ++i) WakeTree(ch[i]->go_);
}

void Engine::ActivateTree(GameObject* g) { WakeTree(g); }

// Calls OnDisable only where OnEnable was called, keeping the two paired. Routines and delayed
// calls are ended, not paused, so activating the object again does not bring them back.
void Engine::CallDeactivation(GameObject* g) {
    for (size_t i = 0; i < g->components_.size(); ++i) {
        Component* c = g->components_[i].get();
        if (c->onEnableCalled_) {
            c->onEnableCalled_ = false;
            c->OnDisable();
        }
        if (c->routineCount_ > 0) StopAll(c);
        if (c->invokeCount_ > 0) CancelInvokes(c);
    }
    auto& ch = g->transform_.children_;
    for (size_t i = 0; i < ch.size(); ++i) CallDeactivation(ch[i]->go_);
}

void Engine::DeactivateTree(GameObject* g, bool) { CallDeactivation(g); }

// Clears the dormant flag on the whole scene before the first Awake runs, so that an Awake can
// already find the other objects; FindObjectOfType skips dormant ones.
void Engine::WakeScene(int scene) {
    std::vector<GameObject*> roots;
    for (GameObject* g : objects_) {
        if (g->scene_ == scene && g->dormant_) {
            g->dormant_ = false;
            if (!g->transform_.parent_) roots.push_back(g);
        }
    }
    // objects_ is not in creation order once FreeTree has moved a last element into a gap, so the
    // order is restored from serial_.
    std::sort(roots.begin(), roots.end(), [](auto* a, auto* b) { return a->serial_ < b->serial_; });
    for (GameObject* r : roots) {
        r->RecomputeActive(true);
        WakeTree(r);
    }
}

// [SECTION] destroy

void Engine::QueueDestroy(GameObject* obj, float delay) {
    if (obj->destroying_) return;
    if (delay > 0) {
        // The object may be destroyed by other means before the delay is over, hence the weak
        // reference. The delay counts in game time, so it stands still while the time scale is 0.
        delayedDestroys_.push_back(DelayedDestroy{Weak<GameObject>(obj), Time::time + delay});
        return;
    }
    // destroying_ is set only when the queue is worked off, so a second request in the same frame
    // has to be caught by searching the queue. Until then the object goes on working as usual.
    if (std::find(destroyQueue_.begin(), destroyQueue_.end(), obj) == destroyQueue_.end())
        destroyQueue_.push_back(obj);
}

void Engine::QueueDestroy(Component* c) {
    if (c->destroying_) return;
    if (std::find(componentDestroyQueue_.begin(), componentDestroyQueue_.end(), c) == componentDestroyQueue_.end())
        componentDestroyQueue_.push_back(c);
}

// Works in passes over the whole tree: mark, OnDisable everywhere, OnDestroy everywhere, then
// free. No component gets OnDestroy before the whole tree has had its OnDisable, and nothing is
// deleted until all these callbacks are over.
void Engine::DestroyNow(GameObject* obj) {
    if (obj->destroying_) return;
    // Mark the whole tree first so callbacks see it as going away.
    std::vector<GameObject*> tree;
    std::vector<GameObject*> stack{obj};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->destroying_ = true;
        tree.push_back(g);
        for (Transform* c : g->transform_.children_) stack.push_back(c->go_);
    }
    for (GameObject* g : tree) {
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            if (c->onEnableCalled_) {
                c->onEnableCalled_ = false;
                c->OnDisable();
            }
        }
    }
    for (GameObject* g : tree) {
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            c->destroying_ = true;
            // A component that never had Awake gets no OnDestroy.
            if (c->awoken_) c->OnDestroy();
            StopAll(c);
            CancelInvokes(c);
            Unregister(c);
        }
    }
    // Only the top of the tree needs unlinking from a surviving parent, which would otherwise keep
    // a pointer to a freed transform.
    if (obj->transform_.parent_) {
        std::erase(obj->transform_.parent_->children_, &obj->transform_);
        obj->transform_.parent_ = nullptr;
    }
    FreeTree(obj);
}

void Engine::FreeTree(GameObject* obj) {
    for (Transform* c : obj->transform_.children_) {
        c->parent_ = nullptr;
        FreeTree(c->go_);
    }
    obj->transform_.children_.clear();
    // Raised while the object can still be read. Children are freed first, so listeners hear of
    // them before their parent.
    onObjectDestroyed.Invoke(obj);
    // Remove from the object list (swap with the last).
    int s = obj->slot_;
    // With A, B, C, D in the list, freeing B at slot 1 moves D there, sets D's slot_ to 1 and
    // shortens the list to three. If the object is itself the last, it is written over itself and
    // then popped.
    if (s >= 0 && static_cast<size_t>(s) < objects_.size() && objects_[static_cast<size_t>(s)] == obj) {
        GameObject* last = objects_.back();
        objects_[static_cast<size_t>(s)] = last;
        last->slot_ = s;
        objects_.pop_back();
    }
    delete obj;
}

void Engine::RunDestroys() {
    // Delayed destroys that fell due.
    for (auto& d : delayedDestroys_) {
        // The small tolerance keeps rounding in the summed clock from pushing a destroy one frame
        // late. Clearing the reference marks the entry for removal below, together with entries
        // whose object is already gone.
        if (GameObject* g = d.obj.get(); g && Time::time + 1e-9 >= d.due) {
            QueueDestroy(g, 0);
            d.obj = Weak<GameObject>();
        }
    }
    std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.obj; });
    // Components first, then objects; destroys queued by OnDestroy run too.
    while (!componentDestroyQueue_.empty() || !destroyQueue_.empty()) {
        // The queue is taken over whole, so an OnDestroy can queue further destroys without
        // changing the list being walked; the outer loop picks them up in its next turn.
        auto comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (Component* c : comps) {
            GameObject* g = c->go_;
            // Skips components whose object is already being destroyed, since DestroyNow handles
            // those itself.
            if (!g || g->destroying_ || c->destroying_) continue;
            if (c->onEnableCalled_) {
                c->onEnableCalled_ = false;
                c->OnDisable();
            }
            c->destroying_ = true;
            if (c->awoken_) c->OnDestroy();
            StopAll(c);
            CancelInvokes(c);
            Unregister(c);
            auto it = std::find_if(g->components_.begin(), g->components_.end(),
                                   [c](auto& p) { return p.get() == c; });
            if (it != g->components_.end()) g->components_.erase(it);
        }
        auto objs = std::move(destroyQueue_);
        destroyQueue_.clear();
        // Destroying one object may free a later one in the batch, for example its child, so each
        // is held weakly and looked up just before use.
        std::vector<Weak<GameObject>> weak(objs.begin(), objs.end());
        for (auto& w : weak)
            if (GameObject* g = w.get()) DestroyNow(g);
    }
}

// Renumbers objects only, dormant ones and templates included; activeScene_ and any pushed
// contexts keep their old number.
void Engine::RenumberScene(int from, int to) {
    for (GameObject* g : objects_)
        if (g->scene_ == from) g->scene_ = to;
}

// Takes the newest roots first, the reverse of the order in which WakeScene wakes them. Dormant
// objects and templates of the scene are left alone, and persistent objects are not matched
// because their scene is -1.
void Engine::DestroySceneNow(int scene) {
    std::vector<GameObject*> roots;
    for (GameObject* g : objects_)
        if (g->scene_ == scene && !g->transform_.parent_ && !g->template_ && !g->dormant_) roots.push_back(g);
    std::sort(roots.begin(), roots.end(), [](auto* a, auto* b) { return a->serial_ > b->serial_; });
    std::vector<Weak<GameObject>> weak(roots.begin(), roots.end());
    for (auto& w : weak)
        if (GameObject* g = w.get()) DestroyNow(g);
}

// [SECTION] routines

RoutineHandle Engine::Start(Component* owner, Routine::Handle h, RoutineState* parent, RoutineState** outState) {
    RoutineState* st;
    if (!freeStates_.empty()) {
        st = freeStates_.back();
        freeStates_.pop_back();
        *st = RoutineState{};
    } else {
        st = new RoutineState();
    }
    st->handle = h;
    st->owner = owner;
    st->id = nextRoutineId_++;
    st->parent = parent;
    h.promise().state = st;
    routines_.push_back(st);
    if (owner) owner->routineCount_++;
    // Handed out before the first resume, so the caller can look at the state even if the routine
    // ends straight away.
    if (outState) *outState = st;
    RoutineHandle id = st->id;
    Resume(st);
    return id;
}

void Engine::Resume(RoutineState* st) {
    if (st->done) return;
    st->running = true;
    st->handle.resume();
    st->running = false;
    // If the routine was stopped during its own run, done is already set and the owner's count
    // already lowered, so this block must not run again.
    if (st->handle.done() && !st->done) {
        st->done = true;
        routinesDirty_ = true;
        if (st->owner) st->owner->routineCount_--;
        RoutineState* p = st->parent;
        // The parent may have been stopped meanwhile and its state reused for another routine.
        // States are recycled, not deleted, before Reset, so reading it is possible, and the check
        // on wait.child confirms that it still waits for this one.
        if (p && !p->done && p->handle.promise().wait.kind == WaitKind::Child &&
            p->handle.promise().wait.child == st) {
            p->handle.promise().wait = WaitInfo{};
            // The parent goes on in the same call, so a chain of nested routines loses no frame
            // when an inner one ends.
            if (!p->running) Resume(p);
        }
    }
}

// Only marks the routine; its coroutine frame is destroyed by the next sweep, which lets a routine
// stop itself while it is running. A child it is waiting for is not stopped with it.
void Engine::Stop(RoutineHandle id) {
    if (!id) return;
    for (RoutineState* st : routines_) {
        if (st->id == id && !st->done) {
            st->done = true;
            routinesDirty_ = true;
            if (st->owner) st->owner->routineCount_--;
        }
    }
    if (!inPhase_) SweepRoutines();
}

void Engine::StopAll(Component* owner) {
    if (!owner || owner->routineCount_ <= 0) return;
    for (RoutineState* st : routines_) {
        if (st->owner == owner && !st->done) {
            st->done = true;
            routinesDirty_ = true;
            owner->routineCount_--;
        }
    }
    if (!inPhase_) SweepRoutines();
}

// A stopped or finished routine may still be in the list awaiting the sweep, so being found is not
// enough. An id no longer in the list counts as not running.
bool Engine::IsRunning(RoutineHandle id) const {
    if (!id) return false;
    for (RoutineState* st : routines_)
        if (st->id == id) return !st->done;
    return false;
}

void Engine::SweepRoutines() {
    if (!routinesDirty_) return;
    bool anyRunning = false;
    for (RoutineState* st : routines_) anyRunning |= st->running;
    // Destroying a coroutine frame that is not suspended is undefined behaviour. routinesDirty_
    // stays set, so a later call does the work.
    if (anyRunning) return;  // a routine is on the stack; sweep later
    routinesDirty_ = false;
    size_t w = 0;
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineState* st = routines_[i];
        if (st->done) {
            if (st->handle) st->handle.destroy();
            st->handle = {};
            freeStates_.push_back(st);
        } else {
            // Closes the gaps while keeping the order of the surviving routines, and with it the
            // order in which they resume.
            routines_[w++] = st;
        }
    }
    routines_.resize(w);
}

void Engine::RunRoutines() {
    // While this is set, Stop, StopAll and CancelInvokes only mark entries, so the indexes used in
    // both loops below stay valid.
    inPhase_ = true;
    // Routines started during this pass have already run their first stretch in Start; limiting
    // the loop to the old size leaves their waits for the next frame.
    size_t n = routines_.size();
    for (size_t i = 0; i < n && i < routines_.size(); ++i) {
        RoutineState* st = routines_[i];
        if (st->done || st->running) continue;
        const WaitInfo& w = st->handle.promise().wait;
        bool ready = false;
        switch (w.kind) {
            case WaitKind::None: ready = true; break;
            // Strictly greater, so a wait that recorded frame 10 is ready in frame 11 and not
            // again within frame 10.
            case WaitKind::NextFrame: ready = Time::frameCount > w.frame; break;
            case WaitKind::Seconds: ready = Time::time + 1e-7 >= w.until; break;
            case WaitKind::RealSeconds: ready = Time::realtimeSinceStartup + 1e-7 >= w.until; break;
            case WaitKind::Until: ready = w.pred(w.predCtx); break;
            // A child that finishes wakes its parent from Resume. One that was stopped does not,
            // and is noticed here through its done flag.
            case WaitKind::Child: ready = !w.child || w.child->done; break;
        }
        if (ready) Resume(st);
    }
    // Delayed calls that fell due.
    size_t m = invokes_.size();
    for (size_t i = 0; i < m && i < invokes_.size(); ++i) {
        if (invokes_[i].dead) continue;
        double now = invokes_[i].realtime ? Time::realtimeSinceStartup : Time::time;
        if (now + 1e-7 >= invokes_[i].due) {
            // Moved out and marked dead before the call, because the function may add delayed
            // calls, which can reallocate invokes_, or cancel those of its owner. The count is
            // lowered first for the same reason.
            auto fn = std::move(invokes_[i].fn);
            invokes_[i].dead = true;
            if (Component* o = invokes_[i].owner) o->invokeCount_--;
            fn();
        }
    }
    std::erase_if(invokes_, [](const Invocation& v) { return v.dead; });
    inPhase_ = false;
    SweepRoutines();
}

void Engine::AddInvoke(Component* owner, float delay, std::function<void()> fn, bool realtime) {
    // The due time is kept on the clock chosen here and must be compared with that same clock.
    // Calls on real time go on while the time scale is 0.
    double now = realtime ? Time::realtimeSinceStartup : Time::time;
    invokes_.push_back(Invocation{owner, now + delay, realtime, std::move(fn)});
    if (owner) owner->invokeCount_++;
}

void Engine::CancelInvokes(Component* owner) {
    if (!owner || owner->invokeCount_ <= 0) return;
    for (auto& v : invokes_) {
        if (v.owner == owner && !v.dead) {
            v.dead = true;
            owner->invokeCount_--;
        }
    }
    if (!inPhase_) std::erase_if(invokes_, [](const Invocation& v) { return v.dead; });
}

bool Engine::HasInvokes(const Component* owner) const { return owner && owner->invokeCount_ > 0; }

// [SECTION] frame

void Engine::MergePending() {
    // A larger capacity is reserved only when the pending components do not fit. The count of null
    // entries in pending_ is included, which at worst reserves a little too much.
    if (components_.size() + pending_.size() > components_.capacity()) {
        // Room for every component there is that the frame loop calls:
        // pooled objects register when they are first shown, one by one
        // over a long run, and must not grow the list then.
        size_t all = 0;
        for (const GameObject* g : objects_)
            for (const auto& c : g->components_) all += c->steps_ != 0;
        components_.reserve(std::max(components_.size() + pending_.size(), all));
    }
    for (Component* c : pending_) {
        if (!c) continue;
        c->slot_ = static_cast<int>(components_.size());
        components_.push_back(c);
    }
    pending_.clear();
}

void Engine::RunStarts() {
    // New components go to pending_, so components_ does not grow during this loop, but a Start
    // can turn entries to null; hence the check at each index.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (!c || c->started_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        if (c->steps_ & Component::kStepStart) c->Start();
    }
}

void Engine::Frame(double realDelta) {
    Time::frameCount++;
    Time::unscaledDeltaTime = static_cast<float>(realDelta);
    Time::realtimeSinceStartup += realDelta;
    Time::unscaledTime += realDelta;
    // A negative time scale counts as 0. Game time then stands still and adds no fixed steps,
    // while Update and real-time waits go on.
    double scaled = realDelta * static_cast<double>(std::max(0.f, Time::timeScale));
    Time::deltaTime = static_cast<float>(scaled);
    Time::time += scaled;
    Time::timeSinceLevelLoad += scaled;

    onFrameStart.Invoke();
    MergePending();
    RunStarts();

    // Fixed steps for the game time that has passed (at most 8 a frame, so a
    // long stall does not snowball).
    fixedAccumulator_ += scaled;
    const double step = Time::fixedDeltaTime;
    int steps = 0;
    // With a step of 0.02 and frames of 1/60 s, the first frame gathers 0.0167 and runs no step;
    // the second reaches 0.0333, runs one and carries 0.0133 over.
    while (fixedAccumulator_ + 1e-9 >= step && steps < 8) {
        fixedAccumulator_ -= step;
        ++steps;
        float saved = Time::deltaTime;
        Time::inFixedTimeStep = true;
        // Code that reads deltaTime during a fixed step gets the step length; the frame's own
        // value is put back afterwards.
        Time::deltaTime = Time::fixedDeltaTime;
        Time::fixedTime += step;
        onBeforePhysicsStep.Invoke();
        onPhysicsStep.Invoke();
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i];
            if (c && (c->steps_ & Component::kStepFixed) && c->started_ && c->isActiveAndEnabled()) c->FixedUpdate();
        }
        Time::inFixedTimeStep = false;
        Time::deltaTime = saved;
    }
    // After a stall of 1 s with a step of 0.02, eight steps use up 0.16 and the other 0.84 is
    // dropped, so fixedTime falls behind game time for good.
    if (steps == 8 && fixedAccumulator_ > step) fixedAccumulator_ = 0;

    // Catches components that were merged earlier but became active only during the fixed steps,
    // so they get Start before their first Update.
    RunStarts();
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c && (c->steps_ & Component::kStepUpdate) && c->started_ && c->isActiveAndEnabled()) c->Update();
    }
    RunRoutines();
    onAfterRoutines.Invoke();
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c && (c->steps_ & Component::kStepLate) && c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
    }
    RunDestroys();
    // Closing the gaps shifts indexes, so it waits until the component loops are over, and each
    // slot_ is then rewritten because Unregister relies on it.
    if (componentsHaveHoles_) {
        std::erase(components_, nullptr);
        for (size_t i = 0; i < components_.size(); ++i) components_[i]->slot_ = static_cast<int>(i);
        componentsHaveHoles_ = false;
    }
    MainThreadDispatcher::Drain();
    onEndOfFrame.Invoke();
    onRender.Invoke();
}

namespace {
// Free lists of coroutine frames by size class (64-byte steps up to 4 KiB;
// larger frames go straight to the heap).
constexpr std::size_t kFrameStep = 64;
constexpr std::size_t kFrameClasses = 64;
struct FreeFrame {
    FreeFrame* next;
};
FreeFrame* g_freeFrames[kFrameClasses] = {};
// Rounds up to whole steps: 64 bytes give class 1, 100 bytes give class 2, a block of 128. Classes
// up to 63 are pooled, so the largest pooled frame is 4032 bytes.
std::size_t FrameClass(std::size_t size) { return (size + kFrameStep - 1) / kFrameStep; }
}  // namespace

// Takes a block from the free list of its class, or allocates the full class size so that the
// block can later serve any frame of that class. The lists have no lock, so routines must be
// created and destroyed on one thread.
void* Routine::promise_type::operator new(std::size_t size) {
    std::size_t k = FrameClass(size);
    if (k >= kFrameClasses) return ::operator new(size);
    if (FreeFrame* f = g_freeFrames[k]) {
        g_freeFrames[k] = f->next;
        return f;
    }
    return ::operator new(k * kFrameStep);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    std::size_t k = FrameClass(size);
    if (k >= kFrameClasses) {
        ::operator delete(p);
        return;
    }
    // The link to the next free block is stored in the freed memory itself. Pooled blocks are kept
    // for reuse and not given back to the heap.
    auto* f = static_cast<FreeFrame*>(p);
    f->next = g_freeFrames[k];
    g_freeFrames[k] = f;
}

// Shifts each stored time by the old reading of its own clock. With game time at 12.5, a wait
// until 14 becomes a wait until 1.5, and a next-frame wait recorded in frame 100 becomes frame 0,
// ready in frame 1.
void Engine::RestartClock() {
    const double game = Time::time, real = Time::realtimeSinceStartup;
    const long long frame = Time::frameCount;
    for (RoutineState* st : routines_) {
        if (!st->handle) continue;
        WaitInfo& w = st->handle.promise().wait;
        if (w.kind == WaitKind::NextFrame) w.frame -= frame;
        else if (w.kind == WaitKind::Seconds) w.until -= game;
        else if (w.kind == WaitKind::RealSeconds) w.until -= real;
    }
    for (Invocation& v : invokes_) v.due -= v.realtime ? real : game;
    for (DelayedDestroy& d : delayedDestroys_) d.due -= game;
    fixedAccumulator_ = 0;
    Time::deltaTime = Time::unscaledDeltaTime = 0;
    Time::time = Time::unscaledTime = Time::realtimeSinceStartup = Time::timeSinceLevelLoad = Time::fixedTime = 0;
    Time::frameCount = 0;
}

void Engine::StepFrames(int n) {
    // quitRequested is checked before each frame, so a quit raised during a frame lets that frame
    // finish.
    for (int i = 0; i < n && !quitRequested; ++i) Frame(headlessStep_);
}

void Engine::StepSeconds(double realSeconds) {
    // Rounds to the nearest whole frame: at 1/60 s, 0.1 s gives 6 frames and 0.02 s gives 1.
    int n = static_cast<int>(realSeconds / headlessStep_ + 0.5);
    StepFrames(n);
}

void Engine::Reset() {
    // Roots, newest first, with their callbacks; then whatever is left.
    std::vector<GameObject*> roots;
    for (GameObject* g : objects_)
        if (!g->transform_.parent_) roots.push_back(g);
    std::sort(roots.begin(), roots.end(), [](auto* a, auto* b) { return a->serial_ > b->serial_; });
    std::vector<Weak<GameObject>> weak(roots.begin(), roots.end());
    // Runs before the lists are cleared, because OnDestroy and the clean-up after it still use the
    // routine and delayed-call lists.
    for (auto& w : weak)
        if (GameObject* g = w.get()) DestroyNow(g);
    destroyQueue_.clear();
    componentDestroyQueue_.clear();
    delayedDestroys_.clear();
    // What remains here was not ended through an owner's destruction. nextRoutineId_ is not set
    // back, so a handle kept from before the reset cannot match a new routine.
    for (RoutineState* st : routines_) {
        if (st->handle) st->handle.destroy();
        delete st;
    }
    routines_.clear();
    // States in this list hold no coroutine frame any more, as the sweep destroyed it, so only the
    // state itself is deleted.
    for (RoutineState* st : freeStates_) delete st;
    freeStates_.clear();
    invokes_.clear();
    components_.clear();
    pending_.clear();
    componentsHaveHoles_ = false;
    ctx_.clear();
    fixedAccumulator_ = 0;
    activeScene_ = 0;
    quitRequested = false;
    Time::deltaTime = Time::unscaledDeltaTime = 0;
    Time::timeScale = 1;
    Time::time = Time::unscaledTime = Time::realtimeSinceStartup = Time::timeSinceLevelLoad = Time::fixedTime = 0;
    Time::frameCount = 0;
    Time::inFixedTimeStep = false;
    onReset.Invoke();
}

}  // namespace platform
