/*
 * Turns linear progress into eased progress by evaluating one closed formula per curve, and names
 * the curves. EaseValue pins both ends first and then picks the formula; the bounce and elastic
 * cases share the helpers above it. Nothing is stored between calls, so a result depends on the
 * arguments alone. The in-out curves are two halves that meet at 0.5 when t is 0.5.
 */
#include "platform/tween/ease.h"

#include <cmath>

namespace platform {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = kPi * 0.5f;
constexpr float kTwoPi = kPi * 2.f;

// Four parabolas with the same steepness, 7.5625 = 2.75 * 2.75, so the first reaches 1 at t =
// 1/2.75. Each later one is centred on its own dip and touches 1 at both edges: the second has
// half-width 0.5/2.75, which adds 0.25 to its low point of 0.75.
float OutBounce(float t) {
    if (t < 1.f / 2.75f) return 7.5625f * t * t;
    if (t < 2.f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}
float InBounce(float t) { return 1.f - OutBounce(1.f - t); }

// Elastic shape: amplitude a (at least 1) and period p (fraction of the duration).
void ElasticShape(float amplitude, float period, float def, float& a, float& p, float& s) {
    // s is the phase shift that makes a * sin(s * 2pi / p) equal 1, so the wave meets the curve's
    // fixed end. An amplitude below 1 could not reach it and would put asin out of its domain, so
    // it is raised to 1, where the shift is a quarter period.
    p = period > 0 ? period : def;
    a = amplitude;
    if (a < 1.f) {
        a = 1.f;
        s = p / 4.f;
    } else {
        s = p / kTwoPi * std::asin(1.f / a);
    }
}

}  // namespace

float EaseValue(Ease ease, float t, float o, float period) {
    // The ends are returned exactly because some formulas miss them: InExpo at 0 would give 2^-10,
    // about 0.001. Clamping also keeps the square roots of the circular curves from going
    // negative.
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.f - std::cos(t * kHalfPi);
        case Ease::OutSine: return std::sin(t * kHalfPi);
        case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1.f);
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return -t * (t - 2.f);
        case Ease::InOutQuad:
            if (t < 0.5f) return 2.f * t * t;
            return -2.f * t * t + 4.f * t - 1.f;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            float u = t - 1.f;
            return u * u * u + 1.f;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.f * t * t * t;
            // u runs from -1 to 0 over the second half; at t = 0.5 this gives 0.5 * -1 + 1 = 0.5,
            // where the first half ends.
            float u = 2.f * t - 2.f;
            return 0.5f * u * u * u + 1.f;
        }
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: {
            float u = t - 1.f;
            return 1.f - u * u * u * u;
        }
        case Ease::InOutQuart: {
            if (t < 0.5f) return 8.f * t * t * t * t;
            float u = t - 1.f;
            return 1.f - 8.f * u * u * u * u;
        }
        case Ease::InQuint: return t * t * t * t * t;
        case Ease::OutQuint: {
            float u = t - 1.f;
            return u * u * u * u * u + 1.f;
        }
        case Ease::InOutQuint: {
            if (t < 0.5f) return 16.f * t * t * t * t * t;
            float u = 2.f * t - 2.f;
            return 0.5f * u * u * u * u * u + 1.f;
        }
        case Ease::InExpo: return std::pow(2.f, 10.f * (t - 1.f));
        case Ease::OutExpo: return 1.f - std::pow(2.f, -10.f * t);
        case Ease::InOutExpo:
            if (t < 0.5f) return 0.5f * std::pow(2.f, 10.f * (2.f * t - 1.f));
            return 0.5f * (2.f - std::pow(2.f, -10.f * (2.f * t - 1.f)));
        case Ease::InCirc: return 1.f - std::sqrt(1.f - t * t);
        case Ease::OutCirc: {
            float u = t - 1.f;
            return std::sqrt(1.f - u * u);
        }
        case Ease::InOutCirc: {
            if (t < 0.5f) return 0.5f * (1.f - std::sqrt(1.f - 4.f * t * t));
            float u = 2.f * t - 2.f;
            return 0.5f * (std::sqrt(1.f - u * u) + 1.f);
        }
        case Ease::InElastic: {
            float a, p, s;
            ElasticShape(o, period, 0.3f, a, p, s);
            float u = t - 1.f;
            return -(a * std::pow(2.f, 10.f * u) * std::sin((u - s) * kTwoPi / p));
        }
        case Ease::OutElastic: {
            float a, p, s;
            ElasticShape(o, period, 0.3f, a, p, s);
            return a * std::pow(2.f, -10.f * t) * std::sin((t - s) * kTwoPi / p) + 1.f;
        }
        case Ease::InOutElastic: {
            float a, p, s;
            ElasticShape(o, period, 0.45f, a, p, s);
            float u = 2.f * t - 1.f;
            if (u < 0) return -0.5f * (a * std::pow(2.f, 10.f * u) * std::sin((u - s) * kTwoPi / p));
            return a * std::pow(2.f, -10.f * u) * std::sin((u - s) * kTwoPi / p) * 0.5f + 1.f;
        }
        // Negative while t is below o / (o + 1), about 0.63 for the default overshoot, which is
        // the pull back before the move.
        case Ease::InBack: return t * t * ((o + 1.f) * t - o);
        case Ease::OutBack: {
            float u = t - 1.f;
            return u * u * ((o + 1.f) * u + o) + 1.f;
        }
        case Ease::InOutBack: {
            // Each half is scaled to half height, which would also halve the overshoot. The factor
            // makes up for that and keeps the swing near a tenth of the range for the default.
            float s = o * 1.525f;
            float u = t * 2.f;
            if (u < 1.f) return 0.5f * (u * u * ((s + 1.f) * u - s));
            u -= 2.f;
            return 0.5f * (u * u * ((s + 1.f) * u + s) + 2.f);
        }
        case Ease::InBounce: return InBounce(t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            // For t = 0.25 this is InBounce(0.5) * 0.5 = 0.234375 * 0.5, about 0.117.
            if (t < 0.5f) return InBounce(t * 2.f) * 0.5f;
            return OutBounce(t * 2.f - 1.f) * 0.5f + 0.5f;
        case Ease::Count: break;
    }
    return t;
}

const char* EaseName(Ease ease) {
    // The order must follow the enum. The assertion below catches a missing or extra name, but not
    // two that are swapped.
    static const char* const names[] = {
        "Linear",    "InSine",     "OutSine",      "InOutSine",  "InQuad",    "OutQuad",
        "InOutQuad", "InCubic",    "OutCubic",     "InOutCubic", "InQuart",   "OutQuart",
        "InOutQuart", "InQuint",   "OutQuint",     "InOutQuint", "InExpo",    "OutExpo",
        "InOutExpo", "InCirc",     "OutCirc",      "InOutCirc",  "InElastic", "OutElastic",
        "InOutElastic", "InBack",  "OutBack",      "InOutBack",  "InBounce",  "OutBounce",
        "InOutBounce"};
    static_assert(sizeof(names) / sizeof(names[0]) == static_cast<size_t>(Ease::Count));
    int i = static_cast<int>(ease);
    return (i >= 0 && i < static_cast<int>(Ease::Count)) ? names[i] : "?";
}

}  // namespace platform
