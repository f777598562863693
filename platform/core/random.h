#pragma once
// Seedable random draws. Integer draws from a to b include both ends; float
// draws from a to b may return either end.
#include <cstdint>
#include <random>

namespace platform {

class Random {
public:
    static void InitState(std::uint64_t seed);
    static int Range(int a, int b);          // inclusive of both ends (order of a and b free)
    static float Range(float a, float b);    // uniform in [a, b]
    static float value();                    // uniform in [0, 1]
    static std::mt19937_64& Engine();
};

}  // namespace platform
