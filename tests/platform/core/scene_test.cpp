// Scene loading with held activation and objects kept across loads.
#include <gtest/gtest.h>

#include "platform/core/scene_manager.h"
#include "platform/core/test_harness.h"

using namespace platform;

namespace {
// Global because the components are made inside scene builders, where the test has no pointer to
// them.
int g_awakes = 0;
struct Probe : Component {
    void Awake() override { ++g_awakes; }
};
}  // namespace

TEST(Scenes, AsyncLoadHoldsActivationUntilAllowed) {
    TestHarness h;
    SceneManager::RegisterScene(0, "lobby", [](SceneBuild&) { GameObject::Create("lobbyThing"); });
    SceneManager::RegisterScene(1, "game", [](SceneBuild& b) {
        GameObject::Create("gameRoot")->AddComponent<Probe>();
        // The step is a callback that can run after the loop has moved on, so i is captured by
        // copy. With gameRoot's, the scene holds four probes.
        for (int i = 0; i < 3; ++i) b.AddStep([i] { GameObject::Create("part" + std::to_string(i))->AddComponent<Probe>(); });
    });
    SceneManager::LoadScene(0);
    auto* keeper = GameObject::Create("keeper");
    DontDestroyOnLoad(keeper);
    // Weak references test as false once their object is destroyed, so they can be checked after
    // the scene change where a raw pointer would dangle.
    Weak<GameObject> keep(keeper);
    Weak<GameObject> lobbyThing(GameObject::Find("lobbyThing"));
    // Without this the later check that the old object is gone would pass even if it had never
    // existed.
    ASSERT_TRUE(lobbyThing);

    g_awakes = 0;
    auto op = SceneManager::LoadSceneAsync(1);
    // Set before any frame runs, so the load has no chance to activate first.
    op->allowSceneActivation = false;
    float last = -1;
    for (int i = 0; i < 10; ++i) {
        h.Frame();
        EXPECT_GE(op->progress(), last);
        last = op->progress();
    }
    // Progress stops at 0.9 while activation is held; the rest belongs to the activation itself.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(g_awakes, 0);                       // built but asleep
    EXPECT_EQ(GameObject::Find("gameRoot"), nullptr);  // dormant objects are not found
    EXPECT_TRUE(lobbyThing);
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), 0);

    op->allowSceneActivation = true;
    h.Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), 1);
    EXPECT_EQ(g_awakes, 4);
    EXPECT_FALSE(lobbyThing);  // old scene gone
    EXPECT_TRUE(keep);         // kept across loads
    EXPECT_NE(GameObject::Find("part2"), nullptr);
}

TEST(Scenes, ReloadingTheActiveSceneReplacesItsObjects) {
    TestHarness h;
    SceneManager::RegisterScene(1, "game", [](SceneBuild&) { GameObject::Create("gameRoot"); });
    SceneManager::LoadScene(1);
    // If loading the active scene again did nothing, this reference would stay valid and the check
    // after the second load would fail.
    Weak<GameObject> first(GameObject::Find("gameRoot"));
    SceneManager::LoadScene(1);
    EXPECT_FALSE(first);
    EXPECT_NE(GameObject::Find("gameRoot"), nullptr);
}
