/*
 * Runs the lobby: it moves between the title, main and equip screens, lets the player browse and
 * buy cats, pays out advertisement rewards, links accounts and starts a run. Start prepares the
 * scene and picks the first screen, while the work in Init waits in the session's queue. SwitchUI
 * is the common path for screen changes and keeps lastUI, which input handlers consult. PlayerData
 * holds what persists, and static flags remember across lobby visits that the title and intro were
 * shown. Callbacks that may come late hold weak handles and drop out if the lobby is gone.
 */
#include "lobby/main_scene_ui.h"

#include <chrono>
#include <cstdio>

#include "lobby/ask_popup.h"
#include "lobby/intro_ui.h"
#include "lobby/loading_ui.h"
#include "lobby/main_scene_camera_controller.h"
#include "lobby/main_scene_char_controller.h"
#include "lobby/popup_manager.h"
#include "lobby/title_ui.h"
#include "online/ads/ads_manager.h"
#include "online/backend_server_behaviour.h"
#include "platform/ads/desktop_ad_network.h"
#include "platform/base/log.h"
#include "platform/core/app.h"
#include "platform/core/resources.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "playerdata/cat_buy_data.h"
#include "playerdata/date_time.h"
#include "playerdata/player_data.h"
#include "progression/customize_ui.h"
#include "run/sound_manager.h"
#include "runui/fish_counter.h"

namespace Mewlark {
using platform::Log;
using platform::SceneManager;
using Session = Quillon::BackendServerBehaviour;

namespace {
constexpr int kGameScene = 1;
// Seconds from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kEpochSeconds = 62135596800LL;
}  // namespace

std::int64_t MainSceneUI::NowTicks() {
    // A clock that has been set replaces the system time for every reward check and countdown.
    if (clock) return clock();
    // The stored times are local wall-clock ticks, as the other stored dates:
    // the system clock's time shifted by the zone's offset (whole minutes).
    using namespace std::chrono;
    auto utc = system_clock::now();
    long long local = DateTime::Now().value.time_since_epoch().count();
    long long utcSeconds = duration_cast<seconds>(utc.time_since_epoch()).count();
    // The two clocks are read one after the other and may differ by a second, so the difference is
    // rounded to the nearest minute. With a zone of +9 hours, 32399 becomes (32399 + 30) / 60 * 60
    // = 32400. The sign of the 30 does the same for zones behind UTC, as division cuts toward
    // zero.
    long long offset = ((local - utcSeconds) + (local >= utcSeconds ? 30 : -30)) / 60 * 60;
    // A tick is 100 nanoseconds. Taking it from the system clock keeps the fraction of a second
    // that the offset lacks.
    long long ticks = duration_cast<nanoseconds>(utc.time_since_epoch()).count() / 100;
    return ticks + (offset + kEpochSeconds) * kTicksPerSecond;
}

std::string MainSceneUI::RewardCountdownText(std::int64_t remainingTicks) {
    if (remainingTicks < 0) remainingTicks = 0;
    long long s = remainingTicks / kTicksPerSecond;
    char buf[32];
    // 3725 seconds give 01:02:05. Hours wrap at 24, so a full day shows as 00:00:00, and fractions
    // of a second are dropped.
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", (s / 3600) % 24, (s / 60) % 60, s % 60);
    return buf;
}

const char* MainSceneUI::ProviderName(int type) {
    switch (type) {
        case 0: return "Google";
        case 1: return "Facebook";
        case 2: return "Apple";
    }
    // An unknown type yields an empty name, so the messages built from it still work.
    return "";
}

void MainSceneUI::RemapReferences(const platform::Remapper& m) {
    m.Remap(introUI);
    m.Remap(cameraController);
    m.Remap(popupParent);
    m.Remap(titleUI);
    m.Remap(mainUI);
    m.Remap(equipUI);
    m.Remap(mainUIMove);
    m.Remap(equipUIMove);
    m.Remap(fireParticle);
    m.Remap(mainSceneCharController);
    m.Remap(customizeUI);
    m.Remap(customizeUIEnterButton);
    m.Remap(maxRecord);
    m.Remap(rewardBtn);
    m.Remap(rewardBtnAni);
    m.Remap(getRewardTextObj);
    m.Remap(rewardTimerObj);
    m.Remap(rewardTimerText);
    m.Remap(startBtn);
    m.Remap(buyBtn);
    m.Remap(priceIcon);
    m.Remap(priceText);
    m.Remap(mainCounter);
    m.Remap(equipCounter);
    m.Remap(moveFishPoolParent);
    m.Remap(loginUI);
    m.Remap(facebookLogin);
    m.Remap(appleLogin);
    m.Remap(googleLogin);
}

// [SECTION] start

void MainSceneUI::Awake() {
    platform::Weak<MainSceneUI> self(this);
    requestFederation_ = platform::EventSubscription(Session::onRequestFederation, [self] {
        if (MainSceneUI* m = self.get()) m->OnRequestFederation();
    });
}

void MainSceneUI::Start() {
    // The time scale outlives a scene change, and a paused or slowed run may have left it at
    // another value.
    platform::Time::timeScale = 1;
    platform::App::SetTargetFrameRate(-1);
    instance = platform::Weak<MainSceneUI>(this);
    if (SceneManager::IsRegistered(kGameScene)) {
        // Loads the run's scene ahead of time but holds it back. OnStartGame passes the operation
        // to CoverAndEnter, which lets it activate; if the scene is not registered here, gameScene
        // stays unset and the load begins there.
        gameScene = SceneManager::LoadSceneAsync(kGameScene);
        gameScene->allowSceneActivation = false;
    }
    SoundManager::GetInstance();
    PopupManager::GetInstance()->InitPopupParent(popupParent);
    AdsManager::Init();

    platform::Weak<MainSceneUI> self(this);
    // charDrag is static and can outlast this lobby, hence the weak handle and the reset in
    // OnDestroy.
    CustomizeUI::charDrag = [self](platform::ui::PointerEventData& e) {
        if (MainSceneUI* m = self.get()) m->OnEquip_CharDrag(e);
    };
    worldDrag_ = platform::EventSubscription(platform::ui::EventSystem::onWorldDrag, [self](const platform::ui::PointerEventData& e) {
        MainSceneUI* m = self.get();
        // Drags over the world reach this handler on all screens, but turn the cat only on the
        // equip screen.
        if (m && m->lastUI == UIEnum::Equip) m->OnEquip_CharDrag(e);
    });
    // Init and the cats' setup read player data, so they are queued with the session and not run
    // directly. The title flag is read when the queued work runs, not when it is queued.
    Session::PostInitEnqueue([self] {
        MainSceneUI* m = self.get();
        if (!m) return;
        m->Init();
        if (m->mainSceneCharController) m->mainSceneCharController->Init(!isAlreadyShownTitle);
    });

    // lastUI is set before the call so that SwitchUI sees no change of screen. On a return from a
    // run, the camera then takes the Main position and not the zoom used when leaving equip.
    lastUI = isAlreadyShownTitle ? UIEnum::Main : UIEnum::Title;
    SwitchUI(lastUI, false);
    LoadingUI::RevealIfShown();  // back from a run: the cover fades out over the lobby
    // Must come before PlayIntro below, which switches the overlay on again.
    if (introUI) introUI->gameObject()->SetActive(false);
    // With the title skipped there is no tap to run the main screen's entry work, so it runs here.
    if (isAlreadyShownTitle) OnMainUIEnter();
    if (!isIntroShown) {
        // Marked before playing, so later lobby visits in the same process do not start the intro
        // again.
        isIntroShown = true;
        PlayIntro();
    }
    if (loginUI) loginUI->SetActive(false);
    // One missing consent is enough to open the popup.
    if (!PlayerData::TermsPrivacy() || !PlayerData::TermsService()) OpenPopupByName("TermsPopup");
}

void MainSceneUI::Init() {
    nowSelectCharIndex = PlayerData::NowSelectedCharIdx();
    if (customizeUI) customizeUI->Init();
    if (maxRecord) maxRecord->SetN0(static_cast<long long>(PlayerData::MaxMoveRecord()), " m");
    // The pool is built once: after the first Init, templateObj is set and the block is skipped.
    // The parent's first child serves as the template and is then hidden, so it does not show as a
    // stray fish.
    if (moveFishPoolParent && moveFishPoolParent->childCount() > 0 && !moveFishPool.templateObj) {
        platform::GameObject* tmpl = moveFishPoolParent->GetChild(0)->gameObject();
        moveFishPool.Init(tmpl, moveFishPoolParent, kFishPoolSize);
        tmpl->SetActive(false);
    }
    RewardAdBtnInit();
    if (mainCounter) mainCounter->UpdatePlayerData();
    if (equipCounter) equipCounter->UpdatePlayerData();
}

void MainSceneUI::OnDestroy() {
    requestFederation_ = {};
    successFederation_ = {};
    faildFederation_ = {};
    worldDrag_ = {};
    // A newer lobby may already have registered itself. In that case the instance and the drag
    // handler belong to it and must stay.
    if (instance.get() == this) {
        instance = {};
        CustomizeUI::charDrag = nullptr;
    }
}

// [SECTION] title and main screen

void MainSceneUI::OnTitleTap() {
    // SwitchUI changes lastUI at once, while the title is still sliding out, so a second tap
    // during the animation ends here.
    if (lastUI != UIEnum::Title) return;
    std::string newVer;
    Session* s = Session::Instance();
    // Without a session the result is -1, which takes the same path as server trouble. A result of
    // 1 keeps the player on the title with a link to the store, and 0 goes on to the main screen.
    int need = s ? s->IsNeedForceUpdate(newVer) : -1;
    if (need == 1) {
        AskPopup::ShowMessage(std::string(kUpdateFormatHead) + newVer + kUpdateFormatTail,
                              [] { platform::App::OpenURL(kStorePrefix + platform::App::identifier()); });
    } else if (need == 0) {
        // From here on a return to the lobby opens the main screen directly.
        isAlreadyShownTitle = true;
        if (mainSceneCharController) mainSceneCharController->MoveCharMainPosition();
        SwitchUI(UIEnum::Main, true);
        OnMainUIEnter();
    } else if (need == -1) {
        AskPopup::ShowMessage(kServerTrouble);
    }
}

void MainSceneUI::OnMainUIEnter() {
    if (loadNoticesAndBadges) loadNoticesAndBadges();
    if (hasNoticeBadge && hasNoticeBadge()) {
        // The notice opens unless the player has muted it, and a mute ends after 24 hours: set at
        // 10:00, it lets the notice open again after 10:00 the next day.
        bool open = !PlayerData::Notice24HourNoShow() ||
                    DateTime::Now() > PlayerData::Notice24HourNoShowCheckTime().AddSeconds(24 * 3600);
        if (open) {
            PopupBase* p = OpenPopupByName("NoticePopup");
            if (p && initNoticePopup) initNoticePopup(p, false);
        }
    }
    if (fireParticle) fireParticle->SetActive(false);
    CharSelect(PlayerData::NowSelectedCharIdx());
}

// Shows the start or the buy button for a cat. Only an owned cat is stored as the selection, so
// while the player browses others, nowSelectCharIndex can differ from the stored index. That is
// why OnEquipPage and OnStartGame check ownership themselves.
void MainSceneUI::CharSelect(int charIdx) {
    bool owned = PlayerData::CharHaveList.IsHave(charIdx);
    if (startBtn) startBtn->SetActive(owned);
    if (buyBtn) buyBtn->SetActive(!owned);
    if (customizeUIEnterButton) customizeUIEnterButton->interactable = owned;
    if (owned) {
        PlayerData::SetNowSelectedCharIdx(charIdx);
        return;
    }
    const CatBuyData& prices = CatBuyData::GetInstance();
    // Money type 1 means normal fish; any other value is priced in gold fish.
    if (priceIcon) priceIcon->SetSprite(prices.GetMoneyType(charIdx) == 1 ? normalFishSprite : goldFishSprite);
    if (priceText) {
        priceText->text = std::to_string(prices.GetPrice(charIdx));
        // A new number can change the text's width, so the parent's layout is rebuilt now and the
        // price is placed correctly in this frame.
        if (auto* parent = priceText->transform()->parent())
            if (auto* rt = platform::ui::RectTransform::Of(parent->gameObject()))
                platform::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
    }
}

void MainSceneUI::OnSelectCharChangeBtn(int val) {
    int n = mainSceneCharController ? mainSceneCharController->GetCharCount() : 0;
    if (n <= 0) return;
    // Wraps in both directions. With 10 cats, stepping -1 from 0 gives (-1 % 10 + 10) % 10 = 9;
    // adding n is needed because % keeps the negative sign.
    nowSelectCharIndex = ((nowSelectCharIndex + val) % n + n) % n;
    int idx = nowSelectCharIndex;
    if (cameraController) {
        platform::Weak<MainSceneCharController> chars(mainSceneCharController);
        // The greeting waits until the camera has turned to the cat, while the buttons and the
        // price change at once through CharSelect below.
        cameraController->SetStatus(MainSceneCameraController::Status::MoveChar, static_cast<float>(idx), [chars, idx] {
            if (MainSceneCharController* c = chars.get()) c->SelectCharChange(idx);
        });
    }
    CharSelect(nowSelectCharIndex);
}

void MainSceneUI::OnBuyChar() {
    platform::Weak<MainSceneUI> self(this);
    AskPopup::ShowQuestion(kBuyQuestion, [self] {
        MainSceneUI* m = self.get();
        if (!m) return;
        // Index, price and balance are read when the player confirms, not when the question opens,
        // so the purchase uses the values of that moment.
        int idx = m->nowSelectCharIndex;
        const CatBuyData& prices = CatBuyData::GetInstance();
        int price = prices.GetPrice(idx);
        bool fish = prices.GetMoneyType(idx) == 1;
        int balance = fish ? PlayerData::FishCount() : PlayerData::GoldFishCount();
        // A balance equal to the price is enough and leaves 0.
        if (balance < price) {
            AskPopup::ShowMessage(kNotEnoughFish);
            return;
        }
        if (fish) PlayerData::SetFishCount(balance - price);
        else PlayerData::SetGoldFishCount(balance - price);
        PlayerData::CharHaveList.SetTo(idx, true);
        if (SoundManager* sm = SoundManager::GetInstance()) sm->PlaySound(SoundList::SoundType::Upgrade);
        // Must follow the change of ownership: CharSelect reads it to bring up the start button
        // and to store the cat as selected.
        m->CharSelect(idx);
    });
}

// [SECTION] rewarded advertisement

bool MainSceneUI::IsRewardAvailable() const { return PlayerData::NextRewardTime() < NowTicks(); }

void MainSceneUI::RefreshRewardButton() {
    bool available = IsRewardAvailable();
    if (rewardBtn) rewardBtn->interactable = available;
    if (rewardBtnAni) {
        rewardBtnAni->SetEnabled(available);
        // Switching the animator off can leave the button tilted in the middle of its motion, so
        // it is set upright.
        if (!available) rewardBtnAni->transform()->SetLocalRotation(platform::Quaternion::identity());
    }
    if (getRewardTextObj) getRewardTextObj->SetActive(available);
    if (rewardTimerObj) rewardTimerObj->SetActive(!available);
}

void MainSceneUI::StartRewardCountdown() {
    // Stops a countdown that is still running, so that no two routines write the timer text.
    if (hasRewardCounter) StopRoutine(rewardCounter);
    rewardCounter = StartRoutine(NextRewardText());
    // NextRewardText waits two frames before it does anything else, so it cannot clear this flag
    // before it is set here.
    hasRewardCounter = true;
}

void MainSceneUI::RewardAdBtnInit() {
    RefreshRewardButton();
    if (!IsRewardAvailable()) StartRewardCountdown();
}

platform::Routine MainSceneUI::NextRewardText() {
    co_await platform::NextFrame();
    co_await platform::NextFrame();
    RefreshRewardButton();
    while (true) {
        // The remainder is worked out from the clock on each pass, so delays between passes do not
        // add up.
        std::int64_t left = PlayerData::NextRewardTime() - NowTicks();
        // Matches the strict comparison in IsRewardAvailable: at exactly 0 the reward is not yet
        // available, and the loop shows 00:00:00 for one more pass.
        if (left < 0) {
            // Cleared before the routine ends, so StartRewardCountdown does not try to stop one
            // that has finished.
            hasRewardCounter = false;
            RefreshRewardButton();
            co_return;
        }
        if (rewardTimerText) rewardTimerText->text = RewardCountdownText(left);
        co_await platform::WaitSeconds(1);
    }
}

void MainSceneUI::OnShowRewardAdClicked() {
    platform::Weak<MainSceneUI> self(this);
    AskPopup::ShowQuestion(kAdQuestion, [self] {
        AdsManager::ShowRewardedAd([self](bool ok) {
            MainSceneUI* m = self.get();
            if (!m) return;
            // The reward follows one second after the advertisement reports success. The lobby may
            // disappear in that second, so the weak handle is checked again.
            if (ok) m->Invoke(1, [self] {
                if (MainSceneUI* mm = self.get()) mm->ReceiveAdsReward();
            });
            else AskPopup::ShowMessage(kAdNotReady);
        });
    });
}

void MainSceneUI::ReceiveAdsReward() {
    // Comes before the balance changes; otherwise the counter could jump to the new total ahead of
    // the flying fish. The animation's callback turns the refresh on again and shows the final
    // number.
    if (mainCounter) mainCounter->fishAutoRefresh = false;
    PlayerData::SetGoldFishCount(PlayerData::GoldFishCount() + kAdRewardGoldFish);
    platform::Vector2 from{};
    if (rewardBtn) {
        platform::Vector3 p = rewardBtn->transform()->position();
        from = {p.x, p.y};
    }
    platform::Weak<FishCounter> counter(mainCounter);
    PlayMainCounterAni(true, kAdRewardGoldFish, from, [counter] {
        if (FishCounter* c = counter.get()) {
            c->fishAutoRefresh = true;
            c->UpdatePlayerData();
        }
    });
    // Only requests the sound; Update plays it and clears the flag.
    isShowAdSoundPlay = true;
    // The new time has to be stored before the button and the countdown are refreshed, as both
    // read it.
    PlayerData::SetNextRewardTime(NowTicks() + kRewardIntervalTicks);
    RefreshRewardButton();
    StartRewardCountdown();
    onADReward.Invoke();
}

void MainSceneUI::PlayMainCounterAni(bool isGold, int count, platform::Vector2 startPosition, std::function<void()> callback) {
    if (!mainCounter) {
        // With no counter there is nothing to animate, but the caller's follow-up still has to
        // run.
        if (callback) callback();
        return;
    }
    mainCounter->AddFishAnimation(isGold, count, startPosition, moveFishPool, kCounterFlyingTime, std::move(callback));
}

// [SECTION] tabs and popups

PopupBase* MainSceneUI::OpenPopupByName(const std::string& className) {
    PopupManager* pm = PopupManager::GetInstance();
    // Either a template already known to the manager or one found in the resources will do. With
    // neither, the result is null, so callers test it before they set the popup up.
    if (!pm->HasTemplate(className) && !platform::Resources::HasTemplate(PopupManager::TemplatePath(className))) {
        Log::Info("lobby: " + className + " is not built yet; nothing opened");
        return nullptr;
    }
    return pm->OpenPopup(className);
}

void MainSceneUI::OnTabClicked(int tabIndex) {
    switch (tabIndex) {
        case 0: OpenPopupByName("RankingPopup"); break;
        case 1: OnEquipPage(true); break;
        case 2: OpenPopupByName("UpgradePopup"); break;
        case 3: {
            PopupBase* p = OpenPopupByName("NoticePopup");
            if (p && initNoticePopup) initNoticePopup(p, true);
            break;
        }
        case 4: OpenPopupByName("OptionPopup"); break;
        default: break;
    }
}

void MainSceneUI::OpenPopup(int index) {
    if (index == 0) OpenPopupByName("MissionPopup");
    else if (index == 1) OpenPopupByName("CatRescuePopup");
}

void MainSceneUI::PlayIntro() {
    if (introUI) introUI->Play();
}

// [SECTION] screens

void MainSceneUI::OnEquipPage(bool isEnter) {
    if (isEnter) {
        // An unowned cat can be browsed but not equipped, so the page stays closed for it.
        if (!PlayerData::CharHaveList.IsHave(nowSelectCharIndex)) return;
        if (customizeUI) customizeUI->Init();
        if (equipCounter) equipCounter->UpdatePlayerData();
        SwitchUI(UIEnum::Equip, true);
    } else {
        SwitchUI(UIEnum::Main, true);
    }
}

void MainSceneUI::OnEquip_CharDrag(const platform::ui::PointerEventData& e) {
    // Half a degree per unit of drag, against the drag's sign: 40 units to the right turn the cat
    // by -20 degrees.
    if (mainSceneCharController) mainSceneCharController->CharRotate(nowSelectCharIndex, e.delta.x * -0.5f);
}

void MainSceneUI::ShowScreens(UIEnum a, UIEnum b) {
    // Passing the same screen twice shows that one alone; two different ones stay visible together
    // during a transition.
    auto on = [&](UIEnum s) { return a == s || b == s; };
    if (titleUI) titleUI->gameObject()->SetActive(on(UIEnum::Title));
    if (mainUI) mainUI->SetActive(on(UIEnum::Main));
    if (equipUI) equipUI->SetActive(on(UIEnum::Equip));
}

void MainSceneUI::SwitchUI(UIEnum value, bool showAni) {
    // Kept apart because lastUI is overwritten at the end, while the routine and the camera choice
    // both need the screen being left.
    UIEnum before = lastUI;
    // Leaving the equip screen undoes the turn that dragging gave the cat.
    if (before == UIEnum::Equip && mainSceneCharController) mainSceneCharController->ResetCharRotate(nowSelectCharIndex);
    if (showAni) {
        // An earlier switch still waiting would otherwise hide the new screen when its time ran
        // out.
        if (hasSwitchRoutine_) StopRoutine(switchRoutine_);
        switchRoutine_ = StartRoutine(SetUIEnable(before, value, kSwitchSeconds));
        hasSwitchRoutine_ = true;
        if (titleUI) titleUI->MoveUI(value == UIEnum::Title, kSwitchSeconds);
        for (UIMove* m : mainUIMove)
            if (m) m->ToggleTo(value == UIEnum::Main, kSwitchSeconds);
        for (UIMove* m : equipUIMove)
            if (m) m->ToggleTo(value == UIEnum::Equip, kSwitchSeconds);
        if (cameraController) cameraController->SetZoom(value == UIEnum::Equip);
    } else {
        ShowScreens(value, value);
    }
    if (cameraController) {
        using S = MainSceneCameraController::Status;
        // Going to and from equip changes just the field of view, as the rig already faces the
        // cat. Coming from elsewhere, the rig moves to the stored cat: index 2 passes -72, which
        // the camera turns into a yaw of -108.
        if (value == UIEnum::Equip) cameraController->SetStatus(S::Zoom, 1);
        else if (value == UIEnum::Main && before != UIEnum::Equip)
            cameraController->SetStatus(S::Main, static_cast<float>(PlayerData::NowSelectedCharIdx()) * -36.f);
        else if (value == UIEnum::Main) cameraController->SetStatus(S::Zoom, -1);
        else cameraController->SetStatus(S::Title, 0);
    }
    lastUI = value;
}

platform::Routine MainSceneUI::SetUIEnable(UIEnum before, UIEnum now, float time) {
    // Both screens stay active while their parts slide, so the old one can be seen leaving; after
    // the wait only the new one remains.
    ShowScreens(before, now);
    co_await platform::WaitSeconds(time);
    ShowScreens(now, now);
    hasSwitchRoutine_ = false;
}

// [SECTION] starting a run

void MainSceneUI::OnStartGame() {
    // Blocks a second press while the scene change is under way. Update reads the same flag to
    // ignore the back key.
    if (starting_) return;
    if (!PlayerData::CharHaveList.IsHave(nowSelectCharIndex)) return;
    starting_ = true;
    // The routine works on gameScene by reference, so it runs on this object, which owns it.
    StartRoutine(LoadingUI::CoverAndEnter(gameScene, kGameScene));
}

// [SECTION] per frame and the back key

void MainSceneUI::Update() {
    if (isShowAdSoundPlay) {
        isShowAdSoundPlay = false;
        if (SoundManager* sm = SoundManager::GetInstance()) sm->PlaySound(SoundList::SoundType::Get_Coin);
    }
    if (!platform::Input::GetKeyDown(platform::KeyCode::Escape)) return;
    // The back key is tested against the front layer first: the intro, then an advertisement or a
    // starting run, then an open popup. The quit question comes up when none of them has used the
    // key.
    if (introUI && introUI->gameObject()->activeSelf()) return;
    if (platform::ads::IsFullScreenAdShowing() || starting_) return;
    PopupManager* pm = PopupManager::instance.get();
    if (pm && pm->CloseAnyPopup()) return;
    AskPopup::ShowQuestion(kQuitQuestion, [] { platform::App::Quit(); });
}

// [SECTION] account linking

void MainSceneUI::SetLoginButtonsInteractable(bool to) {
    for (platform::ui::Button* b : {facebookLogin, appleLogin, googleLogin})
        if (b) b->interactable = to;
}

void MainSceneUI::OnRequestFederation() {
    platform::Weak<MainSceneUI> self(this);
    // Assigning to the member drops the previous subscription, so repeated requests do not report
    // one result several times.
    successFederation_ = platform::EventSubscription(Session::onSuccessFederation,
                                                     [self](std::string token, Quillon::FederationType type) {
                                                         if (MainSceneUI* m = self.get()) m->OnSuccessFederation(token, static_cast<int>(type));
                                                     });
    faildFederation_ = platform::EventSubscription(Session::onFaildFederation,
                                                   [self](std::string error, Quillon::FederationType type) {
                                                       if (MainSceneUI* m = self.get()) m->OnFaildFederation(error, static_cast<int>(type));
                                                   });
    if (loginUI) loginUI->SetActive(true);
    platform::RuntimePlatform p = platform::App::platform();
    if (facebookLogin) facebookLogin->gameObject()->SetActive(true);
    // The platform decides which of these two buttons shows; on anything but iOS and Android,
    // Facebook alone remains.
    if (appleLogin) appleLogin->gameObject()->SetActive(p == platform::RuntimePlatform::IPhonePlayer);
    if (googleLogin) googleLogin->gameObject()->SetActive(p == platform::RuntimePlatform::Android);
}

void MainSceneUI::OnClickGooglePlayGameService() {
    // Prevents a second attempt during this one. The buttons come back through the callback below
    // or through OnFaildFederation.
    SetLoginButtonsInteractable(false);
    platform::Weak<MainSceneUI> self(this);
    if (Session* s = Session::Instance())
        s->FederationGooglePlayGameService([self] {
            if (MainSceneUI* m = self.get()) m->SetLoginButtonsInteractable(true);
        });
}

void MainSceneUI::OnClickAppleGameCenter() {
    SetLoginButtonsInteractable(false);
    platform::Weak<MainSceneUI> self(this);
    if (Session* s = Session::Instance())
        s->FederationAppleGameCenter([self] {
            if (MainSceneUI* m = self.get()) m->SetLoginButtonsInteractable(true);
        });
}

void MainSceneUI::OnClickFacebook() {
    SetLoginButtonsInteractable(false);
    // No callback is passed here, so after a failed attempt the buttons come back through
    // OnFaildFederation.
    if (Session* s = Session::Instance()) s->FederationFacebook();
}

void MainSceneUI::OnFaildFederation(const std::string& error, int type) {
    SetLoginButtonsInteractable(true);
    char buf[512];
    // The message is limited to 511 bytes plus the terminator, and a longer error text is cut off.
    std::snprintf(buf, sizeof buf, "%s 연동 실패\n\n[%s]", ProviderName(type), error.c_str());
    AskPopup::ShowMessage(buf);
}

void MainSceneUI::OnSuccessFederation(const std::string&, int type) {
    if (loginUI) loginUI->SetActive(false);
    // Ends the listening for this link; the next request subscribes again.
    successFederation_ = {};
    AskPopup::ShowMessage(std::string(ProviderName(type)) + " 연동 성공");
}

}  // namespace Mewlark
