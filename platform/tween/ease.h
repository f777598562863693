#pragma once
// Easing curves: progress t in [0, 1] to eased progress. Every curve maps 0 to
// 0 and 1 to 1; elastic, back and bounce curves leave [0, 1] in between.
namespace platform {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
    Count
};

// The ease a tween gets unless it sets one.
constexpr Ease kDefaultEase = Ease::OutQuad;
// Overshoot of the back curves and amplitude of the elastic ones.
constexpr float kDefaultOvershoot = 1.70158f;
// Period of the elastic curves, as a fraction of the duration (0: 0.3).
constexpr float kDefaultPeriod = 0.f;

float EaseValue(Ease ease, float t, float overshootOrAmplitude = kDefaultOvershoot, float period = kDefaultPeriod);
const char* EaseName(Ease ease);

}  // namespace platform
