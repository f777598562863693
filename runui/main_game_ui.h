#pragma once
// MainGameUI: the run's heads-up display and the hub of its on-screen
// controls. The run session drives it through RunHud; it shows the distance
// run, the best distance (a new-record marker once it is beaten), the fish
// and gold fish caught with icons that fly into the counters, "+N" rewards,
// the "Ready" / "Go!" countdown, the skill banner and timer and the steering
// controls of the settings. It owns the pause panel, handles the back key and
// the window losing focus, and hands a game over to the new-record and
// game-over panels.
//
// Values it reads: the fish count and the best distance from the run
// services (the store the session credits), the control type from the run
// services too (so the controls shown are the ones the cat steers by), the
// jump button's position from PlayerSettings. It redraws the controls on
// PlayerSettings' control-type and button-position events.
//
// The popup framework lives above this layer: the scene set-up wires the
// hooks below to it (popup parent, closing the top popup, the quit question,
// the option popup).
#include <functional>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/text.h"
#include "run/object_pool.h"
#include "run/run_hud.h"
#include "runui/fish_ui_obj.h"

namespace Mewlark {

class PauseUI;
class NewRecordUI;
class GameOverUI;
class SkillShowUI;
class SkillTimerUI;

class MainGameUI : public platform::Component, public RunHud {
public:
    static constexpr int kFishPoolCapacity = 25;
    static constexpr float kFishFlyingTime = 0.33f;
    static constexpr float kFishThrowInterval = 0.01f;
    static constexpr float kIconPopSeconds = 0.2f;
    static constexpr float kPlusBadgeSeconds = 2.f;
    static constexpr const char* kQuitQuestion = "게임을 종료하시겠습니까?";

    // Scene references
    std::vector<platform::GameObject*> inputObj;  // by control type: tilt, joystick, buttons
    platform::GameObject* inputJumpButton = nullptr;  // in the button group's row
    platform::ui::Text* readyText = nullptr;
    platform::ui::Text* meterText = nullptr;
    platform::GameObject* bestScoreObj = nullptr;
    platform::ui::Text* bestScoreText = nullptr;
    platform::GameObject* newRecordObj = nullptr;
    platform::ui::Text* fishCountText = nullptr;
    platform::ui::Text* goldFishCountText = nullptr;
    platform::GameObject* plusFishObj = nullptr;
    platform::ui::Text* plusFishText = nullptr;
    platform::GameObject* plusGoldFishObj = nullptr;
    platform::ui::Text* plusGoldFishText = nullptr;
    platform::GameObject* gamePlayUI = nullptr;
    PauseUI* pauseUI = nullptr;
    NewRecordUI* newRecordUI = nullptr;
    GameOverUI* gameOverUI = nullptr;
    platform::Transform* popupParent = nullptr;
    SkillShowUI* skillUI = nullptr;
    SkillTimerUI* skillTimerUI = nullptr;
    platform::GameObject* DebugPopup = nullptr;
    // Shown to a desktop player at the start of their first run: the steering
    // and jump keys (the tilt hint means nothing to a mouse). Stored as seen
    // under kKeysHintPref once shown.
    platform::GameObject* keysHint = nullptr;
    static constexpr const char* kKeysHintPref = "DesktopKeysHintShown";
    static constexpr double kKeysHintSeconds = 6.0;
    platform::ui::Text* debugText = nullptr;
    platform::ui::Text* versionText = nullptr;
    FishUIObj* fishAniTemplate = nullptr;
    platform::Transform* catchFishPosition = nullptr;
    platform::Transform* plusFishPosition = nullptr;
    platform::Transform* plusGoldFishPosition = nullptr;
    platform::Transform* endFishIconPosition = nullptr;
    platform::Transform* endGoldFishIconPosition = nullptr;

    // Hooks to the popup framework (wired by the scene set-up; unset: no popups).
    std::function<void(platform::Transform* parent)> initPopupParent;
    std::function<bool()> closeAnyPopup;  // true if a popup was closed
    std::function<void(const std::string& text, std::function<void()> onYes)> askQuestion;
    std::function<bool()> openOptionPopup;  // false when there is no option popup

    // State
    ComponentObjectPool<FishUIObj> fishAniPool;
    int nowFishCount = 0;
    int nowGoldFishCount = 0;
    float maxMoveRecord = 0;
    int beforeVal = -1;
    platform::Sequence seq;

    // RunHud
    void Init() override;
    void GameStart() override;
    void PlayGameStartAni(std::function<void()> onCountDownEnd) override;
    void AddCatchFishCount(int val) override;
    void AddPlusFish(int fishCount, int goldFishCount) override;
    void OnSkillShow(int skillType, float time) override;
    void OnSkillShow(int skillType) override;
    void GameOver() override;
    void OnContinue() override;

    // Buttons
    void OnPause();
    void OnResume();
    void OnRestartClicked();
    void OnGotoMainClicked();
    void OpenOptionPopup();
    void OnDebugToggle();
    // A tap on the version label. The debug panel is a developer's tool: in a
    // development build (setting "debug.panel" true) one tap toggles it; in
    // any other, only a deliberate gesture opens it, kDebugTaps taps within
    // kDebugTapSeconds of real time, while one tap closes it again.
    void OnVersionTap();
    static constexpr int kDebugTaps = 5;
    static constexpr double kDebugTapSeconds = 2.0;

    void SetDebugText(const std::string& text);
    void SetInputUI();
    void RefreshFishText();
    void SetMeterText(int val);
    void SetBestScoreText(bool to);
    void SetBestScoreText(int val);
    void OpenGameOverUI();

    bool isPaused() const;
    // Icons in flight (taken from the pool and not yet back).
    int flyingIcons() const { return static_cast<int>(fishAniPool.activeList().size()); }

    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

private:
    double keysHintUntil_ = -1;  // real time the keys hint hides at (-1: not showing)
    int versionTaps_ = 0;
    double firstVersionTap_ = -1e9;
    platform::Routine PlusFishRoutine(int fishCount, int goldFishCount);
    platform::Routine IconShower(int count, bool gold, platform::Vector2 start);
    platform::Routine ThrowIcon(platform::Vector2 start, bool gold, float flyingTime);
    void StartIconShower(int count, bool gold, platform::Transform* from);
    void BackKey();

    platform::EventSubscription controlTypeChanged_;
    platform::EventSubscription buttonPosChanged_;
    bool poolReady_ = false;
    bool leaving_ = false;  // on the way to the lobby, under the cover
};

}  // namespace Mewlark
