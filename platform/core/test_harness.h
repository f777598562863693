#pragma once
// A small harness for headless tests: a fresh engine, in-memory preferences,
// seeded random draws, fixed 1/60 s frames.
//
//   platform::TestHarness h;             // resets the engine
//   auto* go = platform::GameObject::Create("cat");
//   h.Frames(3);                          // three frames
//   h.Seconds(1.5);                       // 90 frames
#include <string>

#include "platform/core/engine.h"
#include "platform/core/prefs.h"
#include "platform/core/random.h"
#include "platform/core/time.h"

namespace platform {

class TestHarness {
public:
    explicit TestHarness(unsigned long long seed = 1) {
        Engine::Get().Reset();
        Engine::Get().SetHeadlessStep(1.0 / 60.0);
        Prefs::Open("");
        Random::InitState(seed);
    }
    ~TestHarness() { Engine::Get().Reset(); }
    void Frames(int n) { Engine::Get().StepFrames(n); }
    void Frame() { Engine::Get().StepFrames(1); }
    void Seconds(double realSeconds) { Engine::Get().StepSeconds(realSeconds); }
    // Frames until pred() holds, at most maxFrames; true if it held.
    template <typename Pred>
    bool FramesUntil(Pred pred, int maxFrames = 6000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            Frame();
        }
        return pred();
    }
};

}  // namespace platform
