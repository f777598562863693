#pragma once
// A fixed set of worker threads taking jobs from a bounded queue. Submit
// refuses a job when the queue is full, so the caller can answer "busy" at
// once instead of piling up work it cannot finish.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

class WorkPool {
public:
    WorkPool(int threads, size_t maxQueued);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // False (and the job dropped) when maxQueued jobs are already waiting or
    // the pool is stopping.
    bool Submit(std::function<void()> job);
    // Jobs waiting for a worker.
    size_t Queued() const { return queued_.load(std::memory_order_relaxed); }
    // Jobs being run right now.
    size_t Running() const { return running_.load(std::memory_order_relaxed); }
    // Finishes the queued jobs and joins the workers.
    void Stop();

private:
    void Loop();

    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t maxQueued_;
    bool stopping_ = false;
    std::atomic<size_t> queued_{0}, running_{0};
};

}  // namespace server
