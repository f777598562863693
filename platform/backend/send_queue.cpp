/*
 * Runs queued calls in order on one worker thread and posts their completions to the main thread.
 * mu_ guards jobs_, busy_ and stop_; cv_ wakes the worker, and idle_ wakes those waiting for the
 * queue to run dry.
 */
#include "platform/backend/send_queue.h"

#include <chrono>

#include "platform/base/dispatcher.h"
#include "platform/base/log.h"

namespace platform {

BackendSendQueue::BackendSendQueue() : worker_([this] { Loop(); }) {}

// Loop leaves only when jobs_ is empty, so join() lasts until the remaining calls have run.
BackendSendQueue::~BackendSendQueue() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        stop_ = true;
    }
    cv_.notify_all();
    worker_.join();
}

void BackendSendQueue::Enqueue(Call call, Completion completion) {
    {
        std::lock_guard<std::mutex> lock(mu_);
        jobs_.emplace_back(std::move(call), std::move(completion));
    }
    cv_.notify_one();
}

void BackendSendQueue::WaitIdle() {
    std::unique_lock<std::mutex> lock(mu_);
    idle_.wait(lock, [&] { return jobs_.empty() && !busy_; });
}

bool BackendSendQueue::WaitIdleFor(double seconds) {
    std::unique_lock<std::mutex> lock(mu_);
    return idle_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return jobs_.empty() && !busy_; });
}

size_t BackendSendQueue::Abandon() {
    std::lock_guard<std::mutex> lock(mu_);
    size_t n = jobs_.size();
    jobs_.clear();
    // While a call is running, Loop does this notify itself once the call ends.
    if (!busy_) idle_.notify_all();
    return n;
}

size_t BackendSendQueue::Pending() {
    std::lock_guard<std::mutex> lock(mu_);
    return jobs_.size() + (busy_ ? 1 : 0);
}

void BackendSendQueue::Loop() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
        cv_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) break;  // stopping and nothing left
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        // The call runs unlocked so that others can queue meanwhile; busy_ keeps WaitIdle from
        // taking an empty jobs_ for idle.
        lock.unlock();
        BackendResult result;
        try {
            result = job.first();
        } catch (const std::exception& e) {
            Log::Error(std::string("backend: a queued call failed: ") + e.what());
            result = BackendResult::Refused(500, "ClientException", e.what());
        }
        // Posted before busy_ is cleared, so once WaitIdle returns the completions are already
        // with the dispatcher.
        if (job.second) {
            auto done = std::move(job.second);
            MainThreadDispatcher::Post([done = std::move(done), result = std::move(result)] { done(result); });
        }
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
    busy_ = false;
    idle_.notify_all();
}

}  // namespace platform
