/*
 * Holds posted functions in a mutex-guarded list until Drain swaps the whole list out and runs it.
 */
#include "platform/base/dispatcher.h"

namespace platform {
namespace {
std::mutex g_mu;
std::vector<std::function<void()>>& Queue() {
    static std::vector<std::function<void()>> q;
    return q;
}
}  // namespace

void MainThreadDispatcher::Post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(g_mu);
    Queue().push_back(std::move(fn));
}

int MainThreadDispatcher::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(g_mu);
        if (Queue().empty()) return 0;
        batch.swap(Queue());
    }
    // Runs with the lock released, because a function may call Post, which takes the same mutex
    // and would deadlock.
    for (auto& fn : batch) fn();
    return static_cast<int>(batch.size());
}

size_t MainThreadDispatcher::Pending() {
    std::lock_guard<std::mutex> lock(g_mu);
    return Queue().size();
}
}  // namespace platform
