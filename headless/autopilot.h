#pragma once
// A bot that plays the run as a skilled player would. It reads only what a
// player sees: the tiles' tops ahead, what stands or flies over them, the
// warning markers drawn on them and the fish (through scene queries, each row
// once as it comes into view), and the cat's own place on screen. It plans
// the cat's motion over the next two seconds at the physics step, with the
// delay a key press takes to reach the cat, and plays through the keyboard
// (the input layer), never touching game state.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/input/input.h"

namespace Mewlark::Scenes {

class Autopilot : public platform::Component {
public:
    static constexpr int kLanes = 9;       // lanes -4..4
    static constexpr int kLookRows = 30;   // rows ahead of the cat it looks at (60 units)

    Autopilot();
    ~Autopilot() override;

    platform::Transform* cat = nullptr;

    // How well it plays. Perfect: it sees kLookRows ahead at once and its keys
    // land on the frame it chooses. Human: a person on a phone screen, who sees
    // only `lookRows` ahead, takes `reactionSeconds` to take in a row that
    // comes into view, and presses and releases keys up to
    // `timingErrorSeconds` late (drawn anew for every press).
    enum class Skill { Perfect, Human };
    struct HumanSkill {
        int lookRows = 14;
        float reactionSeconds = 0.25f;
        float timingErrorSeconds = 0.f;
    };
    Skill skill = Skill::Perfect;
    HumanSkill human;
    // The human's settings from "autopilot.human.look_rows",
    // "autopilot.human.reaction_ms" and "autopilot.human.timing_error_ms".
    static HumanSkill HumanFromSettings();
    // Seeds the human's timing errors (they never draw from the game's random stream).
    void SeedTiming(std::uint64_t seed) { timing_.seed(seed); }
    // Prints what it sees and decides every `traceEvery` frames to `traceOut`
    // (0: never); with `tracePlan` 1 also the states of its plan that lead to
    // the lane it heads for, with 2 every state it can reach.
    int traceEvery = 0;
    int tracePlan = 0;
    std::FILE* traceOut = stderr;

    void RemapReferences(const platform::Remapper& m) override { m.Remap(cat); }
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

    // What it did (the report reads these).
    int targetLane = 0;       // the lane its plan heads for
    int jumps = 0;            // jumps asked for
    long long plans = 0;      // plans made
    long long cellsLooked = 0;
    long long blindFrames = 0;  // frames with no plan that survives its horizon
    double seconds = 0;       // time spent thinking (kept out of the game's frame cost)

    struct Brain;

private:
    void Think();
    void Hold(platform::KeyCode key, bool down);
    // Keys are pressed between frames, as a player's are: what Update decides
    // is fed at the end of the frame and seen from the next one.
    void FeedPending();
    struct KeyEvent {
        platform::KeyCode key;
        bool down;
        long long dueFrame;  // fed at the end of this frame or later, in order
    };
    void Push(platform::KeyCode key, bool down);
    std::mt19937_64 timing_{1};
    long long lastDue_ = 0;
    std::vector<KeyEvent> pending_;
    platform::EventSubscription endOfFrame_;
    bool leftHeld_ = false, rightHeld_ = false;
    std::unique_ptr<Brain> brain_;
};

}  // namespace Mewlark::Scenes
