/*
 * Limits calls per address with token buckets. The refill is worked out from the time passed when
 * a bucket is looked at, so no timer runs.
 */
#include "server/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace server {

bool RateLimiter::Allow(const std::string& address, double now) {
    std::lock_guard<std::mutex> lock(mu_);
    if (buckets_.size() > 50000 && now - lastSweep_ > 1.0) {
        // A bucket that has refilled completely carries no state worth keeping.
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            // With burst 10 and one token a second, a bucket left with 4 tokens at 100 is full at
            // 106 and can go: a new one starts the same.
            double t = it->second.tokens + (now - it->second.at) * perSecond_;
            it = t >= burst_ ? buckets_.erase(it) : std::next(it);
        }
        lastSweep_ = now;
    }
    auto [it, inserted] = buckets_.try_emplace(address, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!inserted) {
        b.tokens = std::min(burst_, b.tokens + std::max(0.0, now - b.at) * perSecond_);
        b.at = now;
    }
    // A refused call costs no token, so the refill goes on while a client keeps calling.
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

bool RateLimiter::Exhausted(const std::string& address, double now) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = buckets_.find(address);
    if (it == buckets_.end()) return false;
    double tokens = std::min(burst_, it->second.tokens + std::max(0.0, now - it->second.at) * perSecond_);
    return tokens < 1.0;
}

int RateLimiter::RetryAfter(const std::string& address, double now) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = buckets_.find(address);
    if (it == buckets_.end() || perSecond_ <= 0) return 1;
    double tokens = std::min(burst_, it->second.tokens + std::max(0.0, now - it->second.at) * perSecond_);
    // At 0.25 tokens and 0.1 a second, 0.75 are lacking; that takes 7.5 s, rounded up to 8.
    double wait = (1.0 - tokens) / perSecond_;
    return std::max(1, static_cast<int>(std::ceil(wait)));
}

void RateLimiter::Reset(const std::string& address) {
    std::lock_guard<std::mutex> lock(mu_);
    buckets_.erase(address);
}

}  // namespace server
