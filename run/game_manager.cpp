#include "run/game_manager.h"

#include "platform/base/log.h"
#include "platform/core/app.h"
#include "platform/core/random.h"
#include "platform/core/screen.h"
#include "platform/core/time.h"
#include "run/effect_manager.h"
#include "run/main_game_camera_controller.h"
#include "run/player_controller.h"
#include "run/run_hud.h"
#include "run/run_services.h"
#include "run/sound_manager.h"
#include "world/box_obj.h"
#include "world/fish_obj.h"
#include "world/map_creator.h"
#include "world/tile_obj.h"

namespace Mewlark {
using platform::Vector3;
using GlobalData::SkillType;

// ---------------------------------------------------------------- GameManager

void GameManager::RemapReferences(const platform::Remapper& m) {
    m.Remap(playerController);
    m.Remap(inGameMapDataManager);
    m.Remap(mapCreator);
    m.Remap(effectManager);
}

void GameManager::Start() {
    SoundManager::GetInstance();
    Init();
}

void GameManager::OnDestroy() {
    if (GameManager::instance == this) GameManager::instance = nullptr;
}

void GameManager::Init() { GameManager::instance = this; }

Vector3 GameManager::GetPlayerPos() const { return playerController ? playerController->PlayerPosition : Vector3{}; }

MapData* GameManager::GetMapData(int id) { return inGameMapDataManager ? inGameMapDataManager->GetMapData(id) : nullptr; }
MapData* GameManager::GetRandomMapData() { return inGameMapDataManager ? inGameMapDataManager->GetRandomMap() : nullptr; }

void GameManager::RemoveObj(MapObj* obj) {
    if (!obj || !mapCreator) return;
    if (auto* t = dynamic_cast<TileObj*>(obj)) mapCreator->RemoveTile(t);
    else if (auto* f = dynamic_cast<FishObj*>(obj)) mapCreator->RemoveFish(f);
    else if (auto* b = dynamic_cast<BoxObj*>(obj)) mapCreator->RemoveBox(b);
}

void GameManager::GetFish(FishObj* fish) {
    if (mapCreator) mapCreator->RemoveFish(fish);
}
void GameManager::GetBox(BoxObj* box) {
    if (mapCreator) mapCreator->RemoveBox(box);
}

void GameManager::PlayEffectAt(EffectType type, Vector3 position) {
    if (effectManager) effectManager->PlayEffect(type, position);
}

void GameManager::GameOver() {
    isGameStart = false;
    platform::Screen::neverSleep = false;
    platform::App::SetScreenSleep(false);
    if (SoundManager* sm = SoundManager::GetInstance()) sm->PlaySound(SoundList::SoundType::Game_Over);
    if (playerController) playerController->SetGameOver(5.f);
    onGameOver.Invoke();
}

// --------------------------------------------------------- GameManager_InGame

void GameManager_InGame::RemapReferences(const platform::Remapper& m) {
    GameManager::RemapReferences(m);
    m.Remap(cameraController);
    m.Remap(disableOnStartList);
    // mainUI is an interface pointer; the scene set-up sets it on the live object.
}

void GameManager_InGame::OnDestroy() {
    GameManager::OnDestroy();
    if (GameManager_InGame::instance == this) GameManager_InGame::instance = nullptr;
}

MapCreator_InGame* GameManager_InGame::mapCreatorInGame() const { return dynamic_cast<MapCreator_InGame*>(mapCreator); }

void GameManager_InGame::Init() {
    GameManager::Init();
    GameManager_InGame::instance = this;
    platform::App::SetTargetFrameRate(60);
    platform::Time::timeScale = 1;
    if (platform::SceneManager::IsRegistered(0)) {
        mainScene = platform::SceneManager::LoadSceneAsync(0);
        mainScene->allowSceneActivation = false;
    }
    for (auto* g : disableOnStartList)
        if (g) g->SetActive(false);
    if (mainUI) mainUI->Init();
    if (playerController) playerController->Init();
    if (inGameMapDataManager && !inGameMapDataManager->Init())
        platform::Log::Error("run: the map list did not load; the world cannot be built");
    RunServices::Get().PreloadUpgradeLevels();
    if (effectManager) effectManager->Init();
    GameStart();
}

void GameManager_InGame::GameStart() {
    platform::Time::timeScale = 1;
    isGameStart = false;
    IsFishBonus = false;
    if (fishBonusRoutine_) {
        StopRoutine(fishBonusRoutine_);
        fishBonusRoutine_ = 0;
    }
    platform::Screen::neverSleep = true;
    platform::App::SetScreenSleep(true);
    if (mainUI) mainUI->GameStart();
    if (playerController) playerController->GameStartInit({0, 1.2f, 0});
    if (cameraController) cameraController->Init();
    playerScore.ResetSilently();
    isRecordSaved = false;
    isContinued = false;
    platform::Weak<GameManager_InGame> self(this);
    if (mapCreator) {
        mapCreator->Init([self] {
            GameManager_InGame* gm = self.get();
            if (!gm) return;
            gm->CreateBaseMap([self] {
                if (!self) return;
                RunServices::Get().LoadingTurnTo(0, [self] {
                    GameManager_InGame* g = self.get();
                    if (!g) return;
                    auto begin = [self] {
                        GameManager_InGame* g2 = self.get();
                        if (!g2) return;
                        g2->isGameStart = true;
                        if (g2->playerController) g2->playerController->StartGame();
                    };
                    if (g->mainUI) g->mainUI->PlayGameStartAni(begin);
                    else begin();
                });
            });
        });
    }
    onGameStart.Invoke();
}

void GameManager_InGame::CreateBaseMap(std::function<void()> callback) {
    if (MapCreator_InGame* mc = mapCreatorInGame()) mc->CreateBase(std::move(callback));
    else if (callback) callback();
}

void GameManager_InGame::GameUpdate() {
    if (!isGameStart || !playerController) return;
    playerScore.SetMoveDistance(playerController->PlayerPosition.z * 0.5f);
    if (mapCreator && playerScore.MoveDistance() + 100.f > static_cast<float>(mapCreator->NowMapStartPosition())) {
        if (MapCreator_InGame* mc = mapCreatorInGame()) mc->CreateNextMap(false);
    }
}

void GameManager_InGame::GetFish(FishObj* fish) {
    int amount = IsFishBonus ? 5 : 1;
    playerScore.SetCatchFishCount(playerScore.CatchFishCount() + amount);
    if (mainUI) mainUI->AddCatchFishCount(amount);
    GameManager::GetFish(fish);
}

void GameManager_InGame::GetBox(BoxObj* box) {
    if (box && box->thisType == BoxObj::BoxType::FishBox) {
        int r = platform::Random::Range(0, 9);
        int fish = r <= 5 ? 25 : (r <= 8 ? 50 : 100);
        int gold = platform::Random::Range(1, 4);
        playerScore.SetCatchFishCount(playerScore.CatchFishCount() + fish);
        playerScore.SetCatchGoldFishCount(playerScore.CatchGoldFishCount() + gold);
        if (mainUI) mainUI->AddPlusFish(fish, gold);
    } else if (box) {
        playerScore.SetCatRescueCount(playerScore.CatRescueCount() + 1);
        int r = platform::Random::Range(0, 99);
        SkillType skill = r < 25 ? SkillType::INVINCIBLE
                        : r < 50 ? SkillType::FISH_MAGNET
                        : r < 80 ? SkillType::FISH_BOX
                                 : SkillType::FISH_BONUS;
        int s = static_cast<int>(skill);
        RunServices& rs = RunServices::Get();
        float value = rs.SkillValue(s, rs.PreloadedUpgradeLevel(s));
        switch (skill) {
            case SkillType::INVINCIBLE:
                if (playerController) playerController->SetInvincible(value);
                break;
            case SkillType::FISH_MAGNET:
                if (playerController) playerController->SetMagnet(value);
                break;
            case SkillType::FISH_BOX: {
                int add = static_cast<int>(value);
                playerScore.SetCatchFishCount(playerScore.CatchFishCount() + add);
                if (mainUI) mainUI->AddPlusFish(add, 0);
                break;
            }
            case SkillType::FISH_BONUS:
                SetFishBonus(value);
                break;
        }
        if (mainUI) {
            if (skill != SkillType::FISH_BOX && value > 0) mainUI->OnSkillShow(s, value);
            else mainUI->OnSkillShow(s);
        }
    }
    GameManager::GetBox(box);
}

platform::Routine GameManager_InGame::FishBonusTimer(float time) {
    co_await platform::WaitSeconds(time);
    IsFishBonus = false;
    fishBonusRoutine_ = 0;
}

void GameManager_InGame::SetFishBonus(float time) {
    // A second bonus while one runs restarts the full duration instead of
    // letting the first timer end the second bonus early.
    if (fishBonusRoutine_) StopRoutine(fishBonusRoutine_);
    IsFishBonus = true;
    fishBonusRoutine_ = StartRoutine(FishBonusTimer(time));
}

void GameManager_InGame::GameOver() {
    GameManager::GameOver();
    SaveCurrentRecord();
    if (cameraController) cameraController->PlayGameOverMove(1.5f);
    if (mainUI) mainUI->GameOver();
}

void GameManager_InGame::SaveCurrentRecord() {
    if (isRecordSaved) return;
    isRecordSaved = true;
    RunServices& rs = RunServices::Get();
    if (playerScore.MoveDistance() > rs.MaxMoveRecord()) rs.SetMaxMoveRecord(playerScore.MoveDistance());
    if (isContinued) {
        rs.SetFishCount(rs.FishCount() + playerScore.CatchFishCount() - playerScore_beforeContinue.CatchFishCount());
        rs.SetGoldFishCount(rs.GoldFishCount() + playerScore.CatchGoldFishCount() -
                            playerScore_beforeContinue.CatchGoldFishCount());
    } else {
        rs.SetFishCount(rs.FishCount() + playerScore.CatchFishCount());
        rs.SetGoldFishCount(rs.GoldFishCount() + playerScore.CatchGoldFishCount());
    }
    rs.SetCatRescueCount(rs.CatRescueCount() + playerScore.CatRescueCount());
    playerScore.SetCatRescueCount(0);
}

void GameManager_InGame::OnContinueGame() {
    // The snapshot is taken silently: the score events are for changes of the
    // run's score, and listeners that count them must not see this run's fish
    // a second time.
    playerScore_beforeContinue.CopySilently(playerScore);
    isContinued = true;
    isRecordSaved = false;
    float z = playerController ? playerController->PlayerPosition.z : 0.f;
    if (mapCreator) {
        // The cleared area covers the whole safe floor (rows row..row+10, world
        // z 2·row..2·row+20) and a tile and a half beyond each end, so no old
        // tile or blocker stands inside it. RemoveObjInArea(c, w, L) clears
        // world z from c - L/2 + 2 to c + 3L/2 + 2.
        int row = static_cast<int>(z * 0.5f);
        float from = 2.f * static_cast<float>(row) - 3.f;
        float to = 2.f * static_cast<float>(row + kSafeFloorRows) + 3.f;
        float length = (to - from) * 0.5f;
        mapCreator->RemoveObjInArea({0, 1.2f, from + length * 0.5f - 2.f}, 5, length);
        mapCreator->CreateSafeArea(row);
    }
    if (playerController) playerController->GameStartInit({0, 1.2f, z});
    if (cameraController) cameraController->Init();
    if (mainUI) mainUI->OnContinue();
    platform::Time::timeScale = 1;
    platform::Weak<GameManager_InGame> self(this);
    auto begin = [self] {
        GameManager_InGame* g = self.get();
        if (!g) return;
        g->isGameStart = true;
        if (g->playerController) g->playerController->StartGame();
    };
    if (mainUI) mainUI->PlayGameStartAni(begin);
    else begin();
    onContinueGame.Invoke();
}

void GameManager_InGame::GotoMainScene() {
    platform::Time::timeScale = 1;
    if (mainScene) mainScene->allowSceneActivation = true;
}

void GameManager_InGame::BroadcastPlayerInvincibleSet(bool on) { onPlayerInvincibleSet.Invoke(on); }

}  // namespace Mewlark
