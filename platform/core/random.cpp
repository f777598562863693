/*
 * Draws integers and floats from one process-wide generator, so both kinds share a single
 * sequence.
 */
#include "platform/core/random.h"

#include <algorithm>

namespace platform {

std::mt19937_64& Random::Engine() {
    // The fixed seed makes runs that don't call InitState repeat the same draws.
    static std::mt19937_64 e(0x4d65776c61726bULL);
    return e;
}
void Random::InitState(std::uint64_t seed) { Engine().seed(seed); }
int Random::Range(int a, int b) {
    if (a > b) std::swap(a, b);
    std::uniform_int_distribution<int> d(a, b);
    return d(Engine());
}
float Random::Range(float a, float b) {
    if (a > b) std::swap(a, b);
    // Equal bounds return without advancing the generator.
    if (a == b) return a;
    // 24 random bits mapped onto [0, 1] so both ends can come up.
    std::uint64_t bits = Engine()() >> 40;
    // A float holds 24-bit integers exactly, so the largest draw gives t = 1.
    float t = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
    return a + (b - a) * t;
}
float Random::value() { return Range(0.f, 1.f); }

}  // namespace platform
