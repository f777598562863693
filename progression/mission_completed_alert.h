#pragma once
// MissionCompletedAlert: the banner that announces one completed mission. It
// slides in from the top, stays a moment and slides away, on real time so it
// also plays while a run is paused or slowed; the end of that animation calls
// OnAnimationFinish, which runs the action Alert was given (the mission
// engine then shows the next queued mission).
#include <functional>

#include "platform/core/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace Mewlark {

class IMissionBase;

class MissionCompletedAlert : public platform::Component {
public:
    MissionCompletedAlert() = default;
    MissionCompletedAlert(const MissionCompletedAlert& o)
        : Component(o), title(o.title), completedMessage(o.completedMessage), banner(o.banner) {}

    static constexpr float kInSeconds = 0.35f;
    static constexpr float kHoldSeconds = 2.2f;
    static constexpr float kOutSeconds = 0.3f;

    platform::ui::Text* title = nullptr;
    platform::ui::Text* completedMessage = nullptr;
    // The sliding banner (a child of this object), hidden between alerts.
    platform::ui::RectTransform* banner = nullptr;
    bool IsShow = false;
    std::function<void()> onAnimationFinish;

    // Both hide the banner until an alert: a template that sets `banner`
    // after adding the component is hidden by Start.
    void Awake() override;
    void Start() override;
    void Alert(IMissionBase* mission, std::function<void()> animationFinish);
    void OnAnimationFinish();

    void RemapReferences(const platform::Remapper& m) override;

private:
    float shownY_ = 0, hiddenY_ = 0;
    bool measured_ = false;
    void Measure();
    void Hide();
};

}  // namespace Mewlark
