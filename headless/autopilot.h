#pragma once
// A bot that plays the run as a skilled player would. It reads only what a
// player sees: the tiles' tops ahead, what stands or flies over them, the
// warning markers drawn on them and the fish (through scene queries, each row
// once as it comes into view), and the cat's own place on screen. It plans
// the cat's motion over the next two seconds at the physics step, with the
// delay a key press takes to reach the cat, and plays through the keyboard
// (the input layer), never touching game state.
#include <cstdio>
#include <memory>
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
    };
    std::vector<KeyEvent> pending_;
    platform::EventSubscription endOfFrame_;
    bool leftHeld_ = false, rightHeld_ = false;
    std::unique_ptr<Brain> brain_;
};

}  // namespace Mewlark::Scenes
