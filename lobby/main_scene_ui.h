#pragma once
// MainSceneUI: the controller of the lobby (scene 0). It owns the three lobby
// screens (title, main, equip), the order of events when the lobby opens, the
// choice and purchase of cats, the rewarded-advertisement button (30 gold
// fish every 8 hours, with a live countdown), the tab bar that opens the
// lobby's popups by class name, the login panel shown when the server asks
// for an account link, the back key, and the hand-over to the game scene,
// which loads in the background from the moment the lobby opens and
// activates once the player starts a run and the loading cover is up.
//
// The title is passed once per process: later lobbies (after a run) open on
// the main screen with the cats already in their places. The intro plays
// once per process, over the first title.
//
// Popups of other rooms open by class name; one whose template is not
// registered opens nothing and logs one line. Hooks for the rooms above
// (unset: nothing): loadNoticesAndBadges (main-screen entry), hasNoticeBadge
// (the notice or event badge is lit), initNoticePopup (fills an opened
// notice popup with whether a button opened it).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lobby/popup_base.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/scene_manager.h"
#include "platform/render/animator.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/selectable.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"
#include "run/object_pool.h"
#include "runui/fish_ui_obj.h"

namespace Mewlark {

class IntroUI;
class MainSceneCameraController;
class TitleUI;
class UIMove;
class MainSceneCharController;
class CustomizeUI;
class FishCounter;

class MainSceneUI : public platform::Component {
public:
    enum class UIEnum { Title = 0, Main = 1, Equip = 2 };

    static constexpr const char* kUpdateFormatHead = "새 버전(";
    static constexpr const char* kUpdateFormatTail = ")이 발견되어 업데이트가 필요합니다.";
    static constexpr const char* kStorePrefix = "market://details?id=";
    static constexpr const char* kServerTrouble = "서버와의 통신이 원활하지 않습니다.\n잠시 후 재시도해 주세요.";
    static constexpr const char* kBuyQuestion = "구매 하시겠습니까?";
    static constexpr const char* kNotEnoughFish = "물고기가 부족합니다.";
    static constexpr const char* kAdQuestion = "광고를 시청하고\n황금물고기 30개를 받으시겠습니까?";
    static constexpr const char* kAdNotReady = "광고가 준비되지 않았습니다.";
    static constexpr const char* kQuitQuestion = "게임을 종료하시겠습니까?";
    static constexpr int kAdRewardGoldFish = 30;
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;
    static constexpr std::int64_t kRewardIntervalTicks = 8LL * 3600 * kTicksPerSecond;
    static constexpr float kCounterFlyingTime = 0.5f;
    static constexpr float kSwitchSeconds = 1.f;
    static constexpr int kFishPoolSize = 10;

    MainSceneUI() = default;
    MainSceneUI(const MainSceneUI&) = default;

    // ---- scene references ----
    IntroUI* introUI = nullptr;
    MainSceneCameraController* cameraController = nullptr;
    platform::Transform* popupParent = nullptr;
    TitleUI* titleUI = nullptr;
    platform::GameObject* mainUI = nullptr;
    platform::GameObject* equipUI = nullptr;
    std::vector<UIMove*> mainUIMove;
    std::vector<UIMove*> equipUIMove;
    platform::GameObject* fireParticle = nullptr;
    MainSceneCharController* mainSceneCharController = nullptr;
    CustomizeUI* customizeUI = nullptr;
    platform::ui::Button* customizeUIEnterButton = nullptr;
    platform::ui::Text* maxRecord = nullptr;
    platform::ui::Button* rewardBtn = nullptr;
    platform::Animator* rewardBtnAni = nullptr;
    platform::GameObject* getRewardTextObj = nullptr;
    platform::GameObject* rewardTimerObj = nullptr;
    platform::ui::Text* rewardTimerText = nullptr;
    platform::GameObject* startBtn = nullptr;
    platform::GameObject* buyBtn = nullptr;
    platform::ui::Image* priceIcon = nullptr;
    platform::ui::SpritePtr normalFishSprite;
    platform::ui::SpritePtr goldFishSprite;
    platform::ui::Text* priceText = nullptr;
    FishCounter* mainCounter = nullptr;
    FishCounter* equipCounter = nullptr;
    platform::Transform* moveFishPoolParent = nullptr;
    platform::GameObject* loginUI = nullptr;
    platform::ui::Button* facebookLogin = nullptr;
    platform::ui::Button* appleLogin = nullptr;
    platform::ui::Button* googleLogin = nullptr;

    // ---- process-wide state ----
    static inline platform::Weak<MainSceneUI> instance;
    static inline platform::Event<> onADReward;
    static inline bool isAlreadyShownTitle = false;
    static inline bool isIntroShown = false;
    // Now, in 100 ns ticks since 0001-01-01 (the stored reward time's unit);
    // tests set their own clock.
    static inline std::function<std::int64_t()> clock;
    static std::int64_t NowTicks();
    // Hooks of the notices, events and badges.
    static inline std::function<void()> loadNoticesAndBadges;
    static inline std::function<bool()> hasNoticeBadge;
    static inline std::function<void(PopupBase*, bool isOpenByButton)> initNoticePopup;

    // ---- instance state ----
    int nowSelectCharIndex = 0;
    ComponentObjectPool<FishUIObj> moveFishPool;
    UIEnum lastUI = UIEnum::Title;
    std::shared_ptr<platform::AsyncOperation> gameScene;
    bool isShowAdSoundPlay = false;
    platform::RoutineHandle rewardCounter;
    bool hasRewardCounter = false;

    // ---- bound to controls ----
    void OnTitleTap();
    void OnSelectCharChangeBtn(int val);
    void OnStartGame();
    void OnBuyChar();
    void OnTabClicked(int tabIndex);
    void OpenPopup(int index);
    void OnShowRewardAdClicked();
    void OnClickGooglePlayGameService();
    void OnClickAppleGameCenter();
    void OnClickFacebook();

    // ---- called by other parts ----
    void PlayMainCounterAni(bool isGold, int count, platform::Vector2 startPosition, std::function<void()> callback);
    void OnEquip_CharDrag(const platform::ui::PointerEventData& e);
    void PlayIntro();
    void OnEquipPage(bool isEnter);
    void SwitchUI(UIEnum value, bool showAni);
    void CharSelect(int charIdx);

    void Init();
    void RewardAdBtnInit();
    void ReceiveAdsReward();
    void OnMainUIEnter();
    // Opens a popup of another room by class name; none (one log line) when
    // its template is not registered.
    static PopupBase* OpenPopupByName(const std::string& className);
    // The countdown text of a remaining time: "07:59:59".
    static std::string RewardCountdownText(std::int64_t remainingTicks);
    bool IsStarting() const { return starting_; }
    bool IsRewardAvailable() const;

    // ---- account linking ----
    void OnRequestFederation();
    void OnSuccessFederation(const std::string& token, int type);
    void OnFaildFederation(const std::string& error, int type);
    static const char* ProviderName(int type);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void RemapReferences(const platform::Remapper& m) override;

private:
    platform::Routine NextRewardText();
    platform::Routine SetUIEnable(UIEnum before, UIEnum now, float time);
    void RefreshRewardButton();
    void StartRewardCountdown();
    void SetLoginButtonsInteractable(bool to);
    void ShowScreens(UIEnum a, UIEnum b);

    platform::EventSubscription requestFederation_;
    platform::EventSubscription successFederation_;
    platform::EventSubscription faildFederation_;
    platform::EventSubscription worldDrag_;
    platform::RoutineHandle switchRoutine_;
    bool hasSwitchRoutine_ = false;
    bool starting_ = false;
};

}  // namespace Mewlark
