#pragma once
// The one hand-over point from platform threads (backend send queue, HTTP
// requests, the in-process donation service, the web view) to the main thread.
// Any thread may Post; the engine's frame calls Drain on the main thread.
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class MainThreadDispatcher {
public:
    static void Post(std::function<void()> fn);
    // Runs everything posted so far, in order. Work posted while draining runs
    // in the next drain. Returns how many ran.
    static int Drain();
    static size_t Pending();
};

}  // namespace platform
