// Engine::RestartClock: the frame count, game and real time and the fixed-step
// phase start again at 0, and what was waiting keeps the time it had left.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/test_harness.h"

using namespace platform;

namespace {
struct Clocked : Component {
    long long gameResumed = -1, realResumed = -1, frameResumed = -1, invoked = -1;
    int fixedSteps = 0;
    void FixedUpdate() override { ++fixedSteps; }
    Routine WaitGame(float s) {
        co_await WaitSeconds(s);
        gameResumed = Time::frameCount;
    }
    Routine WaitReal(float s) {
        co_await WaitRealSeconds(s);
        realResumed = Time::frameCount;
    }
    Routine WaitFrame() {
        co_await NextFrame();
        frameResumed = Time::frameCount;
    }
};

// Fixed steps in each of `frames` frames of 1/60 s, from the current phase.
std::vector<int> StepsPerFrame(Clocked* c, int frames) {
    std::vector<int> out;
    for (int i = 0; i < frames; ++i) {
        int before = c->fixedSteps;
        Engine::Get().Frame(1.0 / 60.0);
        out.push_back(c->fixedSteps - before);
    }
    return out;
}
}  // namespace

TEST(ClockRestart, NothingBeforeTheRestartShowsInTheTimingAfterIt) {
    // A fresh engine's fixed steps over one second: the phase every restart
    // must give again.
    std::vector<int> fresh;
    {
        TestHarness h;
        auto* c = GameObject::Create("c")->AddComponent<Clocked>();
        fresh = StepsPerFrame(c, 60);  // it starts in the first frame, before the fixed steps
    }
    struct Case {
        int framesBefore;    // 1/60 s frames run before the restart
        double oddDelta;     // and one frame of this length (0: none), to leave a fixed-step phase behind
    };
    for (Case k : {Case{0, 0}, Case{7, 0}, Case{45, 0.013}, Case{200, 0.031}}) {
        SCOPED_TRACE(k.framesBefore);
        TestHarness h;
        auto* c = GameObject::Create("c")->AddComponent<Clocked>();
        h.Frame();  // Start
        c->StartRoutine(c->WaitGame(1.0f));
        c->StartRoutine(c->WaitReal(0.5f));
        c->Invoke(0.25f, [c] { c->invoked = Time::frameCount; });
        const long long startedAt = Time::frameCount;
        h.Frames(k.framesBefore);
        if (k.oddDelta > 0) Engine::Get().Frame(k.oddDelta);
        const double gameSpent = Time::time - (static_cast<double>(startedAt) / 60.0);
        c->StartRoutine(c->WaitFrame());

        Engine::Get().RestartClock();
        EXPECT_EQ(Time::frameCount, 0);
        EXPECT_EQ(Time::time, 0);
        EXPECT_EQ(Time::realtimeSinceStartup, 0);
        EXPECT_EQ(Time::fixedTime, 0);

        c->fixedSteps = 0;
        EXPECT_EQ(StepsPerFrame(c, 60), fresh);
        // A wait begun in the last frame before the restart ends in the first after it.
        EXPECT_EQ(c->frameResumed, 1);
        // Waits that had not ended resume after what was left of them.
        auto leftFrames = [&](double wait) { return static_cast<long long>(std::ceil((wait - gameSpent) * 60.0 - 1e-6)); };
        if (gameSpent < 1.0) EXPECT_EQ(c->gameResumed, std::max(1LL, leftFrames(1.0)));
        if (gameSpent < 0.5) EXPECT_EQ(c->realResumed, std::max(1LL, leftFrames(0.5)));
        if (gameSpent < 0.25) EXPECT_EQ(c->invoked, std::max(1LL, leftFrames(0.25)));
        if (gameSpent >= 1.0) EXPECT_GT(c->gameResumed, 0) << "ended before the restart, not after it";
    }
}
