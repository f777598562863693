#pragma once
// GameOverUI: the game-over panel. It offers to continue the same run once
// for 2000 fish and once for a rewarded advertisement, to decline and see
// restart / lobby, to restart, or to go back to the lobby. A continue kind
// used once stays used across a continue and the next game over; a restart
// makes both available again.
//
// The player's choice reaches analytics through two static events:
// onGameOverMessage ("CONTINUE_FISH", "CONTINUE_AD", "RESTART",
// "GOTO_MAIN") and onGameOverRestartCount (the restarts made from this panel
// since the scene loaded, raised when leaving for the lobby).
//
// The fish balance is the run services' (the same store the session credits
// at game over); the advertisement is AdsManager's rewarded one. Messages to
// the player go through showMessage, which the scene set-up wires to the ask
// popup.
#include <functional>
#include <string>

#include "platform/base/math.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace Mewlark {

class GameOverUI : public platform::Component {
public:
    GameOverUI() = default;
    GameOverUI(const GameOverUI&) = default;

    static constexpr int kContinuePrice = 2000;
    static constexpr const char* kAdNotReadyMessage = "광고가 준비되지 않았습니다.";

    static inline platform::Event<const std::string&> onGameOverMessage;
    static inline platform::Event<int> onGameOverRestartCount;

    // Look (set by the scene)
    const platform::ui::UIMaterial* grayTint = nullptr;
    platform::Color disableColor{0.6f, 0.6f, 0.6f, 1};
    platform::Color fishEnableColor{1, 1, 1, 1};
    platform::Color adEnableColor{1, 1, 1, 1};
    platform::Transform* gameOverText = nullptr;
    platform::Transform* gameOverIcon = nullptr;
    platform::GameObject* continueUI = nullptr;
    platform::GameObject* nonContinueUI = nullptr;
    platform::ui::Button* continueWithFishBtn = nullptr;
    platform::ui::Button* continueWithAdBtn = nullptr;
    platform::ui::Image* continueBtn_Fish = nullptr;
    platform::ui::Image* continueBtn_Ad = nullptr;
    platform::ui::Text* continueText_Fish = nullptr;
    platform::ui::Text* continueText_Ad = nullptr;
    // The run's result on the panel (optional): distance, fish, gold fish.
    platform::ui::Text* resultDistanceText = nullptr;
    platform::ui::Text* resultFishText = nullptr;
    platform::ui::Text* resultGoldFishText = nullptr;

    // Wired by the scene set-up: a one-button message to the player.
    std::function<void(const std::string&)> showMessage;

    bool isAlreadyUseFish = false;
    bool isAlreadyShowAd = false;
    int restartCount = 0;

    // Each time the panel opens.
    void Init();
    void SetFishBtn(bool isEnable);
    void SetAdBtn(bool isEnable);

    void OnContinueClicked(bool isUseFish);
    void OnNoContinueClicked();
    void OnRestartClicked();
    void OnGotoMainClicked();

    void RemapReferences(const platform::Remapper& m) override;

private:
    bool restartPending_ = false;
    bool leavePending_ = false;  // on the way to the lobby, under the cover
    platform::Routine ContinueAfterAd();
    void PlayTitle();
};

}  // namespace Mewlark
