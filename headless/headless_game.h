#pragma once
// The headless game: the game scene with no window or sound, fixed 1/60 s
// frames, scripted input or the autopilot, and a JSON report at the end.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace Mewlark::Scenes {

// Per-frame figures of a run, for benchmarks.
struct HeadlessFrameLog {
    std::vector<double> costMs;          // game logic and physics (the autopilot's thinking left out)
    std::vector<long long> allocations;  // heap allocations (0 without a counting allocator)
    std::vector<bool> worldChanged;      // the world handed out or took back tiles, fish or boxes, or began a map
};

struct HeadlessOptions {
    std::uint64_t seed = 1;
    long long frames = -1;      // stop after this many frames (-1: no limit)
    double seconds = -1;        // or after this much real (frame) time
    std::string inputFile;      // scripted input (JSON lines)
    std::string mapsFile;       // map-list document instead of the shipped one
    std::string reportFile;     // where the report goes ("" : standard output)
    bool autopilot = false;
    bool hud = true;            // the run HUD (false: none drawn, same timings)
    std::string autopilotSkill = "perfect";  // or "human" (Autopilot::Skill)
    bool stopAtGameOver = true; // end one second after the first game over
    double maxDistance = -1;    // end once the cat has run this far (metres)
    int traceEvery = 0;         // print the cat's place every N frames to stderr (0: never)
    HeadlessFrameLog* frameLog = nullptr;  // filled with every frame's figures when set
    bool lobby = false;         // open on the lobby (scene 0), as the windowed game does; runs until quit
};

// Registers the lobby as scene 0 (set by the program, which links the lobby's
// scene; the headless game needs it for `lobby`).
inline void (*registerLobbyScene)() = nullptr;

// Counts heap allocations when the program installs a counting allocator
// (the game's main does); null: allocations are not reported.
inline std::atomic<long long>* g_allocationCounter = nullptr;

// Runs the headless game; returns the process exit code (0, or 2 for bad
// options such as an unreadable input or map file).
int RunHeadless(const HeadlessOptions& options);

}  // namespace Mewlark::Scenes
