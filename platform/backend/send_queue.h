#pragma once
// The SDK's ordered send queue: calls run one at a time, in the order they
// were queued, on one worker thread; each completion is handed to the main
// thread through platform::MainThreadDispatcher.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/backend/backend.h"

namespace platform {

class BackendSendQueue {
public:
    using Call = std::function<BackendResult()>;
    using Completion = std::function<void(const BackendResult&)>;

    BackendSendQueue();
    // Runs the calls still queued (they may be writes), then stops.
    ~BackendSendQueue();

    void Enqueue(Call call, Completion completion);
    void WaitIdle();
    // Waits at most `seconds`; true when nothing is left to run.
    bool WaitIdleFor(double seconds);
    // Drops the calls that have not started; returns how many.
    size_t Abandon();
    size_t Pending();

private:
    void Loop();
    std::mutex mu_;
    std::condition_variable cv_;
    std::condition_variable idle_;
    std::deque<std::pair<Call, Completion>> jobs_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace platform
