/*
 * Builds scenes through registered builders and swaps them in for the active one. Objects are
 * created under a temporary staging id; Activate then removes the old scene and gives the new
 * objects their real index. LoadScene does all this in one call, while LoadSceneAsync queues an
 * operation that Tick advances at each end of frame.
 */
#include "platform/core/scene_manager.h"

#include <map>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"

namespace platform {
namespace {
struct SceneEntry {
    std::string name;
    SceneBuilder builder;
};
std::map<int, SceneEntry>& Registry() {
    static std::map<int, SceneEntry> r;
    return r;
}
std::vector<std::shared_ptr<AsyncOperation>>& Ops() {
    static std::vector<std::shared_ptr<AsyncOperation>> o;
    return o;
}
bool g_installed = false;

// Scene ids of dormant builds are offset so two loads of one index never mix.
int g_buildSerial = 0;
// With index 2 and serial 1 this gives 1000 + 2000 + 1 = 3001. The remainder stays within 0 to
// 999, so different indexes don't share ids.
int StagingId(int index) { return 1000 + index * 1000 + (++g_buildSerial % 1000); }

void Activate(int stagingScene, int index) {
    Engine& e = Engine::Get();
    int old = e.activeScene();
    // The old scene must go before the renumbering: when a scene is reloaded both share one index,
    // and the new objects would be destroyed too.
    e.DestroySceneNow(old);
    e.RenumberScene(stagingScene, index);
    e.SetActiveScene(index);
    // The clock is reset before waking, so code run by WakeScene already sees the new scene's time
    // and normal speed.
    Time::timeSinceLevelLoad = 0;
    Time::timeScale = 1;
    e.WakeScene(index);
    SceneManager::sceneLoaded.Invoke(index);
}
}  // namespace

void SceneManager::Install() {
    // A second subscription would run Tick twice per frame.
    if (g_installed) return;
    g_installed = true;
    Engine::Get().onEndOfFrame.Subscribe([] { SceneManager::Tick(); });
    Engine::Get().onReset.Subscribe([] { Ops().clear(); });
}

void SceneManager::RegisterScene(int index, std::string name, SceneBuilder builder) {
    Install();
    Registry()[index] = SceneEntry{std::move(name), std::move(builder)};
}
void SceneManager::ClearRegistry() { Registry().clear(); }
bool SceneManager::IsRegistered(int index) { return Registry().count(index) > 0; }

int SceneManager::GetActiveSceneIndex() { return Engine::Get().activeScene(); }
std::string SceneManager::GetActiveSceneName() {
    auto it = Registry().find(Engine::Get().activeScene());
    return it == Registry().end() ? std::string() : it->second.name;
}

void SceneManager::LoadScene(int index) {
    Install();
    auto it = Registry().find(index);
    if (it == Registry().end()) {
        Log::Error("LoadScene: no scene with index " + std::to_string(index));
        return;
    }
    Engine& e = Engine::Get();
    int staging = StagingId(index);
    SceneBuild build;
    e.PushCreateContext(staging, true, false);
    it->second.builder(build);
    for (auto& step : build.steps_) step();
    e.PopCreateContext();
    Activate(staging, index);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int index) {
    Install();
    auto op = std::make_shared<AsyncOperation>();
    op->scene_ = index;
    if (!Registry().count(index)) {
        Log::Error("LoadSceneAsync: no scene with index " + std::to_string(index));
        // The operation is returned finished but not queued, so Tick won't call its completed
        // callback.
        op->done_ = true;
        op->progress_ = 1;
        return op;
    }
    // The queue shares ownership, so the load goes on even if the caller drops the result.
    Ops().push_back(op);
    return op;
}

void SceneManager::Tick() {
    auto& ops = Ops();
    if (ops.empty()) return;
    // One load at a time, in request order: one build step per frame.
    auto op = ops.front();
    Engine& e = Engine::Get();
    int staging = 0;
    if (!op->started_) {
        op->started_ = true;
        op->nextStep_ = 0;
        staging = StagingId(op->scene_);
        op->build_ = SceneBuild{};
        e.PushCreateContext(staging, true, false);
        Registry()[op->scene_].builder(op->build_);
        e.PopCreateContext();
        op->progress_ = 0;
        op->built_ = false;
        op->stagingId_ = staging;
    }
    staging = op->stagingId_;
    if (!op->built_) {
        // With two steps the total is 3: the first tick runs the builder (progress 0.3), the
        // second and third run one step each (0.6, 0.9), and the fourth can activate.
        size_t total = op->build_.steps_.size() + 1;  // the builder call counts as the first step
        if (op->nextStep_ == 0) {
            op->nextStep_ = 1;
        } else if (op->nextStep_ < total) {
            e.PushCreateContext(staging, true, false);
            op->build_.steps_[op->nextStep_ - 1]();
            ++op->nextStep_;
            e.PopCreateContext();
        }
        op->progress_ = 0.9f * static_cast<float>(op->nextStep_) / static_cast<float>(total);
        if (op->nextStep_ >= total) {
            op->built_ = true;
            op->progress_ = 0.9f;
        }
        return;  // activation, at the earliest, at the end of the next frame
    }
    // The operation stays at the front while activation is held back, so later loads wait behind
    // it.
    if (!op->allowSceneActivation) return;
    // Removed before activation, so handlers that queue or clear loads find the list consistent;
    // the local shared pointer keeps the operation alive.
    ops.erase(ops.begin());
    Activate(staging, op->scene_);
    // Set before the callback, so completed sees a finished operation.
    op->progress_ = 1;
    op->done_ = true;
    if (op->completed) op->completed();
}

}  // namespace platform
