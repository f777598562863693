/*
 * Runs submitted jobs on a fixed set of threads, taking them from a bounded queue in the order
 * they came. Submit refuses work when the queue is full or the pool is stopping; Stop lets the
 * threads finish what is queued and joins them.
 */
#include "server/work_pool.h"

#include <algorithm>

namespace server {

// Both arguments are raised to at least 1, so (0, 0) gives one thread and one queue place.
WorkPool::WorkPool(int threads, size_t maxQueued) : maxQueued_(std::max<size_t>(1, maxQueued)) {
    for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { Loop(); });
}

WorkPool::~WorkPool() { Stop(); }

bool WorkPool::Submit(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mu_);
        // Running jobs have left the queue and do not count towards the limit. After false the job
        // will not run.
        if (stopping_ || jobs_.size() >= maxQueued_) return false;
        jobs_.push_back(std::move(job));
        queued_.store(jobs_.size(), std::memory_order_relaxed);
    }
    cv_.notify_one();
    return true;
}

void WorkPool::Stop() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        // Lets the destructor call Stop again after an earlier Stop has finished.
        if (stopping_ && threads_.empty()) return;
        stopping_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

void WorkPool::Loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mu_);
            cv_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, nothing left
            job = std::move(jobs_.front());
            jobs_.pop_front();
            queued_.store(jobs_.size(), std::memory_order_relaxed);
        }
        running_.fetch_add(1, std::memory_order_relaxed);
        // Called without the lock, so a job may itself call Submit. It must not let an exception
        // escape, which would end the process, nor call Stop, which would join its own thread.
        job();
        running_.fetch_sub(1, std::memory_order_relaxed);
    }
}

}  // namespace server
