/*
 * Shows how long a skill still lasts. SetSkillStart resets the clock, and Update advances it until
 * the time is up and hides the display, whose active state doubles as the running flag.
 */
#include "runui/skill_timer_ui.h"

#include "platform/base/strings.h"
#include "platform/core/time.h"

namespace Mewlark {

void SkillTimerUI::Awake() {
    if (uiObj) uiObj->SetActive(false);
}

void SkillTimerUI::RemapReferences(const platform::Remapper& m) {
    m.Remap(uiObj);
    m.Remap(skillIcon);
    m.Remap(timerImg);
    m.Remap(timeText);
}

void SkillTimerUI::SetSkillStart(int skillType, float time) {
    if (uiObj) uiObj->SetActive(true);
    if (skillIcon && skillType >= 1 && skillType <= static_cast<int>(skillSprite.size()))
        skillIcon->SetSprite(skillSprite[static_cast<size_t>(skillType - 1)]);
    skillTime = time;
    nowTime = 0;
    if (timerImg) timerImg->SetFillAmount(0);
    SetTimeText(time);
}

void SkillTimerUI::Update() {
    if (!uiObj || !uiObj->activeSelf()) return;
    nowTime += platform::Time::deltaTime;
    // With 5 s in total and 2 s gone, the fill is 0.4 and the text shows the remaining 3. A time
    // of 0 or less goes straight to hiding, so the division never sees zero.
    if (skillTime > nowTime) {
        if (timerImg) timerImg->SetFillAmount(nowTime / skillTime);
        SetTimeText(skillTime - nowTime);
    } else {
        uiObj->SetActive(false);
    }
}

void SkillTimerUI::DisableTimer() {
    if (uiObj) uiObj->SetActive(false);
}

void SkillTimerUI::SetTimeText(float time) {
    if (timeText) timeText->SetText(platform::FormatN2(time) + " s");
}

}  // namespace Mewlark
