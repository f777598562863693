// Frame-loop cost: 10,000 active components with Update and FixedUpdate and
// 1,000 running routines (half waiting on frames, half on seconds). Prints
// nanoseconds per component update, per routine resumption and heap
// allocations per frame in steady state.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/base/alloc_counter.h"
#include "platform/core/test_harness.h"


using namespace platform;

namespace {
struct Busy : Component {
    float acc = 0;
    int fixed = 0;
    void Update() override { acc += Time::deltaTime; }
    void FixedUpdate() override { ++fixed; }
};
// Both loops count after the co_await, so resumes stays 0 until a routine has been woken once;
// neither loop ends by itself.
struct Runner : Component {
    long long resumes = 0;
    Routine FrameLoop() {
        while (true) {
            co_await NextFrame();
            ++resumes;
        }
    }
    Routine SecondsLoop() {
        while (true) {
            co_await WaitSeconds(0.05f);
            ++resumes;
        }
    }
};

// Components come ten to an object, so the count is rounded down to a multiple of ten: 10,000
// gives 1,000 objects, 15 would give 10 components. Runners are appended, one per object.
void Build(int components, int routines, std::vector<Runner*>& runners) {
    for (int i = 0; i < components / 10; ++i) {
        GameObject* g = GameObject::Create("obj");
        for (int k = 0; k < 10; ++k) g->AddComponent<Busy>();
    }
    for (int i = 0; i < routines; ++i) {
        auto* r = GameObject::Create("routine")->AddComponent<Runner>();
        // Odd i waits on frames, even i on seconds: 1,000 routines split 500 and 500.
        r->StartRoutine(i % 2 ? r->FrameLoop() : r->SecondsLoop());
        runners.push_back(r);
    }
}

void BM_Components(benchmark::State& st) {
    TestHarness h;
    std::vector<Runner*> runners;
    Build(10000, 0, runners);
    h.Frames(10);
    for (auto _ : st) h.Frame();
    // A rate that is inverted is measured time divided by count, in seconds: 100 frames in 0.01 s
    // are 1,000,000 updates, or 1e-8. The time of FixedUpdate is in it, but adds nothing to the
    // count.
    st.counters["ns_per_component_update"] =
        benchmark::Counter(static_cast<double>(st.iterations()) * 10000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Components)->Unit(benchmark::kMicrosecond);

void BM_Routines(benchmark::State& st) {
    TestHarness h;
    std::vector<Runner*> runners;
    Build(0, 1000, runners);
    h.Frames(10);
    // The warm-up frames have already resumed routines, so their total is subtracted to leave only
    // the timed ones.
    long long before = 0;
    for (auto* r : runners) before += r->resumes;
    for (auto _ : st) h.Frame();
    long long after = 0;
    for (auto* r : runners) after += r->resumes;
    st.counters["resumptions"] = static_cast<double>(after - before);
    // The whole frame's time is shared out over the resumptions, not just the time inside the
    // routines.
    st.counters["ns_per_resumption"] =
        benchmark::Counter(static_cast<double>(after - before), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Routines)->Unit(benchmark::kMicrosecond);

void BM_FullScene(benchmark::State& st) {
    TestHarness h;
    std::vector<Runner*> runners;
    Build(10000, 1000, runners);
    h.Frames(120);  // warm up: vectors at their steady size
    long long a0 = platform::HeapAllocationCount();
    long long frames = 0;
    for (auto _ : st) {
        h.Frame();
        ++frames;
    }
    // Read before the counter below is stored, since adding to st.counters allocates too.
    long long allocs = platform::HeapAllocationCount() - a0;
    st.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_FullScene)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
