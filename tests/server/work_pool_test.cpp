// The bounded worker pool behind the HTTP front: a full queue refuses at
// once (the front answers 503), and every accepted job runs, also the ones
// still queued when the pool stops.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "server/work_pool.h"

namespace {

TEST(WorkPool, AFullQueueRefusesAndEveryAcceptedJobRuns) {
    server::WorkPool pool(1, 2);
    std::mutex mu;
    std::condition_variable cv;
    bool release = false, started = false;
    std::atomic<int> ran{0};
    ASSERT_TRUE(pool.Submit([&] {
        std::unique_lock<std::mutex> lock(mu);
        started = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        ++ran;
    }));
    {
        std::unique_lock<std::mutex> lock(mu);
        cv.wait(lock, [&] { return started; });  // the one worker is busy
    }
    EXPECT_TRUE(pool.Submit([&] { ++ran; }));
    EXPECT_TRUE(pool.Submit([&] { ++ran; }));
    EXPECT_EQ(pool.Queued(), 2u);
    EXPECT_EQ(pool.Running(), 1u);
    EXPECT_FALSE(pool.Submit([&] { ran += 100; }));  // the queue holds two
    {
        std::lock_guard<std::mutex> lock(mu);
        release = true;
    }
    cv.notify_all();
    pool.Stop();
    EXPECT_EQ(ran.load(), 3);
    EXPECT_FALSE(pool.Submit([&] { ran += 100; }));  // stopped
}

}  // namespace
