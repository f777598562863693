#pragma once
// SkillShowUI: the banner that announces a skill taken from a box. While it
// shows, the game runs in slow motion (time scale 0.2) for one second of real
// time; then the banner closes (0.2 s of real time) and the game runs at full
// speed again.
//
// The banner leaves the time scale alone at its end if something else has
// changed it meanwhile (the pause panel's 0, the game over's slow motion), so
// a banner never unpauses the game.
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"

namespace Mewlark {

class SkillShowUI : public platform::Component {
public:
    SkillShowUI() = default;
    SkillShowUI(const SkillShowUI&) = default;

    static constexpr float kSlowTimeScale = 0.2f;
    static constexpr float kShowSeconds = 1.f;   // real time
    static constexpr float kCloseSeconds = 0.2f; // real time

    platform::GameObject* uiObj = nullptr;
    platform::ui::Image* skillIcon = nullptr;
    platform::ui::Text* skillText = nullptr;
    // Icon of skill k at position k - 1.
    std::vector<platform::ui::SpritePtr> skillSprite;

    // The banner's name of a skill ("무적 모드" ...); empty for other values.
    static std::string SkillName(int skillType);

    void Awake() override;
    void PlaySkillShow(int skillType);
    bool isShowing() const { return routine_ != 0; }

    void RemapReferences(const platform::Remapper& m) override;

private:
    platform::Routine Show();
    void PlayOpen();
    void PlayClose();
    platform::RoutineHandle routine_ = 0;
};

}  // namespace Mewlark
