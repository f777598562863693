#pragma once
// Frame clock. The engine writes these once per frame (and during fixed steps,
// deltaTime reads as fixedDeltaTime, as physics code expects).
namespace platform {

struct Time {
    static inline float deltaTime = 0;           // scaled seconds of this frame
    static inline float unscaledDeltaTime = 0;   // real seconds of this frame
    static inline float fixedDeltaTime = 0.02f;  // game-time length of one physics step
    static inline float timeScale = 1;
    static inline double time = 0;                  // scaled game time since start
    static inline double unscaledTime = 0;          // real frame time since start
    static inline double realtimeSinceStartup = 0;  // real time since start
    static inline double timeSinceLevelLoad = 0;    // scaled time since the active scene loaded
    static inline double fixedTime = 0;             // game time of the last physics step
    static inline long long frameCount = 0;
    static inline bool inFixedTimeStep = false;
    static inline int targetFrameRate = 60;
};

}  // namespace platform
