#pragma once
// SkillTimerUI: the countdown of the skill that is running: its icon, a
// radial sweep of the time used and the seconds left ("4.35 s"), in scaled
// game time. Hidden when the time is up.
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"

namespace Mewlark {

class SkillTimerUI : public platform::Component {
public:
    SkillTimerUI() = default;
    SkillTimerUI(const SkillTimerUI&) = default;

    platform::GameObject* uiObj = nullptr;
    platform::ui::Image* skillIcon = nullptr;
    platform::ui::Image* timerImg = nullptr;  // radially filled
    platform::ui::Text* timeText = nullptr;
    // Icon of skill k at position k - 1.
    std::vector<platform::ui::SpritePtr> skillSprite;

    float skillTime = 0;
    float nowTime = 0;

    void Awake() override;
    void Update() override;
    void SetSkillStart(int skillType, float time);
    void DisableTimer();
    void SetTimeText(float time);

    void RemapReferences(const platform::Remapper& m) override;
};

}  // namespace Mewlark
