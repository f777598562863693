#pragma once
// The run session: one per scene, reachable through GameManager::instance.
// GameManager is shared with the map tool; GameManager_InGame runs a run in
// the game scene.
//
// World objects reach the session only through this header (instance,
// GetPlayerPos, RemoveObj, PlayEffectAt, IsFishBonus, the events) and must not
// need anything of world/ beyond the forward declarations below.
#include <memory>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/core/scene_manager.h"
#include "run/player_score.h"
#include "run/skill_type.h"

namespace Mewlark {

class PlayerController;
class InGameMapDataManager;
class MapCreator;
class MapCreator_InGame;
class EffectManager;
class MainGameCameraController;
class RunHud;
class MapObj;
class FishObj;
class BoxObj;
struct MapData;


// Effect kinds, by index into the effect list (declared here so world objects
// can ask for effects without including the effect manager).
enum class EffectType : int {
    Hit_Ground = 0,
    Hit_Blocker = 1,
    Destroy_Blocker = 2,
    Get_Fish = 3,
    Get_Box = 4,
    Dragon_Hit = 5,
    Drop_Tile = 6,
};

class GameManager : public platform::Component {
public:
    static inline GameManager* instance = nullptr;
    static inline platform::Event<> onGameOver;

    // Scene references
    PlayerController* playerController = nullptr;
    InGameMapDataManager* inGameMapDataManager = nullptr;
    MapCreator* mapCreator = nullptr;
    EffectManager* effectManager = nullptr;

    PlayerScore playerScore;
    bool isGameStart = false;
    platform::Vector3 NowForwardDirection{0, 0, 1};
    bool IsFishBonus = false;

    void Start() override;  // makes sure the sound manager exists, then Init()
    void OnDestroy() override;
    void RemapReferences(const platform::Remapper& m) override;

    virtual void Init();
    virtual void GameUpdate() {}  // the per-frame step (empty in the base)
    virtual void GetFish(FishObj* fish);
    virtual void GetBox(BoxObj* box);
    virtual void GameOver();

    void Update() override { GameUpdate(); }

    PlayerScore GetPlayerScore() const { return playerScore; }
    platform::Vector3 GetPlayerPos() const;
    MapData* GetMapData(int id);
    MapData* GetRandomMapData();
    void RemoveObj(MapObj* obj);
    void PlayEffectAt(EffectType type, platform::Vector3 position);
    virtual std::string GetDebugText() { return {}; }
};

class GameManager_InGame : public GameManager {
public:
    static inline GameManager_InGame* instance = nullptr;
    // Rows of the safe floor after the first one (CreateSafeArea lays rows 0..10).
    static constexpr int kSafeFloorRows = 10;
    static inline platform::Event<> onGameStart;
    static inline platform::Event<> onContinueGame;

    RunHud* mainUI = nullptr;
    MainGameCameraController* cameraController = nullptr;
    std::vector<platform::GameObject*> disableOnStartList;
    PlayerScore playerScore_beforeContinue;
    bool isContinued = false;
    bool isRecordSaved = false;
    // Starts with one empty listener so it is never empty.
    platform::Event<bool> onPlayerInvincibleSet = [] {
        platform::Event<bool> e;
        e.Subscribe([](bool) {});
        return e;
    }();
    std::shared_ptr<platform::AsyncOperation> mainScene;

    void RemapReferences(const platform::Remapper& m) override;
    void OnDestroy() override;

    void Init() override;
    void GameUpdate() override;
    void GetFish(FishObj* fish) override;
    void GetBox(BoxObj* box) override;
    void GameOver() override;

    void GameStart();
    void CreateBaseMap(std::function<void()> callback);
    void SetFishBonus(float time);
    void SaveCurrentRecord();
    void GotoMainScene();
    void OnContinueGame();
    void BroadcastPlayerInvincibleSet(bool on);
    MapCreator_InGame* mapCreatorInGame() const;

private:
    platform::Routine FishBonusTimer(float time);
    platform::RoutineHandle fishBonusRoutine_ = 0;
};

}  // namespace Mewlark
