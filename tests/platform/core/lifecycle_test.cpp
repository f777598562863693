// Lifecycle order, activation, destroy and copy semantics of scene objects.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/test_harness.h"

using namespace platform;

namespace {
std::vector<std::string> g_log;

struct Recorder : Component {
    std::string tag;
    explicit Recorder(std::string t = "r") : tag(std::move(t)) {}
    void Awake() override { g_log.push_back(tag + ":Awake"); }
    void OnEnable() override { g_log.push_back(tag + ":OnEnable"); }
    void Start() override { g_log.push_back(tag + ":Start"); }
    void FixedUpdate() override { g_log.push_back(tag + ":Fixed"); }
    void Update() override { g_log.push_back(tag + ":Update"); }
    void LateUpdate() override { g_log.push_back(tag + ":Late"); }
    void OnDisable() override { g_log.push_back(tag + ":OnDisable"); }
    void OnDestroy() override { g_log.push_back(tag + ":OnDestroy"); }
};

// Spawns a new object during its Update.
struct Spawner : Component {
    bool spawned = false;
    void Update() override {
        if (spawned) return;
        spawned = true;
        GameObject::Create("child")->AddComponent<Recorder>("new");
    }
};

struct Holder : Component {
    GameObject* target = nullptr;
    Recorder* rec = nullptr;
    GameObject* outside = nullptr;
    void RemapReferences(const Remapper& m) override {
        m.Remap(target);
        m.Remap(rec);
        m.Remap(outside);
    }
};

std::vector<std::string> Take() {
    auto v = g_log;
    g_log.clear();
    return v;
}
}  // namespace

TEST(Lifecycle, OrderWithinFramesAndStartBeforeFirstUpdate) {
    TestHarness h;
    g_log.clear();
    auto* go = GameObject::Create("a");
    go->AddComponent<Recorder>("a");
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
    // Frames of 1/60 s against fixed steps of 0.02 s: the first frame has no
    // step, the second has one.
    h.Frame();
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Start", "a:Update", "a:Late"}));
    h.Frame();
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:Fixed", "a:Update", "a:Late"}));
}

TEST(Lifecycle, ObjectCreatedDuringAFrameUpdatesFromTheNext) {
    TestHarness h;
    GameObject::Create("s")->AddComponent<Spawner>();
    g_log.clear();
    h.Frame();
    EXPECT_EQ(Take(), (std::vector<std::string>{"new:Awake", "new:OnEnable"}));
    h.Frame();
    auto v = Take();
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v[0], "new:Start");
    EXPECT_NE(std::find(v.begin(), v.end(), "new:Update"), v.end());
}

TEST(Lifecycle, InactiveObjectWakesOnFirstActivationAndDisablesOnDeactivation) {
    TestHarness h;
    g_log.clear();
    auto* parent = GameObject::Create("p");
    parent->SetActive(false);
    auto* child = GameObject::Create("c", parent->transform());
    child->AddComponent<Recorder>("c");
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    h.Frames(3);
    EXPECT_TRUE(Take().empty());
    parent->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"c:Awake", "c:OnEnable"}));
    parent->SetActive(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"c:OnDisable"}));
    parent->SetActive(true);  // Awake only once
    EXPECT_EQ(Take(), (std::vector<std::string>{"c:OnEnable"}));
}

TEST(Lifecycle, DisabledComponentKeepsAwakeButSkipsUpdates) {
    TestHarness h;
    g_log.clear();
    auto* go = GameObject::Create("a");
    auto* r = go->AddComponent<Recorder>("a");
    r->SetEnabled(false);
    Take();
    h.Frames(2);
    EXPECT_TRUE(Take().empty());
    r->SetEnabled(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a:OnEnable"}));
}

TEST(Lifecycle, DestroyIsDeferredToTheEndOfTheFrame) {
    TestHarness h;
    auto* go = GameObject::Create("a");
    go->AddComponent<Recorder>("a");
    GameObject::Create("child", go->transform())->AddComponent<Recorder>("b");
    h.Frame();
    g_log.clear();
    Weak<GameObject> weak(go);
    Destroy(go);
    EXPECT_TRUE(weak);  // still there until the frame ends
    EXPECT_TRUE(g_log.empty());
    h.Frame();
    EXPECT_FALSE(weak);
    auto v = Take();
    // The frame still updated it, then disable callbacks ran before destroy callbacks.
    auto pos = [&](const std::string& s) { return std::find(v.begin(), v.end(), s) - v.begin(); };
    EXPECT_LT(pos("a:Update"), pos("a:OnDisable"));
    EXPECT_LT(pos("a:OnDisable"), pos("a:OnDestroy"));
    EXPECT_LT(pos("b:OnDisable"), pos("a:OnDestroy"));
    EXPECT_NE(pos("b:OnDestroy"), static_cast<long>(v.size()));
}

TEST(Lifecycle, DelayedDestroyUsesGameTime) {
    TestHarness h;
    auto* go = GameObject::Create("a");
    Weak<GameObject> weak(go);
    Destroy(go, 2.f);
    h.Frames(119);
    EXPECT_TRUE(weak);
    h.Frames(2);
    EXPECT_FALSE(weak);
}

TEST(Lifecycle, InstantiateCopiesTreeAndRemapsInnerReferences) {
    TestHarness h;
    g_log.clear();
    auto* outside = GameObject::Create("outside");
    auto* tmpl = GameObject::Create("tile");
    tmpl->tag = "Tile";
    tmpl->layer = 3;
    auto* part = GameObject::Create("part", tmpl->transform());
    part->transform()->SetLocalPosition({1, 2, 3});
    auto* rec = part->AddComponent<Recorder>("part");
    auto* holder = tmpl->AddComponent<Holder>();
    holder->target = part;
    holder->rec = rec;
    holder->outside = outside;
    tmpl->SetActive(false);
    Take();

    auto* parent = GameObject::Create("parent");
    parent->transform()->SetPosition({10, 0, 0});
    GameObject* copy = Instantiate(tmpl, parent->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->tag, "Tile");
    EXPECT_EQ(copy->layer, 3);
    EXPECT_FALSE(copy->activeSelf());  // copies of an inactive template stay inactive
    EXPECT_TRUE(Take().empty());       // ... and do not wake
    auto* ch = copy->GetComponent<Holder>();
    ASSERT_NE(ch, nullptr);
    EXPECT_NE(ch->target, part);
    EXPECT_EQ(ch->target, copy->transform()->Find("part")->gameObject());
    EXPECT_EQ(ch->rec, ch->target->GetComponent<Recorder>());
    EXPECT_EQ(ch->outside, outside);  // outside the copied tree: unchanged
    EXPECT_EQ(ch->target->transform()->position(), (Vector3{11, 2, 3}));
    copy->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"part:Awake", "part:OnEnable"}));
}

TEST(Transform, WorldPlacementThroughParents) {
    TestHarness h;
    auto* p = GameObject::Create("p");
    p->transform()->SetPosition({0, 0, 10});
    p->transform()->SetEulerAngles({0, 90, 0});
    p->transform()->SetLocalScale({2, 2, 2});
    auto* c = GameObject::Create("c", p->transform());
    c->transform()->SetLocalPosition({0, 0, 1});
    Vector3 w = c->transform()->position();
    EXPECT_NEAR(w.x, 2, 1e-4);
    EXPECT_NEAR(w.y, 0, 1e-4);
    EXPECT_NEAR(w.z, 10, 1e-4);
    // Re-parent keeping the world placement.
    c->transform()->SetParent(nullptr, true);
    EXPECT_NEAR(c->transform()->position().x, 2, 1e-4);
    EXPECT_NEAR(c->transform()->eulerAngles().y, 90, 1e-3);
    // Setting a world position under a moved parent.
    c->transform()->SetParent(p->transform(), false);
    c->transform()->SetPosition({4, 0, 10});
    EXPECT_NEAR(c->transform()->localPosition().z, 2, 1e-4);  // world +x is the parent's local +z
}

TEST(Transform, EulerRoundTripAndSiblingOrder) {
    for (Vector3 e : {Vector3{0, 45, 0}, Vector3{30, 0, 0}, Vector3{0, 0, 270}, Vector3{10, 200, 30}}) {
        Vector3 back = Quaternion::Euler(e).eulerAngles();
        Quaternion a = Quaternion::Euler(e), b = Quaternion::Euler(back);
        Vector3 va = a * Vector3{1, 2, 3}, vb = b * Vector3{1, 2, 3};
        EXPECT_LT((va - vb).magnitude(), 1e-4f) << e.x << "," << e.y << "," << e.z;
    }
    TestHarness h;
    auto* p = GameObject::Create("p");
    auto* a = GameObject::Create("a", p->transform());
    auto* b = GameObject::Create("b", p->transform());
    EXPECT_EQ(b->transform()->GetSiblingIndex(), 1);
    b->transform()->SetAsFirstSibling();
    EXPECT_EQ(p->transform()->GetChild(0), b->transform());
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
}

// Watchers of a transform (colliders) are told of every move, each once, in
// the order they came, whichever of them left in between.
struct Watcher : Component {
    std::string tag;
    std::vector<std::string>* told = nullptr;
    void OnTransformChanged() override { told->push_back(tag); }
};

TEST(Transform, WatchersAreToldInTheOrderTheyCameAfterAnyLeaves) {
    struct Case {
        const char* steps;  // +x adds watcher x, -x removes it
        const char* told;   // who hears the next move, in order
    } cases[] = {
        {"+a", "a"},
        {"+a+a", "a"},            // added twice, told once
        {"+a+b+c", "abc"},
        {"+a+b+c-a", "bc"},       // the first leaves: the rest keep their order
        {"+a+b+c-b", "ac"},
        {"+a+b-a+a", "ba"},       // back at the end
        {"+a-a", ""},
        {"+a-a-a+b", "b"},        // removed twice, or never added: no harm
        {"-c+a+b-a-b+c", "c"},
    };
    for (const Case& c : cases) {
        TestHarness h;
        std::vector<std::string> told;
        auto* g = GameObject::Create("g");
        std::map<char, Watcher*> watchers;
        for (char name : std::string("abc")) {
            watchers[name] = g->AddComponent<Watcher>();
            watchers[name]->tag = std::string(1, name);
            watchers[name]->told = &told;
        }
        const std::string steps = c.steps;
        for (size_t i = 0; i + 1 < steps.size(); i += 2) {
            if (steps[i] == '+') g->transform()->AddWatcher(watchers[steps[i + 1]]);
            else g->transform()->RemoveWatcher(watchers[steps[i + 1]]);
        }
        g->transform()->SetLocalPosition({1, 2, 3});
        std::string heard;
        for (const std::string& t : told) heard += t;
        EXPECT_EQ(heard, c.told) << c.steps;
        for (auto& [name, w] : watchers) g->transform()->RemoveWatcher(w);
    }
}

TEST(Event, SubscribeAndUnsubscribeDuringDispatch) {
    Event<int> ev;
    std::vector<std::string> calls;
    EventHandle second = 0;
    EventHandle first = ev.Subscribe([&](int v) {
        calls.push_back("first" + std::to_string(v));
        ev.Unsubscribe(second);                                    // removes a later listener
        ev.Subscribe([&](int w) { calls.push_back("late" + std::to_string(w)); });  // not called now
    });
    second = ev.Subscribe([&](int v) { calls.push_back("second" + std::to_string(v)); });
    ev.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first1"}));
    ev.Unsubscribe(first);
    calls.clear();
    ev.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"late2"}));
}

// A listener that subscribes while it runs keeps running on its own captures:
// the slots being dispatched do not move under it. (The listener is small
// enough to live inside its slot, so a moved slot would leave it in freed
// memory.)
TEST(Event, AListenerThatSubscribesWhileRunningStillReadsItsOwnCaptures) {
    struct Context {
        Event<> ev;
        std::vector<int> seen;
        int added = 0;
    } c;
    c.ev.Subscribe([tag = 12345, ctx = &c] {
        for (int i = 0; i < 8; ++i) ctx->ev.Subscribe([ctx] { ++ctx->added; });
        ctx->seen.push_back(tag);  // read after the subscriptions above
    });
    c.ev.Invoke();
    EXPECT_EQ(c.seen, (std::vector<int>{12345}));
    EXPECT_EQ(c.added, 0);  // the new listeners wait for the next dispatch
    EXPECT_EQ(c.ev.ListenerCount(), 9u);
    c.ev.Invoke();
    EXPECT_EQ(c.added, 8);
    EXPECT_EQ(c.seen, (std::vector<int>{12345, 12345}));
}

// Added and then removed inside one dispatch: never called.
TEST(Event, AListenerAddedAndRemovedDuringOneDispatchIsNeverCalled) {
    Event<> ev;
    int lateCalls = 0;
    EventHandle first = ev.Subscribe([&] {
        EventHandle late = ev.Subscribe([&] { ++lateCalls; });
        ev.Unsubscribe(late);
    });
    ev.Invoke();
    ev.Unsubscribe(first);
    ev.Invoke();
    EXPECT_EQ(lateCalls, 0);
    EXPECT_EQ(ev.ListenerCount(), 0u);
}
