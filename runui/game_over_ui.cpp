/*
 * Runs the game-over panel from its opening to the player's choice. Init decides which continues
 * are on offer, fills in the run's result and plays the title animation. A fish continue resumes
 * the run at once, while an ad continue waits for the ad's result and then two frames. Restart and
 * lobby save the record first, then close the panel and move on in the loading cover's callback.
 * The used flags and the two pending flags carry state between these calls.
 */
#include "runui/game_over_ui.h"

#include "online/ads/ads_manager.h"
#include "platform/base/strings.h"
#include "platform/tween/tween.h"
#include "run/game_manager.h"
#include "run/run_services.h"

namespace Mewlark {
using platform::Tween;

void GameOverUI::RemapReferences(const platform::Remapper& m) {
    m.Remap(gameOverText);
    m.Remap(gameOverIcon);
    m.Remap(continueUI);
    m.Remap(nonContinueUI);
    m.Remap(continueWithFishBtn);
    m.Remap(continueWithAdBtn);
    m.Remap(continueBtn_Fish);
    m.Remap(continueBtn_Ad);
    m.Remap(continueText_Fish);
    m.Remap(continueText_Ad);
    m.Remap(resultDistanceText);
    m.Remap(resultFishText);
    m.Remap(resultGoldFishText);
}

void GameOverUI::Init() {
    // The fish button needs at least 2000 fish, so 1999 turns it off. The used flags are not reset
    // here, which keeps a spent continue off at the next game over. One usable kind is enough to
    // show the continue view.
    bool fish = RunServices::Get().FishCount() >= kContinuePrice && !isAlreadyUseFish;
    bool ad = AdsManager::IsRewardAdLoaded() && !isAlreadyShowAd;
    SetFishBtn(fish);
    SetAdBtn(ad);
    if (continueUI) continueUI->SetActive(fish || ad);
    if (nonContinueUI) nonContinueUI->SetActive(!(fish || ad));

    if (GameManager_InGame* gm = GameManager_InGame::instance) {
        const PlayerScore& s = gm->playerScore;
        // The cast drops the fraction, so a distance of 123.9 is passed on as 123.
        if (resultDistanceText) resultDistanceText->SetN0(static_cast<long long>(s.MoveDistance()), "m");
        if (resultFishText) resultFishText->SetInt(s.CatchFishCount());
        if (resultGoldFishText) resultGoldFishText->SetInt(s.CatchGoldFishCount());
    }
    PlayTitle();
}

void GameOverUI::PlayTitle() {
    if (gameOverText) {
        // Ends a tween left from an earlier opening, so that two do not move the text at once. The
        // text then drops from y 500 to 200 again.
        Tween::Kill(gameOverText);
        platform::Vector3 p = gameOverText->localPosition();
        gameOverText->SetLocalPosition({p.x, 500, p.z});
        Tween::LocalMoveY(gameOverText, 200, 0.67f).SetEase(platform::Ease::OutBounce);
    }
    if (gameOverIcon) {
        Tween::Kill(gameOverIcon);
        gameOverIcon->SetLocalScale({0, 0, 0});
        Tween::Scale(gameOverIcon, 1.f, 0.67f).SetEase(platform::Ease::OutElastic);
    }
}

void GameOverUI::SetFishBtn(bool isEnable) {
    if (continueWithFishBtn) continueWithFishBtn->interactable = isEnable;
    if (continueBtn_Fish) continueBtn_Fish->material = isEnable ? nullptr : grayTint;
    if (continueText_Fish) continueText_Fish->color = isEnable ? fishEnableColor : disableColor;
}

void GameOverUI::SetAdBtn(bool isEnable) {
    if (continueWithAdBtn) continueWithAdBtn->interactable = isEnable;
    if (continueBtn_Ad) continueBtn_Ad->material = isEnable ? nullptr : grayTint;
    if (continueText_Ad) continueText_Ad->color = isEnable ? adEnableColor : disableColor;
}

void GameOverUI::OnContinueClicked(bool isUseFish) {
    GameManager_InGame* gm = GameManager_InGame::instance;
    if (isUseFish) {
        // The button is off in these cases; a call from elsewhere must not
        // take the balance below zero or pay for a second fish continue.
        RunServices& rs = RunServices::Get();
        if (isAlreadyUseFish || rs.FishCount() < kContinuePrice) return;
        rs.SetFishCount(rs.FishCount() - kContinuePrice);
        // Payment and flag come before the game resumes, so whatever OnContinueGame sets off
        // already sees the lower balance and the spent continue.
        isAlreadyUseFish = true;
        SetFishBtn(false);
        if (gm) gm->OnContinueGame();
        onGameOverMessage.Invoke("CONTINUE_FISH");
        return;
    }
    if (isAlreadyShowAd || !AdsManager::IsRewardAdLoaded()) return;
    // Off while the ad is shown, so the button cannot ask for a second one; a failed ad turns it
    // on again.
    SetAdBtn(false);
    platform::Weak<GameOverUI> self(this);
    AdsManager::ShowRewardedAd([self](bool ok) {
        GameOverUI* ui = self.get();
        if (!ui) return;
        if (!ok) {
            ui->SetAdBtn(true);
            if (ui->showMessage) ui->showMessage(kAdNotReadyMessage);
            return;
        }
        // A success reported twice resumes the run once.
        if (ui->isAlreadyShowAd) return;
        ui->isAlreadyShowAd = true;
        // An inactive panel starts no routine, yet the message below is still raised.
        if (ui->isActiveAndEnabled()) ui->StartRoutine(ui->ContinueAfterAd());
        onGameOverMessage.Invoke("CONTINUE_AD");
    });
}

platform::Routine GameOverUI::ContinueAfterAd() {
    co_await platform::NextFrame();
    co_await platform::NextFrame();
    // Looked up after the wait, since the session may have changed in those two frames.
    if (GameManager_InGame* gm = GameManager_InGame::instance) gm->OnContinueGame();
}

void GameOverUI::OnNoContinueClicked() {
    if (continueUI) continueUI->SetActive(false);
    if (nonContinueUI) nonContinueUI->SetActive(true);
}

void GameOverUI::OnRestartClicked() {
    if (restartPending_) return;  // the cover is already on its way for this one
    // Cleared here so that the next Init can offer both continues again.
    isAlreadyShowAd = false;
    isAlreadyUseFish = false;
    if (GameManager_InGame* gm = GameManager_InGame::instance) {
        gm->SaveCurrentRecord();
        // The panel stays over the crash scene until the loading cover is up,
        // so nothing of the scene flashes between the two.
        restartPending_ = true;
        // The pending flag is set before LoadingTurnTo because the callback may run at once, as
        // with the in-memory services when they have no cover. Set afterwards, it would stay true
        // and block later restarts. Both objects are held weakly, as either may be gone when the
        // cover is up.
        platform::Weak<GameManager_InGame> session(gm);
        platform::Weak<GameOverUI> self(this);
        RunServices::Get().LoadingTurnTo(1, [session, self] {
            if (GameOverUI* me = self.get()) {
                me->restartPending_ = false;
                me->gameObject()->SetActive(false);
            }
            if (GameManager_InGame* g = session.get()) g->GameStart();
        });
    } else {
        gameObject()->SetActive(false);
    }
    // Does not wait for the callback, so it may be raised before the run restarts.
    onGameOverMessage.Invoke("RESTART");
    restartCount += 1;
}

void GameOverUI::OnGotoMainClicked() {
    if (restartPending_ || leavePending_) return;  // the cover is already on its way
    if (GameManager_InGame* gm = GameManager_InGame::instance) {
        gm->SaveCurrentRecord();
        // As for a restart: the panel stays until the loading cover is up,
        // then the lobby opens under the cover and fades it out.
        leavePending_ = true;
        // If the session is gone by the time the cover is up, the panel still closes but no scene
        // change is asked for.
        platform::Weak<GameManager_InGame> session(gm);
        platform::Weak<GameOverUI> self(this);
        RunServices::Get().LoadingTurnTo(1, [session, self] {
            if (GameOverUI* me = self.get()) {
                me->leavePending_ = false;
                me->gameObject()->SetActive(false);
            }
            if (GameManager_InGame* g = session.get()) g->GotoMainScene();
        });
    } else {
        gameObject()->SetActive(false);
    }
    onGameOverMessage.Invoke("GOTO_MAIN");
    // Two restarts followed by this press report 2.
    onGameOverRestartCount.Invoke(restartCount);
}

}  // namespace Mewlark
