// Cost of running tweens: 1,000 tweens playing at once (endless back-and-forth
// moves, scales, rotations, generic floats and small looping sequences, as the
// lobby and the HUD run them), measured per frame, with heap allocations per
// frame once warm. A second case measures making and finishing tweens (the
// flying fish icons: short paths made in bursts).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/base/alloc_counter.h"
#include "platform/core/test_harness.h"
#include "platform/tween/tween.h"


using namespace platform;

namespace {

float g_values[200];

void Build1000() {
    for (int i = 0; i < 1000; ++i) {
        Transform* t = GameObject::Create("obj")->transform();
        float d = 0.5f + (i % 7) * 0.1f;
        switch (i % 5) {
            case 0:
                Tween::LocalMoveY(t, -50, d).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
                break;
            case 1:
                Tween::Scale(t, 1.1f, d).SetLoops(-1, LoopType::Yoyo);
                break;
            case 2:
                Tween::LocalRotate(t, {40, -180, 0}, d).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
                break;
            case 3: {
                float* v = &g_values[i / 5];
                Tween::To([v] { return *v; }, [v](float x) { *v = x; }, 1.f, d)
                    .SetTarget(t->gameObject())
                    .SetLoops(-1, LoopType::Yoyo);
                break;
            }
            case 4: {
                Sequence s = Tween::NewSequence();
                s.Append(Tween::Scale(t, 1.f, 0.33f).SetEase(Ease::OutBounce))
                    .AppendInterval(0.2f)
                    .Append(Tween::LocalMoveX(t, 3, 0.3f).SetEase(Ease::OutExpo))
                    .SetLoops(-1, LoopType::Restart);
                break;
            }
        }
    }
}

void BM_Running1000(benchmark::State& st) {
    TestHarness h;
    Build1000();
    h.Frames(120);  // warm up: every tween started, lists at their steady size
    long long a0 = platform::HeapAllocationCount();
    long long frames = 0;
    for (auto _ : st) {
        h.Frame();
        ++frames;
    }
    long long allocs = platform::HeapAllocationCount() - a0;
    st.counters["tweens"] = Tween::ActiveCount();
    st.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
    st.counters["ns_per_tween"] =
        benchmark::Counter(static_cast<double>(st.iterations()) * 1000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Running1000)->Unit(benchmark::kMicrosecond);

// The same frames with no tweens: the engine's own share of the figure above.
void BM_EmptyFrame1000Objects(benchmark::State& st) {
    TestHarness h;
    for (int i = 0; i < 1000; ++i) GameObject::Create("obj");
    h.Frames(10);
    for (auto _ : st) h.Frame();
}
BENCHMARK(BM_EmptyFrame1000Objects)->Unit(benchmark::kMicrosecond);

// 25 icons thrown per frame along 0.33 s Bezier paths (about 500 in flight).
void BM_PathBursts(benchmark::State& st) {
    TestHarness h;
    std::vector<Transform*> icons;
    for (int i = 0; i < 600; ++i) icons.push_back(GameObject::Create("icon")->transform());
    size_t next = 0;
    auto burst = [&] {
        for (int k = 0; k < 25; ++k) {
            Transform* t = icons[next++ % icons.size()];
            t->SetPosition({0, 0, 0});
            Tween::Path(t, {{300, 600, 0}, {50, 400, 0}, {250, 100, 0}}, 0.33f, PathType::CubicBezier, 10)
                .SetDelay(k * 0.01f);
        }
    };
    for (int i = 0; i < 30; ++i) {
        burst();
        h.Frame();
    }
    for (auto _ : st) {
        burst();
        h.Frame();
    }
    st.counters["in_flight"] = Tween::ActiveCount();
}
BENCHMARK(BM_PathBursts)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
