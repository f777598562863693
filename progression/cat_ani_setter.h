#pragma once
// CatAniSetter: varies the idle of a cat of the title view. Two idle states
// ("RandomIdle 0" and "RandomIdle 1") loop in turn; each has a variation
// parameter ("RandomIdleTitle 0" / "RandomIdleTitle 1", a whole number 0..8).
// While one state loops, the other state's variation is drawn again once per
// loop, half-way through it.
#include <cstdint>

#include "platform/core/game_object.h"
#include "platform/render/animator.h"

namespace Mewlark {

class CatAniSetter : public platform::Component {
public:
    CatAniSetter() = default;
    CatAniSetter(const CatAniSetter&) = default;

    platform::Animator* animator = nullptr;
    std::int32_t lastRandomTime0 = 0;
    std::int32_t lastRandomTime1 = 0;

    static constexpr int kVariations = 9;  // 0..8
    static const char* ParameterName(int variation);

    void Start() override;
    void Update() override;

private:
    void Draw(int variation);
};

}  // namespace Mewlark
