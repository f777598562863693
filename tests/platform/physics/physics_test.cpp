// Index of this file:
// [SECTION] contacts
// [SECTION] triggers
// [SECTION] queries
// [SECTION] bodies

// Physics layer: bodies, contacts and triggers, scene queries, colliders that
// follow pooled objects, stepping with the time scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/test_harness.h"
#include "platform/physics/physics.h"

using namespace platform;

namespace {

constexpr int kGroundLayer = 8;
constexpr int kFishLayer = 9;

// Records the contact callbacks its object receives.
struct ContactLog : Component {
    std::vector<std::string> events;
    std::vector<Collision> collisionEnters;
    void OnCollisionEnter(const Collision& c) override {
        events.push_back("CollisionEnter:" + c.gameObject->name);
        collisionEnters.push_back(c);
    }
    void OnCollisionExit(const Collision& c) override { events.push_back("CollisionExit:" + c.gameObject->name); }
    void OnTriggerEnter(Collider* o) override { events.push_back("TriggerEnter:" + o->gameObject()->name); }
    void OnTriggerExit(Collider* o) override { events.push_back("TriggerExit:" + o->gameObject()->name); }
    int Count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
};

// Sets the body's velocity at every physics step, keeping the vertical speed
// the body has (like the cat's controller).
struct Driver : Component {
    Rigidbody* body = nullptr;
    Vector3 velocity;
    bool keepVertical = true;
    void FixedUpdate() override {
        Vector3 v = velocity;
        if (keepVertical) v.y = body->velocity().y;
        body->SetVelocity(v);
    }
};

struct Fixture {
    TestHarness h;
    Fixture() {
        LayerMask::Define(kGroundLayer, "PlayerGroundCheck");
        LayerMask::Define(kFishLayer, "Fish");
    }
};

BoxCollider* Box(const std::string& name, Vector3 pos, Vector3 size, bool trigger = false, int layer = 0,
                 Transform* parent = nullptr) {
    GameObject* g = GameObject::Create(name, parent);
    g->layer = layer;
    g->transform()->SetPosition(pos);
    auto* c = g->AddComponent<BoxCollider>();
    c->SetSize(size);
    c->SetIsTrigger(trigger);
    return c;
}

struct Body {
    GameObject* go;
    Rigidbody* rb;
    BoxCollider* col;
    ContactLog* log;
};

// A dynamic 0.8 box body that does not turn.
Body MakeBody(const std::string& name, Vector3 pos, bool gravity = true) {
    GameObject* g = GameObject::Create(name);
    g->transform()->SetPosition(pos);
    auto* rb = g->AddComponent<Rigidbody>();
    rb->SetUseGravity(gravity);
    rb->SetFreezeRotation(true);
    auto* col = g->AddComponent<BoxCollider>();
    col->SetSize({0.8f, 0.8f, 0.8f});
    col->SetFriction(0);
    return Body{g, rb, col, g->AddComponent<ContactLog>()};
}

Driver* Drive(Body& b, Vector3 v, bool keepVertical = true) {
    auto* d = b.go->AddComponent<Driver>();
    d->body = b.rb;
    d->velocity = v;
    d->keepVertical = keepVertical;
    b.rb->SetVelocity(v);
    return d;
}

}  // namespace

// [SECTION] contacts

TEST(PhysicsContacts, BodyComesToRestOnABoxAndReportsOneStart) {
    Fixture f;
    BoxCollider* ground = Box("ground", {0, 0, 0}, {10, 1, 10});
    auto* groundLog = ground->gameObject()->AddComponent<ContactLog>();
    Body cat = MakeBody("cat", {0, 2, 0});

    f.h.Seconds(2);

    EXPECT_NEAR(cat.go->transform()->position().y, 0.5f + 0.4f, 0.03f);
    EXPECT_NEAR(cat.rb->velocity().magnitude(), 0.f, 0.05f);
    EXPECT_EQ(cat.log->events, std::vector<std::string>{"CollisionEnter:ground"});
    EXPECT_EQ(groundLog->events, std::vector<std::string>{"CollisionEnter:cat"});
    ASSERT_EQ(cat.log->collisionEnters.size(), 1u);
    const Collision& c = cat.log->collisionEnters[0];
    EXPECT_EQ(c.collider, ground);
    EXPECT_EQ(c.rigidbody, nullptr);
    ASSERT_GE(c.contactCount, 1);
    EXPECT_GT(c.GetContact(0).normal.y, 0.95f);  // from the ground towards the cat
    // Found at the start of a step, after a fall of up to 0.1 into the top.
    EXPECT_NEAR(c.GetContact(0).point.y, 0.5f, 0.06f);
    EXPECT_LT(c.relativeVelocity.y, -4.f);  // the speed it landed with (about 4.6 after 1.1)
    // The ground sees the same contact from its side.
    ASSERT_EQ(groundLog->collisionEnters.size(), 1u);
    EXPECT_EQ(groundLog->collisionEnters[0].rigidbody, cat.rb);
    EXPECT_LT(groundLog->collisionEnters[0].GetContact(0).normal.y, -0.95f);
    EXPECT_GT(groundLog->collisionEnters[0].relativeVelocity.y, 4.f);
}

TEST(PhysicsContacts, SlidingIntoAWallStartsOneCollisionOnEveryObjectInvolved) {
    Fixture f;
    Box("ground", {0, 0, 10}, {10, 1, 30});
    BoxCollider* wall = Box("wall", {0, 1.5f, 6}, {10, 2, 1});
    wall->gameObject()->tag = "TileWall";
    auto* wallLog = wall->gameObject()->AddComponent<ContactLog>();
    // The body's collider sits on a child: both the child and the body's
    // object get the callbacks.
    GameObject* cat = GameObject::Create("cat");
    cat->transform()->SetPosition({0, 0.9f, 0});
    auto* rb = cat->AddComponent<Rigidbody>();
    rb->SetFreezeRotation(true);
    auto* catLog = cat->AddComponent<ContactLog>();
    BoxCollider* shape = Box("shape", {0, 0.9f, 0}, {0.8f, 0.8f, 0.8f}, false, 0, cat->transform());
    shape->SetFriction(0);
    auto* shapeLog = shape->gameObject()->AddComponent<ContactLog>();
    Body b{cat, rb, shape, catLog};
    Drive(b, {0, 0, 8});

    f.h.Seconds(2);

    EXPECT_EQ(shape->attachedRigidbody(), rb);
    for (ContactLog* log : {catLog, shapeLog}) {
        EXPECT_EQ(log->Count("CollisionEnter:wall"), 1);
        EXPECT_EQ(log->Count("CollisionEnter:ground"), 1);
        EXPECT_EQ(log->Count("CollisionExit:wall"), 0);
    }
    EXPECT_EQ(wallLog->events, std::vector<std::string>{"CollisionEnter:shape"});
    ASSERT_FALSE(wallLog->collisionEnters.empty());
    EXPECT_EQ(wallLog->collisionEnters[0].rigidbody, rb);
    // Stopped at the wall's face (z 5.5) with its front (0.4 ahead).
    float z = cat->transform()->position().z;
    EXPECT_NEAR(z, 5.1f, 0.06f);
    const Collision* hit = nullptr;
    for (auto& c : catLog->collisionEnters)
        if (c.collider == wall) hit = &c;
    ASSERT_NE(hit, nullptr);
    EXPECT_LT(hit->GetContact(0).normal.z, -0.95f);
}

TEST(PhysicsContacts, NoCallbacksBetweenStaticCollidersOrForKinematicAgainstStatic) {
    Fixture f;
    BoxCollider* a = Box("a", {0, 0, 0}, {2, 2, 2});
    BoxCollider* b = Box("b", {0.5f, 0, 0}, {2, 2, 2});
    auto* la = a->gameObject()->AddComponent<ContactLog>();
    auto* lb = b->gameObject()->AddComponent<ContactLog>();
    // A kinematic body overlapping a solid static box reports nothing; the
    // trigger it overlaps does report.
    Body k = MakeBody("kin", {0, 0.5f, 0}, false);
    k.rb->SetIsKinematic(true);
    Box("fish", {0, 0.5f, 0.3f}, {0.5f, 0.5f, 0.5f}, true);
    f.h.Seconds(0.5);
    EXPECT_EQ(la->Count("CollisionEnter:b"), 0);
    EXPECT_EQ(lb->Count("CollisionEnter:a"), 0);
    EXPECT_EQ(k.log->events, std::vector<std::string>{"TriggerEnter:fish"});
    // Kinematic: no gravity, moved only by its transform.
    EXPECT_FLOAT_EQ(k.go->transform()->position().y, 0.5f);
}

// [SECTION] triggers

TEST(PhysicsTriggers, TriggerIsEnteredOnceAndNeverPushes) {
    Fixture f;
    Body cat = MakeBody("cat", {0, 1, 0}, false);
    Drive(cat, {0, 0, 10});
    BoxCollider* fish = Box("fish", {0, 1, 3}, {1, 1, 1}, true);
    fish->gameObject()->tag = "Fish";
    auto* fishLog = fish->gameObject()->AddComponent<ContactLog>();

    f.h.Seconds(1);

    EXPECT_EQ(cat.log->events, (std::vector<std::string>{"TriggerEnter:fish", "TriggerExit:fish"}));
    EXPECT_EQ(fishLog->events, (std::vector<std::string>{"TriggerEnter:cat", "TriggerExit:cat"}));
    EXPECT_NEAR(cat.rb->velocity().z, 10.f, 1e-3f);
    EXPECT_NEAR(cat.go->transform()->position().z, 10.f, 0.25f);

    // Back to its pool and out again in the same frame at the same place,
    // while the cat is inside it: that is a new entry too.
    fish->transform()->SetPosition(cat.go->transform()->position());
    f.h.Frames(2);
    ASSERT_EQ(cat.log->Count("TriggerEnter:fish"), 2);
    fish->gameObject()->SetActive(false);
    fish->gameObject()->SetActive(true);
    fish->transform()->SetPosition(cat.go->transform()->position() + Vector3{0, 0, 0.3f});
    f.h.Frames(2);
    EXPECT_EQ(cat.log->Count("TriggerEnter:fish"), 3);
    f.h.Seconds(0.5);
    ASSERT_EQ(cat.log->Count("TriggerExit:fish"), 2);  // the pooled one left without an exit

    // Handed back to its pool and placed ahead again: a new entry.
    fish->gameObject()->SetActive(false);
    fish->transform()->SetPosition({0, 1, cat.go->transform()->position().z + 3});
    fish->gameObject()->SetActive(true);
    f.h.Seconds(1);
    EXPECT_EQ(cat.log->Count("TriggerEnter:fish"), 4);
    EXPECT_EQ(cat.log->Count("TriggerExit:fish"), 3);
    // Destroyed while the cat is inside it: no callback, nothing left behind.
    fish->transform()->SetPosition(cat.go->transform()->position());
    f.h.Frames(2);
    ASSERT_EQ(cat.log->Count("TriggerEnter:fish"), 5);
    Destroy(fish->gameObject());
    f.h.Frames(3);
    EXPECT_EQ(cat.log->Count("TriggerExit:fish"), 3);
}

// A fish that goes back to its pool from its own trigger callback.
struct PooledFish : Component {
    int taken = 0;
    void OnTriggerEnter(Collider*) override {
        ++taken;
        gameObject()->SetActive(false);
    }
};

TEST(PhysicsTriggers, ObjectDeactivatedInItsCallbackLeavesQuietly) {
    // Either side may be called first; run it with the fish made before and
    // after the cat.
    for (bool fishFirst : {true, false}) {
        SCOPED_TRACE(fishFirst ? "fish made first" : "cat made first");
        Fixture f;
        std::vector<PooledFish*> fish;
        auto makeFish = [&] {
            for (int i = 0; i < 5; ++i) {
                BoxCollider* c = Box("fish" + std::to_string(i), {0, 1, 2.f + 0.2f * static_cast<float>(i)},
                                     {0.5f, 0.5f, 0.5f}, true);
                fish.push_back(c->gameObject()->AddComponent<PooledFish>());
            }
        };
        if (fishFirst) makeFish();
        Body cat = MakeBody("cat", {0, 1, 0}, false);
        Drive(cat, {0, 0, 10});
        if (!fishFirst) makeFish();
        f.h.Seconds(1);
        for (PooledFish* p : fish) EXPECT_EQ(p->taken, 1);
        // The cat hears of every one, even when the fish's own handler ran
        // first and switched it off; leaving by deactivation sends no exit.
        EXPECT_EQ(static_cast<int>(cat.log->events.size()), 5);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(cat.log->Count("TriggerEnter:fish" + std::to_string(i)), 1);
    }
}

TEST(PhysicsTriggers, PassingCloseByIsNotTouching) {
    Fixture f;
    Body cat = MakeBody("cat", {0, 1, 0}, false);
    Drive(cat, {0, 0, 10});
    // A trigger ball on a child of the cat (like the magnet's area), radius
    // 0.5 around x 0: Bullet keeps contact points for such a sphere up to 0.02
    // away from a box, but a gap is not a touch.
    GameObject* magnet = GameObject::Create("magnet", cat.go->transform());
    magnet->transform()->SetLocalPosition({0, 0, 0});
    magnet->AddComponent<SphereCollider>()->SetIsTrigger(true);
    auto* magnetLog = magnet->AddComponent<ContactLog>();
    Box("post", {1.005f, 1, 5}, {1, 2, 1});       // 0.005 beside the ball
    Box("stone", {-1.01f, 1, 8}, {1, 1, 1});      // 0.01 beside the ball
    f.h.Seconds(1.5);
    EXPECT_GT(cat.go->transform()->position().z, 12.f);
    EXPECT_TRUE(cat.log->events.empty()) << cat.log->events.front();
    EXPECT_TRUE(magnetLog->events.empty()) << magnetLog->events.front();
}

TEST(PhysicsTriggers, BlockerTurnedIntoATriggerLetsTheBodyPass) {
    Fixture f;
    Body cat = MakeBody("cat", {0, 1, 0}, false);
    Drive(cat, {0, 0, 10});
    BoxCollider* tree = Box("tree", {0, 1, 4}, {1, 2, 1});
    tree->gameObject()->tag = "Blocker";
    // Invincibility starts before the cat gets there.
    f.h.Frames(3);
    tree->SetIsTrigger(true);
    f.h.Seconds(1);
    EXPECT_GT(cat.go->transform()->position().z, 8.f);
    EXPECT_EQ(cat.log->Count("CollisionEnter:tree"), 0);
    EXPECT_EQ(cat.log->Count("TriggerEnter:tree"), 1);

    // Solid again once it ends: the next one stops the cat.
    BoxCollider* stone = Box("stone", {0, 1, cat.go->transform()->position().z + 3}, {1, 2, 1}, true);
    stone->SetIsTrigger(false);
    f.h.Seconds(1);
    EXPECT_EQ(cat.log->Count("CollisionEnter:stone"), 1);
    EXPECT_LT(cat.go->transform()->position().z, stone->transform()->position().z);
}

TEST(PhysicsTriggers, KindChangedWhileTouchingReportsNothingUntilEnteredAgain) {
    Fixture f;
    Body cat = MakeBody("cat", {0, 1, 0}, false);
    Driver* d = Drive(cat, {0, 0, 5});
    BoxCollider* tree = Box("tree", {0, 1, 2}, {1, 2, 1});
    f.h.Seconds(1);  // pressed against it
    ASSERT_EQ(cat.log->events, std::vector<std::string>{"CollisionEnter:tree"});

    tree->SetIsTrigger(true);
    d->velocity = {0, 0, 1};
    f.h.Seconds(0.5);  // now inside it, then through
    EXPECT_EQ(cat.log->events, std::vector<std::string>{"CollisionEnter:tree"});
    f.h.Seconds(1.5);
    EXPECT_GT(cat.go->transform()->position().z, 3.f);
    EXPECT_EQ(cat.log->events, std::vector<std::string>{"CollisionEnter:tree"});

    // Back through it: a fresh entry as a trigger.
    d->velocity = {0, 0, -5};
    f.h.Seconds(1);
    EXPECT_EQ(cat.log->Count("TriggerEnter:tree"), 1);
    EXPECT_EQ(cat.log->Count("TriggerExit:tree"), 1);
}

// [SECTION] queries

TEST(PhysicsQueries, BoxCastDownReturnsTheTopOfATile) {
    Fixture f;
    // A tile at row 10 of the run: top face at y 9.
    GameObject* tile = GameObject::Create("tile");
    tile->transform()->SetPosition({0, 8, 20});
    BoxCollider* top = Box("top", {0, 8, 20}, {2, 0.2f, 2}, false, kGroundLayer, tile->transform());
    top->SetCenter({0, 0.9f, 0});
    BoxCollider* below = Box("below", {0, 0, 20}, {2, 1, 2}, false, kGroundLayer);
    const int mask = LayerMask::GetMask({"PlayerGroundCheck"});
    const Vector3 half{0.3f, 0.05f, 0.3f};

    struct Case {
        const char* what;
        Vector3 from;
        Quaternion rot;
        float maxDistance;
        Collider* expect;
        float distance;
        float pointY;
    } cases[] = {
        {"straight down", {0, 10.5f, 20}, Quaternion::identity(), 100, top, 1.45f, 9.f},
        {"turned box", {0.5f, 10.5f, 20.5f}, Quaternion::Euler(0, 45, 0), 100, top, 1.45f, 9.f},
        {"too short", {0, 10.5f, 20}, Quaternion::identity(), 1.4f, nullptr, 0, 0},
        {"starts inside the top: the one below", {0, 9.f, 20}, Quaternion::identity(), 100, below, 8.45f, 0.5f},
        {"off the side", {3, 10.5f, 20}, Quaternion::identity(), 100, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        bool got = Physics::BoxCast(c.from, half, Vector3::down(), hit, c.rot, c.maxDistance, mask);
        EXPECT_EQ(got, c.expect != nullptr);
        EXPECT_EQ(hit.collider, c.expect);
        if (!c.expect) continue;
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
        EXPECT_NEAR(hit.point.y, c.pointY, 2e-3f);
        EXPECT_GT(hit.normal.y, 0.99f);
    }
}

TEST(PhysicsQueries, LayerMasksExcludeOtherLayers) {
    Fixture f;
    // A fish straight ahead on its layer, and a ground box nearer on another.
    BoxCollider* fish = Box("fish", {0, 1, 10}, {1, 1, 1}, true, kFishLayer);
    BoxCollider* ground = Box("ground", {0, 1, 5}, {1, 1, 1}, false, kGroundLayer);
    const int fishMask = 1 << kFishLayer;
    const int groundMask = 1 << kGroundLayer;
    const int otherMask = 1 << 12;

    struct Query {
        const char* name;
        Collider* (*run)(int mask);
    } queries[] = {
        {"Raycast", [](int m) -> Collider* {
             RaycastHit h;
             return Physics::Raycast({0, 1, 0}, Vector3::forward(), h, 100, m) ? h.collider : nullptr;
         }},
        {"RaycastNonAlloc", [](int m) -> Collider* {
             std::array<RaycastHit, 4> buf;
             return Physics::RaycastNonAlloc({0, 1, 0}, Vector3::forward(), buf, 100, m) ? buf[0].collider : nullptr;
         }},
        {"BoxCast", [](int m) -> Collider* {
             RaycastHit h;
             return Physics::BoxCast({0, 1, 0}, {0.2f, 0.2f, 0.2f}, Vector3::forward(), h,
                                     Quaternion::identity(), 100, m)
                        ? h.collider
                        : nullptr;
         }},
        {"OverlapBox", [](int m) -> Collider* {
             auto v = Physics::OverlapBox({0, 1, 7.5f}, {0.5f, 0.5f, 3}, Quaternion::identity(), m);
             return v.size() == 1 ? v[0] : nullptr;
         }},
        {"OverlapSphereNonAlloc", [](int m) -> Collider* {
             std::array<Collider*, 4> buf{};
             return Physics::OverlapSphereNonAlloc({0, 1, 7.5f}, 2.8f, buf, m) == 1 ? buf[0] : nullptr;
         }},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.name);
        EXPECT_EQ(q.run(fishMask), fish);
        EXPECT_EQ(q.run(groundMask), ground);
        EXPECT_EQ(q.run(otherMask), nullptr);
    }
    EXPECT_TRUE(Physics::CheckBox({0, 1, 10}, {0.2f, 0.2f, 0.2f}, Quaternion::identity(), fishMask));
    EXPECT_FALSE(Physics::CheckBox({0, 1, 10}, {0.2f, 0.2f, 0.2f}, Quaternion::identity(), groundMask));
    // Triggers can be left out of a query.
    EXPECT_FALSE(Physics::CheckBox({0, 1, 10}, {0.2f, 0.2f, 0.2f}, Quaternion::identity(), fishMask,
                                   QueryTriggerInteraction::Ignore));
    Physics::queriesHitTriggers = false;
    EXPECT_FALSE(Physics::CheckSphere({0, 1, 10}, 0.2f, fishMask));
    EXPECT_TRUE(Physics::CheckSphere({0, 1, 10}, 0.2f, fishMask, QueryTriggerInteraction::Collide));
}

TEST(PhysicsQueries, PooledColliderMovedAheadIsNoLongerHitAtItsOldPlace) {
    Fixture f;
    // A pooled tile: a root with its colliders on children.
    GameObject* tile = GameObject::Create("tile");
    tile->transform()->SetPosition({2, 8, 20});
    Box("top", {2, 9, 20}, {2, 0.2f, 2}, false, kGroundLayer, tile->transform());
    GameObject* walls = GameObject::Create("walls", tile->transform());
    walls->transform()->SetLocalPosition({0, 0, 0});
    BoxCollider* side = Box("side", {3, 8, 20}, {0.2f, 2, 2}, false, 0, walls->transform());
    const int ground = 1 << kGroundLayer;
    auto topAt = [&](float z) { return Physics::CheckBox({2, 9, z}, {0.2f, 0.05f, 0.2f}, Quaternion::identity(), ground); };
    ASSERT_TRUE(topAt(20));

    // 100 rows ahead (2 units a row), with no step in between.
    tile->transform()->SetPosition({2, 8, 220});
    EXPECT_FALSE(topAt(20));
    EXPECT_TRUE(topAt(220));
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({2, 20, 220}, Vector3::down(), hit, 100, ground));
    EXPECT_NEAR(hit.point.y, 9.1f, 1e-3f);
    EXPECT_FALSE(Physics::Raycast({2, 20, 20}, Vector3::down(), 100, ground));

    // Back to the pool (inactive): gone; out again somewhere else: there.
    tile->SetActive(false);
    EXPECT_FALSE(topAt(220));
    tile->transform()->SetPosition({2, 8, 300});
    tile->SetActive(true);
    EXPECT_TRUE(topAt(300));
    EXPECT_FALSE(topAt(220));

    // Stretched walls (the tile scales its wall holder to its height).
    auto sideHitsAt = [&](float y) { return Physics::CheckBox({3, y, 300}, {0.05f, 0.05f, 0.05f}); };
    EXPECT_FALSE(sideHitsAt(5.5f));
    walls->transform()->SetLocalScale({1, 4, 1});
    EXPECT_TRUE(sideHitsAt(5.5f));
    EXPECT_EQ(side->WorldHalfExtents().y, 4.f);

    // Re-parented under a holder elsewhere: follows its new parent.
    GameObject* holder = GameObject::Create("holder");
    holder->transform()->SetPosition({0, 0, 500});
    tile->transform()->SetParent(holder->transform(), false);
    EXPECT_TRUE(Physics::CheckBox({2, 9, 800}, {0.2f, 0.05f, 0.2f}, Quaternion::identity(), ground));
    EXPECT_FALSE(topAt(300));
}

TEST(PhysicsQueries, OverlapSphereFillsOnlyTheCallersBuffer) {
    Fixture f;
    for (int i = 0; i < 30; ++i)
        Box("fish", {static_cast<float>(i % 6) - 2.5f, 1, static_cast<float>(i / 6)}, {0.3f, 0.3f, 0.3f}, true, kFishLayer);
    Box("far fish", {0, 1, 40}, {0.3f, 0.3f, 0.3f}, true, kFishLayer);
    std::array<Collider*, 21> buf{};
    const int fishMask = LayerMask::GetMask({"Fish"});
    // Room for 20 of the 30 in range: 20 distinct ones, the slot past them untouched.
    int n = Physics::OverlapSphereNonAlloc({0, 1, 2}, 8, std::span<Collider*>(buf.data(), 20), fishMask);
    EXPECT_EQ(n, 20);
    EXPECT_EQ(buf[20], nullptr);
    std::vector<Collider*> seen(buf.begin(), buf.begin() + 20);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    for (Collider* c : seen) EXPECT_LT(Vector3::Distance(c->WorldCenter(), {0, 1, 2}), 8.5f);
    // A small sphere finds only those it touches.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({-2.5f, 1, 0}, 0.5f, buf, fishMask), 1);
    EXPECT_EQ(Physics::OverlapSphere({0, 1, 2}, 8, fishMask).size(), 30u);
}

TEST(PhysicsQueries, RaycastNonAllocKeepsTheNearestHitsInOrder) {
    Fixture f;
    // Twelve boxes along the ray, made in a scrambled order: box k stands at
    // z 2 + 3k.
    const int order[] = {7, 2, 11, 0, 5, 9, 3, 10, 1, 6, 8, 4};
    std::vector<BoxCollider*> boxes(12);
    for (int k : order) boxes[static_cast<size_t>(k)] = Box("b" + std::to_string(k), {0, 0, 2.f + 3.f * static_cast<float>(k)}, {1, 1, 1});

    std::array<RaycastHit, 100> all;
    int n = Physics::RaycastNonAlloc({0, 0, 0}, Vector3::forward(), all);
    ASSERT_EQ(n, 12);
    for (size_t k = 0; k < 12; ++k) {
        EXPECT_EQ(all[k].collider, boxes[k]);
        EXPECT_NEAR(all[k].distance, 1.5f + 3.f * static_cast<float>(k), 1e-3f);
        EXPECT_LT(all[k].normal.z, -0.99f);
    }
    // A short buffer keeps the nearest ones.
    std::array<RaycastHit, 3> three;
    ASSERT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, Vector3::forward(), three), 3);
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(three[k].collider, boxes[k]);
    // A ray that starts inside a box does not report it.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 2}, Vector3::forward(), hit));
    EXPECT_EQ(hit.collider, boxes[1]);
    EXPECT_EQ(Physics::RaycastAll({0, 0, 2}, Vector3::forward()).size(), 11u);
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, Vector3::forward(), 6).size(), 2u);
}

TEST(PhysicsQueries, ClosestPointOnBoxAndSphere) {
    Fixture f;
    BoxCollider* box = Box("box", {10, 0, 0}, {2, 1, 4});
    box->transform()->SetRotation(Quaternion::Euler(0, 90, 0));  // long side along x now
    GameObject* s = GameObject::Create("ball");
    s->transform()->SetPosition({0, 5, 0});
    s->transform()->SetLocalScale({2, 2, 2});
    auto* ball = s->AddComponent<SphereCollider>();
    ball->SetRadius(0.5f);  // world radius 1
    ball->SetCenter({0, 0.5f, 0});  // world centre (0, 6, 0)

    struct Case {
        Collider* c;
        Vector3 p;
        Vector3 expect;
    } cases[] = {
        {box, {20, 0, 0}, {12, 0, 0}},      // beyond the long side
        {box, {10, 5, 0.5f}, {10, 0.5f, 0.5f}},
        {box, {0, 3, 3}, {8, 0.5f, 1}},     // nearest corner
        {box, {10.5f, 0.2f, 0.2f}, {10.5f, 0.2f, 0.2f}},  // inside: itself
        {ball, {0, 10, 0}, {0, 7, 0}},
        {ball, {3, 6, 0}, {1, 6, 0}},
        {ball, {0.2f, 6.2f, 0}, {0.2f, 6.2f, 0}},
    };
    for (const Case& c : cases) {
        Vector3 got = Physics::ClosestPoint(c.p, c.c);
        EXPECT_NEAR(got.x, c.expect.x, 1e-4f);
        EXPECT_NEAR(got.y, c.expect.y, 1e-4f);
        EXPECT_NEAR(got.z, c.expect.z, 1e-4f);
    }
    // The sphere is in the world with its scaled size.
    EXPECT_TRUE(Physics::CheckSphere({0, 6.9f, 0}, 0.05f));
    EXPECT_FALSE(Physics::CheckSphere({0, 7.1f, 0}, 0.05f));
}

// [SECTION] bodies

TEST(PhysicsBodies, GravityFrozenAxesAndConstantForce) {
    Fixture f;
    Body free = MakeBody("free", {0, 100, 0});
    Body floating = MakeBody("floating", {10, 100, 0}, false);
    Body locked = MakeBody("locked", {20, 100, 0});
    locked.rb->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
    locked.rb->SetVelocity({0, 5, 3});
    Body pushed = MakeBody("pushed", {30, 100, 0}, false);
    auto* force = pushed.go->AddComponent<ConstantForce>();
    force->force = Vector3::down() * 75.f;
    pushed.rb->SetMass(2);

    f.h.Seconds(1);  // 50 steps

    EXPECT_NEAR(free.go->transform()->position().y, 100 - 0.5f * 9.81f, 0.3f);
    EXPECT_NEAR(free.rb->velocity().y, -9.81f, 0.05f);
    EXPECT_FLOAT_EQ(floating.go->transform()->position().y, 100);
    EXPECT_FLOAT_EQ(locked.go->transform()->position().y, 100);
    EXPECT_EQ(locked.rb->velocity().y, 0);
    EXPECT_NEAR(locked.go->transform()->position().z, 3, 1e-3f);
    EXPECT_NEAR(pushed.rb->velocity().y, -37.5f, 0.05f);  // 75 / 2 per second

    // Frozen in mid-fall: no vertical speed from that moment; the rest stays.
    free.rb->SetVelocity({1, free.rb->velocity().y, 2});
    free.rb->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
    EXPECT_EQ(free.rb->velocity(), (Vector3{1, 0, 2}));
    free.rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    EXPECT_EQ(free.rb->velocity().y, 0);  // released: it starts falling from rest
    free.rb->SetVelocity({0, 12, 0});      // a jump
    EXPECT_EQ(free.rb->velocity().y, 12);

    // Released: falls; the force switched off: keeps its speed.
    locked.rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    force->SetEnabled(false);
    f.h.Seconds(0.5);
    EXPECT_LT(locked.go->transform()->position().y, 99);
    EXPECT_NEAR(pushed.rb->velocity().y, -37.5f, 0.05f);
    // Teleported while frozen: the new height holds.
    locked.rb->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
    locked.go->transform()->SetPosition({20, 50, 0});
    f.h.Seconds(0.2);
    EXPECT_FLOAT_EQ(locked.go->transform()->position().y, 50);
}

TEST(PhysicsBodies, BodyAddedAfterItsCollidersTakesThemAlong) {
    Fixture f;
    GameObject* g = GameObject::Create("late");
    g->transform()->SetPosition({0, 10, 0});
    auto* col = g->AddComponent<BoxCollider>();
    GameObject* child = GameObject::Create("child", g->transform());
    child->transform()->SetLocalPosition({0, 0, 3});
    child->AddComponent<SphereCollider>()->SetIsTrigger(true);
    EXPECT_EQ(col->attachedRigidbody(), nullptr);
    auto* rb = g->AddComponent<Rigidbody>();
    EXPECT_EQ(col->attachedRigidbody(), rb);
    EXPECT_EQ(child->GetComponent<SphereCollider>()->attachedRigidbody(), rb);
    f.h.Seconds(0.5);
    float y = g->transform()->position().y;
    EXPECT_LT(y, 9);
    // Both shapes are where the body is now.
    EXPECT_TRUE(Physics::CheckSphere({0, y, 0}, 0.1f));
    EXPECT_TRUE(Physics::CheckSphere({0, y, 3}, 0.1f));
    EXPECT_FALSE(Physics::CheckSphere({0, 10, 3}, 0.1f));
    // Without the body they stay where they are.
    Destroy(rb);
    f.h.Frame();
    EXPECT_EQ(col->attachedRigidbody(), nullptr);
    f.h.Seconds(0.5);
    EXPECT_FLOAT_EQ(g->transform()->position().y, y);
    EXPECT_TRUE(Physics::CheckSphere({0, y, 0}, 0.1f));
}

TEST(PhysicsBodies, BodyWithoutCollidersFallsUntilItGetsOne) {
    Fixture f;
    Box("ground", {0, 0, 0}, {10, 1, 10});
    GameObject* g = GameObject::Create("bare");
    g->transform()->SetPosition({0, 20, 0});
    auto* rb = g->AddComponent<Rigidbody>();
    rb->SetFreezeRotation(true);
    f.h.Seconds(0.5);
    EXPECT_NEAR(g->transform()->position().y, 20 - 0.5f * 9.81f * 0.25f, 0.1f);
    EXPECT_FALSE(Physics::CheckSphere({0, g->transform()->position().y, 0}, 0.1f));
    auto* col = g->AddComponent<BoxCollider>();
    col->SetSize({0.8f, 0.8f, 0.8f});
    f.h.Seconds(3);
    EXPECT_NEAR(g->transform()->position().y, 0.9f, 0.03f);
    // Its only collider switched off: it falls again, through the ground.
    col->SetEnabled(false);
    f.h.Seconds(1);
    EXPECT_LT(g->transform()->position().y, -2.f);
}

TEST(PhysicsStepping, WorldStepsWithTheFixedStepOfGameTime) {
    struct Case {
        float timeScale;
        float distance;  // after 1 s of real time at 10 units/s
    } cases[] = {{1, 10}, {0.2f, 2}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeScale);
        Fixture f;
        Body b = MakeBody("b", {0, 0, 0}, false);
        b.rb->SetVelocity({0, 0, 10});
        Time::timeScale = c.timeScale;
        f.h.Seconds(0.1);  // at 0.2, the first step lands on the sixth frame
        float z01 = b.go->transform()->position().z;
        EXPECT_NEAR(z01, c.distance * 0.1f, 1e-3f);
        f.h.Seconds(0.9);
        EXPECT_NEAR(b.go->transform()->position().z, c.distance, 1e-3f);
    }
}

TEST(PhysicsLifecycle, CopiesOfTemplatesAreInTheWorldAndInactiveOriginalsAreNot) {
    Fixture f;
    BoxCollider* original = Box("fish", {0, 0, 0}, {1, 1, 1}, true, kFishLayer);
    original->gameObject()->SetActive(false);
    GameObject* copy = Instantiate(original->gameObject(), Vector3{0, 0, 10}, Quaternion::identity());
    copy->SetActive(true);
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 0}, 0.1f, Physics::AllLayers));
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 10}, 0.1f, 1 << kFishLayer));
    auto* c = copy->GetComponent<BoxCollider>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isTrigger());
    EXPECT_EQ(c->size(), (Vector3{1, 1, 1}));
    // Destroyed at the end of the frame: gone from the world.
    Destroy(copy);
    f.h.Frame();
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 10}, 0.1f, Physics::AllLayers));
}
