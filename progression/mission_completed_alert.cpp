/*
 * Moves a banner between a hidden and a shown height and runs the given action once it is hidden
 * again. Awake and Start put it in the hidden place, Alert plays slide in, hold and slide out as
 * one sequence, and OnAnimationFinish ends the alert. IsShow is true from Alert until that end.
 */
#include "progression/mission_completed_alert.h"

#include "platform/tween/tween.h"
#include "progression/mission_base.h"

namespace Mewlark {
using platform::Tween;

void MissionCompletedAlert::RemapReferences(const platform::Remapper& m) {
    m.Remap(title);
    m.Remap(completedMessage);
    m.Remap(banner);
}

void MissionCompletedAlert::Measure() {
    if (measured_ || !banner) return;
    // Measured once, since a later reading could take the hidden height for the shown one. With y
    // -20 and height 120, hiddenY_ is -20 + 120 + 80 = 180.
    measured_ = true;
    shownY_ = banner->anchoredPosition().y;
    hiddenY_ = shownY_ + banner->sizeDelta().y + 80.f;
}

void MissionCompletedAlert::Hide() {
    Measure();
    if (banner) {
        banner->SetAnchoredPosition({banner->anchoredPosition().x, hiddenY_});
        banner->gameObject()->SetActive(false);
    }
}

void MissionCompletedAlert::Awake() { Hide(); }

void MissionCompletedAlert::Start() {
    // An alert raised before Start must not be hidden by it.
    if (!IsShow) Hide();
}

void MissionCompletedAlert::Alert(IMissionBase* mission, std::function<void()> animationFinish) {
    IsShow = true;
    if (completedMessage && mission) completedMessage->SetText(mission->CompletedText());
    onAnimationFinish = std::move(animationFinish);
    if (!banner) {
        OnAnimationFinish();
        return;
    }
    Measure();
    banner->gameObject()->SetActive(true);
    Tween::Kill(static_cast<const void*>(this));
    float x = banner->anchoredPosition().x;
    banner->SetAnchoredPosition({x, hiddenY_});
    platform::Weak<MissionCompletedAlert> self(this);
    platform::ui::RectTransform* rt = banner;
    auto s = Tween::NewSequence();
    s.Append(Tween::Value<float>(hiddenY_, shownY_, kInSeconds,
                                 [rt, x](float y) { rt->SetAnchoredPosition({x, y}); })
                 .SetEase(platform::Ease::OutBack));
    s.AppendInterval(kHoldSeconds);
    s.Append(Tween::Value<float>(shownY_, hiddenY_, kOutSeconds,
                                 [rt, x](float y) { rt->SetAnchoredPosition({x, y}); })
                 .SetEase(platform::Ease::InQuad));
    s.SetTargetKey(this);
    s.SetUpdate(true);
    s.OnComplete([self] {
        if (MissionCompletedAlert* a = self.get()) a->OnAnimationFinish();
    });
    s.Restart();
}

void MissionCompletedAlert::OnAnimationFinish() {
    IsShow = false;
    if (banner) banner->gameObject()->SetActive(false);
    // Moved out before the call, because the action may start the next alert and store a new one
    // here.
    if (auto fn = std::move(onAnimationFinish)) {
        onAnimationFinish = nullptr;
        fn();
    }
}

}  // namespace Mewlark
