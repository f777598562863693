// Routines and delayed calls under the time scales the game uses.
#include <gtest/gtest.h>

#include "platform/core/test_harness.h"

using namespace platform;

namespace {
// Component whose routines leave their traces in two fields the tests read: resumedFrame gets the
// frame a wait ended in, steps counts passes. The -1 start value can't be a real frame, so it
// means still waiting.
struct Waiter : Component {
    long long resumedFrame = -1;
    int steps = 0;
    Routine WaitGame(float s) {
        co_await WaitSeconds(s);
        resumedFrame = Time::frameCount;
    }
    Routine WaitReal(float s) {
        co_await WaitRealSeconds(s);
        resumedFrame = Time::frameCount;
    }
    // Counts before waiting, so one pass happens at the start and one more per frame: 1 after
    // StartRoutine, 4 after three frames. The loop has no exit; the routine ends only by being
    // stopped from outside.
    Routine Counter() {
        while (true) {
            ++steps;
            co_await NextFrame();
        }
    }
    Routine Inner() {
        co_await NextFrame();
        co_await NextFrame();
        ++steps;
    }
    // Inner waits two frames. Started at frame 0, it ends in frame 2, and the frame stored here
    // shows whether the outer routine lost a frame in the handover.
    Routine Outer() {
        co_await Inner();
        resumedFrame = Time::frameCount;
    }
    bool flag = false;
    Routine UntilFlag() {
        // The condition reads the member through this, so a change made between two frames is
        // picked up at the next one.
        co_await WaitUntil([this] { return flag; });
        resumedFrame = Time::frameCount;
    }
};

struct FixedCounter : Component {
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
};
}  // namespace

TEST(Routine, GameTimeWaitsFollowTheTimeScale) {
    struct Case {
        float scale;
        float wait;
        long long expectFrame;  // -1: never within the frames run
    };
    // 1/60 s frames: 1 s of game time is 60 frames at scale 1, 300 at 0.2.
    for (Case c : {Case{1.f, 1.f, 60}, Case{0.2f, 1.f, 300}, Case{0.f, 0.5f, -1}}) {
        // The expected values are absolute frame numbers, so each case needs a frame count that
        // starts again.
        TestHarness h;
        Time::timeScale = c.scale;
        auto* w = GameObject::Create("w")->AddComponent<Waiter>();
        w->StartRoutine(w->WaitGame(c.wait));
        // 400 frames leave room beyond the longest expected wait of 300, and are over six real
        // seconds for the case that must not resume.
        h.Frames(400);
        EXPECT_EQ(w->resumedFrame, c.expectFrame) << "scale " << c.scale;
    }
}

TEST(Routine, RealTimeWaitIgnoresTheTimeScale) {
    TestHarness h;
    Time::timeScale = 0;
    auto* w = GameObject::Create("w")->AddComponent<Waiter>();
    w->StartRoutine(w->WaitReal(1.f));
    // 59 frames are 59/60 s, just short of the wait; the single frame after them completes the
    // second. Testing both sides catches an error of one frame either way.
    h.Frames(59);
    EXPECT_EQ(w->resumedFrame, -1);
    h.Frame();
    EXPECT_EQ(w->resumedFrame, 60);
}

TEST(Routine, FixedStepsFollowGameTime) {
    struct Case {
        float scale;
        int frames;
        int expectSteps;
    };
    // 0.02 s steps: 1 s real at scale 1 is 50 steps; at 0.2 one step per 0.1 s real.
    for (Case c : {Case{1.f, 60, 50}, Case{0.2f, 60, 10}, Case{0.f, 60, 0}}) {
        TestHarness h;
        Time::timeScale = c.scale;
        auto* f = GameObject::Create("f")->AddComponent<FixedCounter>();
        // 60 frames are one real second. At scale 0.2 that is 0.2 s of game time, and 0.2 / 0.02
        // gives 10 steps.
        h.Frames(c.frames);
        EXPECT_EQ(f->fixed, c.expectSteps) << "scale " << c.scale;
    }
}

TEST(Routine, RunsToFirstWaitAtStartAndStopsOnDeactivation) {
    TestHarness h;
    auto* go = GameObject::Create("w");
    auto* w = go->AddComponent<Waiter>();
    RoutineHandle id = w->StartRoutine(w->Counter());
    EXPECT_EQ(w->steps, 1);  // ran synchronously up to its first wait
    h.Frames(3);
    EXPECT_EQ(w->steps, 4);
    EXPECT_TRUE(w->IsRoutineRunning(id));
    go->SetActive(false);
    EXPECT_FALSE(w->IsRoutineRunning(id));
    go->SetActive(true);  // not resumed
    h.Frames(3);
    EXPECT_EQ(w->steps, 4);
    // Disabling the component alone does not stop its routines.
    id = w->StartRoutine(w->Counter());
    w->SetEnabled(false);
    h.Frames(2);
    // The count stood at 4; the new start adds 1 at once and the two frames add 2, although the
    // component is disabled.
    EXPECT_EQ(w->steps, 7);
    w->StopRoutine(id);
    h.Frames(2);
    EXPECT_EQ(w->steps, 7);
}

TEST(Routine, AwaitsAnotherRoutineAndConditions) {
    TestHarness h;
    auto* w = GameObject::Create("w")->AddComponent<Waiter>();
    w->StartRoutine(w->Outer());
    h.Frames(1);
    EXPECT_EQ(w->resumedFrame, -1);
    h.Frames(1);
    EXPECT_EQ(w->steps, 1);
    EXPECT_EQ(w->resumedFrame, 2);  // the outer routine goes on as the inner one ends

    auto* u = GameObject::Create("u")->AddComponent<Waiter>();
    u->StartRoutine(u->UntilFlag());
    h.Frames(5);
    EXPECT_EQ(u->resumedFrame, -1);
    u->flag = true;
    h.Frame();
    EXPECT_EQ(u->resumedFrame, Time::frameCount);
}

TEST(Routine, DelayedCallsUseGameTimeAndStopWithTheObject) {
    TestHarness h;
    auto* go = GameObject::Create("w");
    auto* w = go->AddComponent<Waiter>();
    int calls = 0, realCalls = 0;
    w->Invoke(0.5f, [&] { ++calls; });
    // Same delay on both clocks, so the frames run at scale 0 tell them apart: 30 frames are 0.5 s
    // of real time and no game time.
    w->InvokeRealtime(0.5f, [&] { ++realCalls; });
    Time::timeScale = 0;
    h.Frames(30);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(realCalls, 1);
    Time::timeScale = 1;
    h.Frames(30);
    EXPECT_EQ(calls, 1);
    w->Invoke(0.1f, [&] { ++calls; });
    EXPECT_TRUE(w->IsInvoking());
    // Deactivation drops the pending call for good. The 30 frames after reactivation far exceed
    // its 0.1 s, yet the count stays at 1.
    go->SetActive(false);
    EXPECT_FALSE(w->IsInvoking());
    go->SetActive(true);
    h.Frames(30);
    EXPECT_EQ(calls, 1);
}
