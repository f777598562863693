#pragma once
// A bot that plays the run as a skilled player would. It reads only what a
// player sees ahead of the cat — the tiles' tops, blockers and dragons standing
// on them, warning markers, fish — through scene queries, and plays through
// the keyboard (the input layer), never touching game state.
#include "platform/core/game_object.h"
#include "platform/core/event.h"
#include "platform/input/input.h"
#include <vector>

namespace Mewlark::Scenes {

class Autopilot : public platform::Component {
public:
    platform::Transform* cat = nullptr;
    int lookAheadRows = 14;
    void RemapReferences(const platform::Remapper& m) override { m.Remap(cat); }
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

    // What it decided last (tests and the report read these).
    int targetLane = 0;
    int jumps = 0;

private:
    struct Cell {
        bool ground = false;
        float top = 0;
        bool blocker = false;   // something standing on the top
        bool airHazard = false; // something flying over the top
        bool fish = false;
    };
    Cell Look(int lane, int row, float catY) const;
    float ScoreLane(int lane, int fromLane, int row, float catY, float speed) const;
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
    float lastZ_ = 0;
    float speed_ = 12;
    int lastJumpFrame_ = -100;
};

}  // namespace Mewlark::Scenes
