/*
 * Runs the heads-up display of a run. Init puts the panels in their starting state and prepares
 * the icon pool, GameStart clears what the last attempt left behind, and Update then polls the
 * session for the distance, while catches, rewards and skills are pushed in through the RunHud
 * calls. The fish counters are tallies kept here: a thrown icon adds one when it lands, so they
 * trail the catches by the flight. GameOver picks the next panel by whether the new-record marker
 * is lit. Callbacks that run later, behind the loading cover or on closing a panel, hold weak
 * handles.
 */
#include "runui/main_game_ui.h"

#include <algorithm>
#include <cmath>

#include "platform/ads/desktop_ad_network.h"
#include "platform/base/config.h"
#include "platform/base/strings.h"
#include "platform/core/app.h"
#include "platform/core/prefs.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "playerdata/player_settings.h"
#include "playerdata/util.h"
#include "run/game_manager.h"
#include "run/run_services.h"
#include "runui/game_over_ui.h"
#include "runui/new_record_ui.h"
#include "runui/pause_ui.h"
#include "runui/skill_show_ui.h"
#include "runui/skill_timer_ui.h"

namespace Mewlark {
using platform::GameObject;
using platform::Time;
using platform::Transform;
using platform::Tween;
using platform::Vector2;
using platform::Vector3;
namespace ui = platform::ui;

namespace {
void SetActive(GameObject* g, bool on) {
    if (g) g->SetActive(on);
}
// Lays out the row around a changed or moved child at once. Does nothing when there is no parent
// or the parent has no RectTransform.
void RebuildParentLayout(const GameObject* g) {
    if (!g) return;
    Transform* p = g->transform()->parent();
    if (ui::RectTransform* rt = p ? ui::RectTransform::Of(p->gameObject()) : nullptr)
        ui::LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
}
// t bounces between 0 and length.
float PingPong(float t, float length) {
    // A full bounce takes 2 * length. With length 0.75, t = 1.0 gives 0.75 - |1.0 - 0.75| = 0.5,
    // and t = 1.5 wraps to 0 and gives 0.
    float m = std::fmod(t, length * 2);
    return length - std::fabs(m - length);
}
Vector2 XY(const Transform* t) {
    Vector3 p = t->position();
    return {p.x, p.y};
}
}  // namespace

// ---------------------------------------------------------------- set-up

void MainGameUI::Init() {
    StopAllRoutines();
    if (initPopupParent) initPopupParent(popupParent);

    SetInputUI();
    // Both handlers hold a bare this, so OnDestroy has to reset the subscriptions before the
    // object goes.
    controlTypeChanged_ = platform::EventSubscription(PlayerSettings::OnControlTypeChanged, [this] { SetInputUI(); });
    buttonPosChanged_ = platform::EventSubscription(PlayerSettings::OnInputBtnPosChanged, [this] { SetInputUI(); });

    SetActive(bestScoreObj, false);
    SetActive(newRecordObj, false);
    SetActive(gamePlayUI, false);
    if (pauseUI) pauseUI->gameObject()->SetActive(false);
    if (gameOverUI) gameOverUI->gameObject()->SetActive(false);
    if (newRecordUI) newRecordUI->gameObject()->SetActive(false);

    // The template doubles as the pool's first idle icon. poolReady_ keeps a repeated Init from
    // setting the pool up again and adding the template twice.
    if (fishAniTemplate && !poolReady_) {
        GameObject* tpl = fishAniTemplate->gameObject();
        fishAniPool.Init(tpl, tpl->transform()->parent(), kFishPoolCapacity);
        fishAniPool.AddIdle(tpl);
        poolReady_ = true;
    }

    nowFishCount = 0;
    nowGoldFishCount = 0;
    RefreshFishText();
    SetMeterText(0);
    if (versionText) versionText->SetText("v" + platform::App::version());
}

void MainGameUI::OnDestroy() {
    controlTypeChanged_.Reset();
    buttonPosChanged_.Reset();
}

void MainGameUI::SetInputUI() {
    int type = static_cast<int>(RunServices::Get().ControlType());
    // The control type's number is the index of its group in inputObj; a type beyond the list
    // leaves every group hidden.
    for (size_t i = 0; i < inputObj.size(); ++i) SetActive(inputObj[i], static_cast<int>(i) == type);
    if (type == static_cast<int>(RunControlType::Button) && inputJumpButton) {
        Transform* t = inputJumpButton->transform();
        int last = t->parent() ? t->parent()->childCount() - 1 : 0;
        // The stored position is held to the row: with three children last is 2, so a stored 5
        // becomes 2. Without a parent the range shrinks to 0.
        t->SetSiblingIndex(std::clamp(PlayerSettings::InputButtonPosition(), 0, std::max(0, last)));
        RebuildParentLayout(inputJumpButton);
    }
}

// ---------------------------------------------------------------- texts

void MainGameUI::RefreshFishText() {
    if (fishCountText) fishCountText->SetInt(nowFishCount);
    if (goldFishCountText) goldFishCountText->SetInt(nowGoldFishCount);
}

void MainGameUI::SetMeterText(int val) {
    // Update calls this each frame of a run, so the text is rewritten only when the whole metre
    // changes. beforeVal starts at -1, which lets the first 0 through.
    if (val == beforeVal) return;
    beforeVal = val;
    if (meterText) meterText->SetN0(val, "m");
}

// Shows either the best distance (true) or the new-record marker (false), never both. GameOver
// later reads the marker's active state, so this switch also decides which panel follows the run.
void MainGameUI::SetBestScoreText(bool to) {
    SetActive(bestScoreObj, to);
    SetActive(newRecordObj, !to);
    // The cast selects the int overload below; a float argument would be ambiguous between bool
    // and int.
    if (to) SetBestScoreText(static_cast<int>(RunServices::Get().MaxMoveRecord()));
}

void MainGameUI::SetBestScoreText(int val) {
    if (bestScoreText) {
        bestScoreText->SetN0(val, "m");
        RebuildParentLayout(bestScoreText->gameObject());
    }
    // Only whole metres survive here. GameStart stores the exact record again afterwards.
    maxMoveRecord = static_cast<float>(val);
}

void MainGameUI::SetDebugText(const std::string& text) {
    if (debugText) debugText->SetText(text);
}

void MainGameUI::OnDebugToggle() {
    if (DebugPopup) DebugPopup->SetActive(!DebugPopup->activeSelf());
}

void MainGameUI::OnVersionTap() {
    if (!DebugPopup) return;
    if (DebugPopup->activeSelf() || platform::Config::GetBool("debug.panel", false)) {
        versionTaps_ = 0;
        OnDebugToggle();
        return;
    }
    double now = platform::Time::realtimeSinceStartup;
    // The window runs from the first tap and does not slide. Taps at 0, 0.4, 0.8, 1.2 and 1.6 s
    // open the panel on the fifth; a tap at 2.1 s instead counts as the first of a new series.
    if (versionTaps_ == 0 || now - firstVersionTap_ > kDebugTapSeconds) {
        versionTaps_ = 0;
        firstVersionTap_ = now;
    }
    if (++versionTaps_ < kDebugTaps) return;
    versionTaps_ = 0;
    OnDebugToggle();
}

// ---------------------------------------------------------------- run

void MainGameUI::GameStart() {
    // Icons and badges of the last attempt must not land in this one's counters.
    StopAllRoutines();
    // Stopped ThrowIcon routines never reach the line that hands their icon back, so the pool
    // takes back the icons here. The badges below are hidden by hand for the same reason:
    // PlusFishRoutine no longer gets to do it.
    fishAniPool.DeactiveAllObject();
    SetActive(plusFishObj, false);
    SetActive(plusGoldFishObj, false);
    if (skillTimerUI) skillTimerUI->DisableTimer();

    SetActive(gamePlayUI, true);
    nowFishCount = 0;
    nowGoldFishCount = 0;
    RefreshFishText();
    SetMeterText(0);
    SetBestScoreText(true);
    // Has to follow SetBestScoreText, which keeps whole metres only. With a record of 120.7 the
    // label reads 120, and comparing against 120 would announce a new record at 120.3.
    maxMoveRecord = RunServices::Get().MaxMoveRecord();
    if (keysHint && !platform::App::isMobile() && platform::Prefs::GetInt(kKeysHintPref, 0) == 0) {
        keysHint->SetActive(true);
        keysHintUntil_ = platform::Time::realtimeSinceStartup + kKeysHintSeconds;
        // Marked as seen as soon as it shows, so a restart within the six seconds does not bring
        // it up again.
        platform::Prefs::SetInt(kKeysHintPref, 1);
    }
}

// Pops "Ready" in and out, then "Go!", and calls onCountDownEnd about 2.1 s later (0.33 + 0.5 +
// 0.2 + 0.2 + 0.33 + 0.33 + 0.2). Without a text object the callback runs at once, so the run
// still gets started.
void MainGameUI::PlayGameStartAni(std::function<void()> onCountDownEnd) {
    if (!readyText) {
        if (onCountDownEnd) onCountDownEnd();
        return;
    }
    readyText->gameObject()->SetActive(true);
    readyText->SetText("Ready");
    Transform* t = readyText->transform();
    t->SetLocalScale({0.5f, 0.5f, 0.5f});
    // The sequence is built on the first call and replayed on later ones; SetAutoKill(false) keeps
    // it alive after it completes. The wording changes to "Go!" while the scale is 0, so the swap
    // is not seen.
    if (!seq.IsActive()) {
        platform::Weak<ui::Text> text(readyText);
        seq = Tween::NewSequence();
        seq.Append(Tween::Scale(t, 1.f, 0.33f).SetEase(platform::Ease::OutBounce))
            .AppendInterval(0.5f)
            .Append(Tween::Scale(t, 0.f, 0.2f))
            .AppendInterval(0.2f)
            .AppendCallback([text] {
                if (ui::Text* r = text.get()) r->SetText("Go!");
            })
            .Append(Tween::Scale(t, 1.f, 0.33f).SetEase(platform::Ease::OutBounce))
            .AppendInterval(0.33f)
            .Append(Tween::Scale(t, 0.f, 0.2f))
            .SetAutoKill(false);
    }
    // Set on every call, since the sequence is reused but the callback belongs to this start.
    seq.OnComplete(std::move(onCountDownEnd));
    seq.Restart();
}

// Undoes GameOver's panel switch but leaves the counters and the record marker alone, as the same
// run goes on.
void MainGameUI::OnContinue() {
    SetActive(gamePlayUI, true);
    if (gameOverUI) gameOverUI->gameObject()->SetActive(false);
}

void MainGameUI::AddCatchFishCount(int val) { StartIconShower(val, false, catchFishPosition); }

void MainGameUI::AddPlusFish(int fishCount, int goldFishCount) {
    StartRoutine(PlusFishRoutine(fishCount, goldFishCount));
}

platform::Routine MainGameUI::PlusFishRoutine(int fishCount, int goldFishCount) {
    SetActive(plusFishObj, fishCount > 0);
    if (plusFishText) {
        plusFishText->SetInt(fishCount);
        // SetInt writes the number into text, which is read back to put the sign in front: 12
        // becomes "+12".
        plusFishText->SetText("+" + plusFishText->text);
        RebuildParentLayout(plusFishText->gameObject());
    }
    SetActive(plusGoldFishObj, goldFishCount > 0);
    if (plusGoldFishText) {
        plusGoldFishText->SetInt(goldFishCount);
        plusGoldFishText->SetText("+" + plusGoldFishText->text);
        RebuildParentLayout(plusGoldFishText->gameObject());
    }
    // The showers are routines of their own, so icons fly while this one waits to hide the badges.
    // A count of 0 throws nothing.
    StartIconShower(fishCount, false, plusFishPosition);
    StartIconShower(goldFishCount, true, plusGoldFishPosition);
    co_await Util::GetWaitForSecCache(kPlusBadgeSeconds);
    SetActive(plusFishObj, false);
    SetActive(plusGoldFishObj, false);
}

// Reads the start position once, so a shower keeps its origin even if the source object moves
// meanwhile.
void MainGameUI::StartIconShower(int count, bool gold, Transform* from) {
    if (count <= 0 || !from || !isActiveAndEnabled()) return;
    StartRoutine(IconShower(count, gold, XY(from)));
}

// Throws overlap: with 0.01 s between them and 0.33 s of flight, many icons are in the air
// together. Each flight is its own routine, so this one ends before the last icon lands.
platform::Routine MainGameUI::IconShower(int count, bool gold, Vector2 start) {
    for (int i = 0; i < count; ++i) {
        StartRoutine(ThrowIcon(start, gold, kFishFlyingTime));
        co_await Util::GetWaitForSecCache(kFishThrowInterval);
    }
}

platform::Routine MainGameUI::ThrowIcon(Vector2 start, bool gold, float flyingTime) {
    Transform* endT = gold ? endGoldFishIconPosition : endFishIconPosition;
    Vector2 end = endT ? XY(endT) : start;
    // The control point is drawn at random between start and end on each axis, so icons of one
    // shower fan out along different curves.
    Vector2 control{platform::Random::Range(start.x, end.x), platform::Random::Range(start.y, end.y)};
    FishUIObj* icon = fishAniPool.initialised() ? fishAniPool.GetComponentObject() : nullptr;
    if (!icon) co_return;
    icon->Init(gold);
    Transform* t = icon->transform();
    t->SetLocalScale({1, 1, 1});

    float time = 0;
    while (time < flyingTime) {
        // The curve parameter runs from 0 towards 1 but stays below it inside the loop, so the
        // exact end position is set after it.
        Vector2 p = Util::GetBezierCurvePoint(start, control, end, time / flyingTime);
        t->SetPosition({p.x, p.y, 0});
        time += Time::deltaTime;
        co_await platform::NextFrame();
    }
    t->SetPosition({end.x, end.y, 0});
    time = 0;
    while (time < kIconPopSeconds) {
        // The pop swells and shrinks once: the ping-pong input goes from 0 to 1.5, so the scale is
        // 1 at the start, 1.75 after 0.1 s and back near 1 at 0.2 s.
        float s = 1 + PingPong(platform::Mathf::Lerp(0, 1.5f, time / kIconPopSeconds), 0.75f);
        t->SetLocalScale({s, s, 1});
        time += Time::deltaTime;
        co_await platform::NextFrame();
    }
    t->SetLocalScale({1, 1, 1});
    // The scale is reset and the icon returned before the count goes up, so the counter changes
    // only after the pop.
    fishAniPool.DeactiveObject(icon->gameObject());
    if (gold) ++nowGoldFishCount;
    else ++nowFishCount;
    RefreshFishText();
}

void MainGameUI::OnSkillShow(int skillType, float time) {
    if (skillUI) skillUI->PlaySkillShow(skillType);
    if (skillTimerUI) skillTimerUI->SetSkillStart(skillType, time);
}

// For skills without a duration: the banner plays and the timer is left as it is.
void MainGameUI::OnSkillShow(int skillType) {
    if (skillUI) skillUI->PlaySkillShow(skillType);
}

void MainGameUI::GameOver() {
    SetActive(gamePlayUI, false);
    if (skillTimerUI) skillTimerUI->DisableTimer();
    // Ends the pause at once, which also puts the time scale back to 1. isPaused() is true only
    // with a pauseUI, so the call needs no check.
    if (isPaused()) pauseUI->OnResume(true);
    // The marker is lit by Update once the old best is passed. Without it, or without a new-record
    // panel, the game-over panel opens directly.
    if (!newRecordObj || !newRecordObj->activeSelf() || !newRecordUI) {
        OpenGameOverUI();
        return;
    }
    GameManager_InGame* gm = GameManager_InGame::instance;
    int score = gm ? static_cast<int>(gm->playerScore.MoveDistance()) : 0;
    platform::Weak<MainGameUI> self(this);
    newRecordUI->Open(score, [self] {
        if (MainGameUI* h = self.get()) h->OpenGameOverUI();
    });
}

void MainGameUI::OpenGameOverUI() {
    if (!gameOverUI) return;
    gameOverUI->gameObject()->SetActive(true);
    gameOverUI->Init();
}

// ---------------------------------------------------------------- pause and menu

bool MainGameUI::isPaused() const { return pauseUI && pauseUI->isShown(); }

void MainGameUI::OnPause() {
    if (pauseUI) pauseUI->OnPause();
}

void MainGameUI::OnResume() {
    if (pauseUI) pauseUI->OnResume(false);
}

void MainGameUI::OnRestartClicked() {
    // The pause must end first, as it holds the time scale at 0 and the next attempt would start
    // frozen.
    if (isPaused()) pauseUI->OnResume(true);
    GameManager_InGame* gm = GameManager_InGame::instance;
    if (!gm) return;
    gm->SaveCurrentRecord();
    // The restart runs from a later callback, by which time the session may be gone; then nothing
    // happens.
    platform::Weak<GameManager_InGame> session(gm);
    RunServices::Get().LoadingTurnTo(1, [session] {
        if (GameManager_InGame* g = session.get()) g->GameStart();
    });
}

void MainGameUI::OnGotoMainClicked() {
    GameManager_InGame* gm = GameManager_InGame::instance;
    // leaving_ ignores further clicks until the callback clears it, so the record is saved and the
    // loading started once per departure.
    if (!gm || leaving_) return;
    gm->SaveCurrentRecord();
    // The paused run stays under the loading cover as it fades in (in real
    // time), then the lobby opens under the cover and fades it out.
    leaving_ = true;
    platform::Weak<GameManager_InGame> session(gm);
    platform::Weak<MainGameUI> self(this);
    RunServices::Get().LoadingTurnTo(1, [session, self] {
        if (MainGameUI* me = self.get()) me->leaving_ = false;
        if (GameManager_InGame* g = session.get()) g->GotoMainScene();
    });
}

// Pauses whatever the hook returns, even when no option popup opened.
void MainGameUI::OpenOptionPopup() {
    if (openOptionPopup) openOptionPopup();
    OnPause();
}

// ---------------------------------------------------------------- per frame

void MainGameUI::Update() {
    GameManager_InGame* gm = GameManager_InGame::instance;
    if (gm && gm->isGameStart) {
        float d = gm->playerScore.MoveDistance();
        SetMeterText(static_cast<int>(d));
        // Compares the exact distance, not the metres shown. The check on the marker makes the
        // switch happen once per run.
        if (d > maxMoveRecord && newRecordObj && !newRecordObj->activeSelf()) SetBestScoreText(false);
    }
    if (keysHintUntil_ >= 0 && platform::Time::realtimeSinceStartup >= keysHintUntil_) {
        keysHintUntil_ = -1;
        if (keysHint) keysHint->SetActive(false);
    }
    if (platform::Input::GetKeyDown(platform::KeyCode::Escape)) BackKey();
}

void MainGameUI::BackKey() {
    // While an advertisement covers the game the key is the advertisement's.
    if (platform::ads::IsFullScreenAdShowing()) return;
    // Pause belongs to a run being played (counting down or running); at a
    // game over the panels stay as they are.
    if (!isPaused() && gamePlayUI && gamePlayUI->activeSelf()) {
        OnPause();
        return;
    }
    // A popup that closes uses up the key; only when none did is the quit question asked.
    if (closeAnyPopup && closeAnyPopup()) return;
    if (askQuestion) askQuestion(kQuitQuestion, [] { platform::App::Quit(); });
}

// Acts on losing the application only. Coming back does not resume; the player does that from the
// panel.
void MainGameUI::OnApplicationPause(bool paused) {
    GameManager_InGame* gm = GameManager_InGame::instance;
    if (paused && gm && gm->isGameStart && !isPaused()) OnPause();
}

}  // namespace Mewlark
