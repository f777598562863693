// Physics step cost in a world laid out like a run: tiles in nine lanes over
// 300 rows, three box colliders per tile, one body running forward at 16
// units/s with a ground box check and a box cast down at every step (as the
// cat does), 100 fish triggers ahead of it. Rows and fish the body leaves 10
// units behind go back to their pool and out again ahead (deactivated, moved,
// activated), as the game's pools do. Prints the time of one fixed
// step (the Time column, in microseconds) and heap allocations per step once
// warmed up (Bullet's memory goes through ::operator new too, so the count
// covers it).
//
//   bench_physics --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/base/alloc_counter.h"
#include "platform/core/test_harness.h"
#include "platform/physics/physics.h"


using namespace platform;

namespace {

constexpr int kGround = 8;
constexpr int kRows = 300;
constexpr float kRowLength = 2;
constexpr float kTopY = 9;  // tiles stand at y 8, their tops 1 higher

struct Tile {
    GameObject* root;
    int row;
};

GameObject* MakeTile(int lane, int row) {
    GameObject* t = GameObject::Create("tile");
    t->transform()->SetPosition({2.f * static_cast<float>(lane), 8, kRowLength * static_cast<float>(row)});
    auto part = [&](const char* name, Vector3 center, Vector3 size, int layer, const char* tag) {
        GameObject* g = GameObject::Create(name, t->transform());
        g->layer = layer;
        g->tag = tag;
        auto* c = g->AddComponent<BoxCollider>();
        c->SetCenter(center);
        c->SetSize(size);
    };
    part("top", {0, 0.9f, 0}, {2, 0.2f, 2}, kGround, "Tile");
    part("side", {0, -1.f, 0}, {2, 3.6f, 2}, 0, "TileWall");
    part("back", {0, -1.f, -0.95f}, {2, 3.6f, 0.1f}, 0, "TileWall");
    return t;
}

// The runner: what the cat's controller asks of physics at every step.
struct Runner : Component {
    Rigidbody* body = nullptr;
    BoxCollider* groundCheck = nullptr;
    int mask = 0;
    long long steps = 0, grounded = 0, casts = 0;
    float t = 0;
    void FixedUpdate() override {
        ++steps;
        t += Time::fixedDeltaTime;
        Vector3 c = groundCheck->WorldCenter();
        Vector3 half = groundCheck->WorldHalfExtents();
        if (Physics::CheckBox(c, half, Quaternion::identity(), mask)) {
            ++grounded;
            RaycastHit hit;
            if (Physics::BoxCast(c + Vector3::up(), half, Vector3::down(), hit, Quaternion::identity(), 100, mask))
                ++casts;
        }
        body->SetVelocity({std::cos(t) * 2.5f, 0, 16});  // weaves across the middle lanes
    }
};

// A fish the body touches is taken (counted); the pool reuses it later.
struct Fish : Component {
    long long* taken = nullptr;
    void OnTriggerEnter(Collider*) override { ++*taken; }
};

struct World {
    std::vector<Tile> tiles;
    std::vector<GameObject*> fish;
    Runner* runner = nullptr;
    GameObject* cat = nullptr;
    long long taken = 0;
    int boxes = 0;
};

// full: a tile in every lane of every row (8,100 boxes); else 1,000 tiles
// (3,000 boxes): the three middle lanes, and decoration beside the run every
// third row, on alternate sides.
void Build(World& w, bool full) {
    LayerMask::Define(kGround, "PlayerGroundCheck");
    for (int row = 0; row < kRows; ++row) {
        for (int lane = -4; lane <= 4; ++lane) {
            bool middle = lane >= -1 && lane <= 1;
            bool deco = (lane == -4 && row % 6 == 0) || (lane == 4 && row % 6 == 3);
            if (!full && !middle && !deco) continue;
            w.tiles.push_back(Tile{MakeTile(lane, row), row});
            w.boxes += 3;
        }
    }
    w.cat = GameObject::Create("cat");
    w.cat->transform()->SetPosition({0, kTopY + 0.435f, 4});
    auto* rb = w.cat->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
    auto* shape = w.cat->AddComponent<BoxCollider>();
    shape->SetSize({0.8f, 0.8f, 0.8f});
    shape->SetFriction(0);
    GameObject* feet = GameObject::Create("groundCheck", w.cat->transform());
    feet->transform()->SetLocalPosition({0, -0.45f, 0});
    auto* check = feet->AddComponent<BoxCollider>();
    check->SetSize({0.6f, 0.1f, 0.6f});
    check->SetIsTrigger(true);
    w.runner = w.cat->AddComponent<Runner>();
    w.runner->body = rb;
    w.runner->groundCheck = check;
    w.runner->mask = 1 << kGround;
    for (int i = 0; i < 100; ++i) {
        GameObject* f = GameObject::Create("fish");
        f->tag = "Fish";
        f->transform()->SetPosition({0, kTopY + 0.5f, 10.f + 2.f * static_cast<float>(i)});
        auto* s = f->AddComponent<SphereCollider>();
        s->SetRadius(0.4f);
        s->SetIsTrigger(true);
        auto* fc = f->AddComponent<Fish>();
        fc->taken = &w.taken;
        w.fish.push_back(f);
    }
}

// What the pools do with objects more than 10 units behind the body: back
// to the pool (deactivated), then out again ahead (moved, activated). Rows go
// 300 rows ahead, fish 200 units.
void Reuse(GameObject* g, Vector3 p) {
    g->SetActive(false);
    g->transform()->SetPosition(p);
    g->SetActive(true);
}

void Recycle(World& w) {
    float behind = w.cat->transform()->position().z - 10;
    for (Tile& t : w.tiles) {
        if (kRowLength * static_cast<float>(t.row) >= behind) continue;
        t.row += kRows;
        Vector3 p = t.root->transform()->position();
        Reuse(t.root, {p.x, p.y, kRowLength * static_cast<float>(t.row)});
    }
    for (GameObject* f : w.fish) {
        Vector3 p = f->transform()->position();
        if (p.z < behind) Reuse(f, {p.x, p.y, p.z + 200});
    }
}

// One physics step as the engine runs it (its physics hook, then the
// runner's FixedUpdate), plus the pools' moves.
void Step(World& w) {
    Engine::Get().onPhysicsStep.Invoke();
    w.runner->FixedUpdate();
    Recycle(w);
}

void Report(benchmark::State& st, World& w, long long steps0, long long ground0, long long casts0, long long taken0,
            long long allocs) {
    double steps = static_cast<double>(w.runner->steps - steps0);
    st.counters["boxes"] = w.boxes;
    st.counters["allocs_per_step"] = steps > 0 ? static_cast<double>(allocs) / steps : 0;
    st.counters["grounded"] = steps > 0 ? static_cast<double>(w.runner->grounded - ground0) / steps : 0;
    st.counters["cast_hits"] = steps > 0 ? static_cast<double>(w.runner->casts - casts0) / steps : 0;
    st.counters["fish_per_s"] = steps > 0 ? static_cast<double>(w.taken - taken0) / (steps * 0.02) : 0;
}

// Time per iteration = one fixed step.
void BM_PhysicsStep(benchmark::State& st) {
    TestHarness h;
    World w;
    Build(w, st.range(0) != 0);
    h.Frame();  // components start
    // Warm-up: past the first full recycles of all 300 rows (1,875 steps
    // each), so every free list and array is at its steady size.
    for (int i = 0; i < 5000; ++i) Step(w);
    long long steps0 = w.runner->steps, ground0 = w.runner->grounded, casts0 = w.runner->casts, taken0 = w.taken;
    long long a0 = platform::HeapAllocationCount();
    for (auto _ : st) Step(w);
    Report(st, w, steps0, ground0, casts0, taken0, platform::HeapAllocationCount() - a0);
}
BENCHMARK(BM_PhysicsStep)->Arg(0)->Arg(1)->ArgName("full_grid")->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The same world run through whole engine frames of 0.02 s (one step each):
// adds the engine's own per-frame walk over every component (each collider
// is one).
void BM_EngineFrame(benchmark::State& st) {
    TestHarness h;
    Engine::Get().SetHeadlessStep(0.02);
    World w;
    Build(w, false);
    for (int i = 0; i < 5000; ++i) {
        h.Frame();
        Recycle(w);
    }
    long long steps0 = w.runner->steps, ground0 = w.runner->grounded, casts0 = w.runner->casts, taken0 = w.taken;
    long long a0 = platform::HeapAllocationCount();
    for (auto _ : st) {
        h.Frame();
        Recycle(w);
    }
    Report(st, w, steps0, ground0, casts0, taken0, platform::HeapAllocationCount() - a0);
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
