#pragma once
// A bot that plays the run as a skilled player would. It reads only what a
// player sees ahead of the cat — the tiles' tops, blockers and dragons standing
// on them, warning markers, fish — through scene queries, plans a path over
// the lanes ahead, and plays through the keyboard (the input layer), never
// touching game state.
#include <array>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/input/input.h"

namespace Mewlark::Scenes {

class Autopilot : public platform::Component {
public:
    static constexpr int kLanes = 9;     // lanes -4..4
    static constexpr int kRows = 16;     // rows looked at, from the cat's row on

    platform::Transform* cat = nullptr;
    void RemapReferences(const platform::Remapper& m) override { m.Remap(cat); }
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

    // What it decided last (the report reads these).
    int targetLane = 0;
    int jumps = 0;
    double seconds = 0;  // time spent thinking (kept out of the game's frame cost)

private:
    struct Cell {
        bool ground = false;
        float top = 0;
        bool blocker = false;    // something standing on the top
        bool airHazard = false;  // something flying over the top
        bool fish = false;
    };
    Cell Look(int lane, int row, float refY) const;
    void See(int row0, float refY);
    void Plan(int lane0, int row0, float level, float speed, bool airborne);
    const Cell& At(int lane, int row) const { return grid_[static_cast<size_t>(row)][static_cast<size_t>(lane + 4)]; }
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
    std::array<std::array<Cell, kLanes>, kRows> grid_{};
    bool leftHeld_ = false, rightHeld_ = false;
    float lastZ_ = 0;
    float speed_ = 12;
    long long lastJumpFrame_ = -100;
    int planRow0_ = -1000;
    bool planJump_ = false;  // the plan leaves the ground just ahead
};

}  // namespace Mewlark::Scenes
