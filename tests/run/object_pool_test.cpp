// Pools: sizes after Init, growth on demand, first-in first-out reuse,
// cached component lookups and caller errors that leave the pool intact.
#include <gtest/gtest.h>

#include "platform/core/test_harness.h"
#include "run/object_pool.h"

using namespace platform;
using namespace Mewlark;

namespace {
// Runs both pools over real game objects, checking them through their active and inactive
// collections, their total count and the error log. A fixture makes an inactive template carrying
// a component, plus the parent that pooled objects hang under. Each test builds the fixture before
// its pool, so the pool is destroyed while the harness still stands. The component pool is driven
// in two stages: warming up creates objects, and only after Init are components handed out.
struct Marker : Component {
    int id = 0;
};
struct Fixture {
    TestHarness h;
    GameObject* tmpl;
    GameObject* parent;
    Fixture() {
        tmpl = GameObject::Create("tile");
        tmpl->AddComponent<Marker>();
        tmpl->SetActive(false);
        parent = GameObject::Create("pool");
    }
};
}  // namespace

TEST(ObjectPool, InitTopsUpToCapacityPlusOneAndLeavesAllIdle) {
    Fixture f;
    ObjectPool pool;
    pool.Init(f.tmpl, f.parent->transform(), 100);
    EXPECT_EQ(pool.inactiveList().size(), 101u);
    EXPECT_TRUE(pool.activeList().empty());
    for (GameObject* g : pool.inactiveList()) {
        EXPECT_FALSE(g->activeSelf());
        EXPECT_EQ(g->transform()->parent(), f.parent->transform());
    }
    // A second Init keeps what exists, takes back what is out, and creates none.
    GameObject* out = pool.GetObject();
    // Two objects are now out and 99 idle; the next Init must reach 101 by taking those two back,
    // not by making more.
    pool.GetObject();
    pool.Init(f.tmpl, f.parent->transform(), 100);
    EXPECT_EQ(pool.TotalCount(), 101u);
    EXPECT_TRUE(pool.activeList().empty());
    EXPECT_FALSE(out->activeSelf());
    // A smaller capacity never trims: 51 objects would do, yet the 101 already made stay.
    pool.Init(f.tmpl, f.parent->transform(), 50);
    EXPECT_EQ(pool.TotalCount(), 101u);
}

TEST(ObjectPool, GrowsOnDemandAndReusesFirstInFirstOut) {
    Fixture f;
    ObjectPool pool;
    pool.Init(f.tmpl, f.parent->transform(), 1);  // 2 objects
    GameObject* a = pool.GetObject();
    GameObject* b = pool.GetObject();
    EXPECT_TRUE(a->activeSelf());
    GameObject* c = pool.GetObject();  // none idle: one more is made
    EXPECT_EQ(pool.TotalCount(), 3u);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    // All three objects are out here, so the idle queue holds just b, then a. Last-in first-out
    // reuse would hand out a first and fail below.
    pool.DeactiveObject(b);
    pool.DeactiveObject(a);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(pool.GetObject(), b);  // given back first, handed out first
    EXPECT_EQ(pool.GetObject(), a);
}

TEST(ObjectPool, CallerErrorsLeaveBothCollectionsUnchanged) {
    Fixture f;
    ObjectPool pool;
    pool.Init(f.tmpl, f.parent->transform(), 2);
    GameObject* a = pool.GetObject();
    pool.DeactiveObject(a);
    // The test compares against this starting count, so only the errors raised by the two refused
    // calls matter.
    long errors = Log::Count(LogLevel::Error);
    pool.DeactiveObject(a);  // twice
    GameObject* stranger = GameObject::Create("stranger");
    pool.DeactiveObject(stranger);
    EXPECT_EQ(Log::Count(LogLevel::Error), errors + 2);
    EXPECT_EQ(pool.inactiveList().size(), 3u);
    EXPECT_TRUE(pool.activeList().empty());
    // The refusal comes before any change to the object, so a stranger is not even switched off.
    EXPECT_TRUE(stranger->activeSelf());
    // Three distinct objects come out: no duplicate entered the queue.
    GameObject* x = pool.GetObject();
    GameObject* y = pool.GetObject();
    GameObject* z = pool.GetObject();
    EXPECT_TRUE(x != y && y != z && x != z);
    EXPECT_EQ(pool.TotalCount(), 3u);
}

TEST(ComponentObjectPool, CachesComponentsAndRefusesBeforeInit) {
    Fixture f;
    ComponentObjectPool<Marker> pool;
    pool.PreInit(f.tmpl, f.parent->transform(), 100);
    // The larger request only adds the difference: 101 objects exist and 201 are wanted, so 100
    // are made.
    pool.PreInit(f.tmpl, f.parent->transform(), 200);
    EXPECT_EQ(pool.TotalCount(), 201u);
    long errors = Log::Count(LogLevel::Error);
    EXPECT_EQ(pool.GetComponentObject(), nullptr);
    EXPECT_EQ(Log::Count(LogLevel::Error), errors + 1);
    // The refused request must not leave an object marked as out, since the caller got null and
    // could never give it back.
    EXPECT_TRUE(pool.activeList().empty());

    pool.Init(f.tmpl, f.parent->transform(), 1);  // keeps the 201
    EXPECT_EQ(pool.TotalCount(), 201u);
    ComponentObjectPool<Marker> small;
    small.Init(f.tmpl, f.parent->transform(), 0);  // one object: every hand-out recycles it
    Marker* m1 = small.GetComponentObject();
    ASSERT_NE(m1, nullptr);
    // The value marks this very component, so finding 7 after the second hand-out shows it was
    // neither replaced nor reset.
    m1->id = 7;
    small.DeactiveObject(m1->gameObject());
    Marker* m2 = small.GetComponentObject();
    EXPECT_EQ(m2, m1);
    EXPECT_EQ(m2->id, 7);
    // Two hand-outs of the same object share one cache entry; a lookup stored per hand-out would
    // give 2.
    EXPECT_EQ(small.componentPool.size(), 1u);
}
