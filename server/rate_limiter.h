#pragma once
// Token buckets per client address: `burst` calls at once, refilled at
// `perMinute`. Idle buckets are dropped so the table stays small.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
public:
    RateLimiter(double burst, double perMinute) : burst_(burst), perSecond_(perMinute / 60.0) {}
    // True when the call may go ahead (and takes a token). nowSeconds may be fractional.
    bool Allow(const std::string& address, double nowSeconds);
    // True when the address has no token left (takes none).
    bool Exhausted(const std::string& address, double nowSeconds);
    // Whole seconds until the address has a token again (at least 1).
    int RetryAfter(const std::string& address, double nowSeconds);
    // Forgets the address (a full bucket again).
    void Reset(const std::string& address);

private:
    struct Bucket {
        double tokens;
        double at;
    };
    std::mutex mu_;
    std::unordered_map<std::string, Bucket> buckets_;
    double burst_, perSecond_;
    double lastSweep_ = 0;
};

}  // namespace server
