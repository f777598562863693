#pragma once
// Scenes are built by registered builder functions, by index. A builder may
// split its work into steps (one runs per frame during an async load);
// objects built for a scene that is not yet active stay dormant (no Awake, no
// updates) until the scene activates.
//
// Activation: the old scene's objects (except those kept across loads) are
// destroyed, then the new scene's objects wake in creation order.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"

namespace platform {

class SceneBuild {
public:
    // Adds a step that runs on a later frame of an async load (at once for a
    // plain LoadScene). Steps run in order.
    void AddStep(std::function<void()> step) { steps_.push_back(std::move(step)); }

private:
    friend class SceneManager;
    std::vector<std::function<void()>> steps_;
};

using SceneBuilder = std::function<void(SceneBuild&)>;

class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;
    int sceneIndex() const { return scene_; }
    std::function<void()> completed;

private:
    friend class SceneManager;
    float progress_ = 0;
    bool done_ = false;
    bool built_ = false;
    bool started_ = false;
    int scene_ = -1;
    size_t nextStep_ = 0;
    int stagingId_ = 0;
    SceneBuild build_;
};

class SceneManager {
public:
    static void RegisterScene(int index, std::string name, SceneBuilder builder);
    static void ClearRegistry();
    // Builds and activates the scene now (the old scene ends first).
    static void LoadScene(int index);
    // Builds the scene over the next frames; it activates once built, at the
    // end of a frame, if allowSceneActivation is true (it may be set later).
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int index);
    static int GetActiveSceneIndex();
    static std::string GetActiveSceneName();
    static bool IsRegistered(int index);

    static inline Event<int> sceneLoaded;  // after a scene activated

    // Called by the engine once per frame (end of frame).
    static void Tick();
    static void Install();  // hooks Tick into the engine (idempotent)
};

}  // namespace platform
