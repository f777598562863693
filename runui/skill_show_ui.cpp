/*
 * Announces a skill with a banner while slowing the game. PlaySkillShow fills in the banner and
 * starts Show, which sets the slow time scale, waits, closes the banner and restores the speed;
 * routine_ marks the show in progress.
 */
#include "runui/skill_show_ui.h"

#include "platform/core/time.h"
#include "platform/tween/tween.h"
#include "run/skill_type.h"

namespace Mewlark {
using platform::Time;
using platform::Tween;
using GlobalData::SkillType;

std::string SkillShowUI::SkillName(int skillType) {
    switch (static_cast<SkillType>(skillType)) {
        case SkillType::INVINCIBLE: return "무적 모드";
        case SkillType::FISH_MAGNET: return "물고기 자석";
        case SkillType::FISH_BOX: return "물고기 상자";
        case SkillType::FISH_BONUS: return "물고기 보너스";
    }
    // Unknown values give an empty name, which leaves the banner's previous text in place.
    return {};
}

void SkillShowUI::Awake() {
    if (uiObj) uiObj->SetActive(false);
}

void SkillShowUI::RemapReferences(const platform::Remapper& m) {
    m.Remap(uiObj);
    m.Remap(skillIcon);
    m.Remap(skillText);
}

void SkillShowUI::PlaySkillShow(int skillType) {
    // A new skill cuts the running show short. The old routine never restores the speed, so the
    // new one does it at its own end.
    if (routine_) StopRoutine(routine_);
    routine_ = 0;
    if (uiObj) uiObj->SetActive(true);
    // Skills count from 1 and the list from 0: skill 3 uses entry 2. Out of range keeps the old
    // icon.
    if (skillIcon && skillType >= 1 && skillType <= static_cast<int>(skillSprite.size()))
        skillIcon->SetSprite(skillSprite[static_cast<size_t>(skillType - 1)]);
    std::string name = SkillName(skillType);
    if (skillText && !name.empty()) skillText->SetText(name);
    PlayOpen();
    routine_ = StartRoutine(Show());
}

platform::Routine SkillShowUI::Show() {
    Time::timeScale = kSlowTimeScale;
    co_await platform::WaitRealSeconds(kShowSeconds);
    PlayClose();
    co_await platform::WaitRealSeconds(kCloseSeconds);
    if (uiObj) uiObj->SetActive(false);
    // An exact comparison works here because the value was assigned from this same constant.
    if (Time::timeScale == kSlowTimeScale) Time::timeScale = 1;
    routine_ = 0;
}

// The banner's look: it springs open across the screen and folds shut
// vertically; both on real time, as the game below is slowed.
void SkillShowUI::PlayOpen() {
    if (!uiObj) return;
    platform::Transform* t = uiObj->transform();
    Tween::Kill(t);
    t->SetLocalScale({0.4f, 0.4f, 1});
    Tween::Scale(t, 1.f, 0.25f).SetEase(platform::Ease::OutBack).SetUpdate(true);
}

void SkillShowUI::PlayClose() {
    if (!uiObj) return;
    platform::Transform* t = uiObj->transform();
    // Stops an opening tween that is still running, so the two do not both drive the scale.
    Tween::Kill(t);
    Tween::ScaleY(t, 0.f, kCloseSeconds).SetEase(platform::Ease::InBack).SetUpdate(true);
}

}  // namespace Mewlark
