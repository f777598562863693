#pragma once
// SliderKeys: lets the arrow keys move a slider on desktop. The slider the
// pointer last pressed has the keys; left and down step it towards its
// minimum, right and up towards its maximum, once per press and then, while
// the key is held, every kRepeatSeconds after kRepeatDelay (real time, so it
// also works while the game is paused).
#include "platform/core/game_object.h"
#include "platform/ui/slider.h"

namespace Mewlark {

class SliderKeys : public platform::Component {
public:
    SliderKeys() = default;
    SliderKeys(const SliderKeys&) = default;

    static constexpr float kRepeatDelay = 0.4f;
    static constexpr float kRepeatSeconds = 0.06f;

    platform::ui::Slider* slider = nullptr;
    // One key step; 0: 1 for whole-number sliders, else a 50th of the range.
    float step = 0;

    // The slider with the keys (null: none).
    static SliderKeys* Focused() { return focused_.get(); }
    void Focus() { focused_ = platform::Weak<SliderKeys>(this); }
    float StepSize() const;

    void Update() override;
    void OnDisable() override;
    void RemapReferences(const platform::Remapper& m) override { m.Remap(slider); }

private:
    bool Contains(platform::Vector2 screen) const;
    static inline platform::Weak<SliderKeys> focused_;
    int heldDir_ = 0;
    float heldFor_ = 0;
    float repeatIn_ = 0;
};

}  // namespace Mewlark
