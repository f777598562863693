/*
 * Varies the title idle animation by drawing new random parameters while it plays. Start draws
 * both; afterwards Update watches the current state and, while one idle plays, draws the parameter
 * of the other.
 */
#include "progression/cat_ani_setter.h"

#include <cmath>

#include "platform/core/random.h"

namespace Mewlark {

const char* CatAniSetter::ParameterName(int variation) {
    return variation == 0 ? "RandomIdleTitle 0" : "RandomIdleTitle 1";
}

void CatAniSetter::Draw(int variation) {
    if (animator) animator->SetFloat(ParameterName(variation), static_cast<float>(platform::Random::Range(0, kVariations - 1)));
}

void CatAniSetter::Start() {
    animator = gameObject()->GetComponent<platform::Animator>();
    Draw(0);
    Draw(1);
}

void CatAniSetter::Update() {
    if (!animator) return;
    platform::AnimatorStateInfo s = animator->GetCurrentAnimatorStateInfo(0);
    if (!s.valid()) return;
    float t = s.normalizedTime;
    if (s.IsName("RandomIdle 0")) {
        // With lastRandomTime0 at 0, t = 0.6 triggers a draw and stores ceil(0.6) = 1, so the next
        // waits until t passes 1.5.
        if (t > static_cast<float>(lastRandomTime0) + 0.5f) {
            Draw(1);
            lastRandomTime0 = static_cast<std::int32_t>(std::ceil(t));
            // Clears the other state's mark, so its next draw again waits only for t above 0.5.
            lastRandomTime1 = 0;
        }
    } else if (s.IsName("RandomIdle 1")) {
        if (t > static_cast<float>(lastRandomTime1) + 0.5f) {
            Draw(0);
            lastRandomTime0 = 0;
            lastRandomTime1 = static_cast<std::int32_t>(std::ceil(t));
        }
    }
}

}  // namespace Mewlark
