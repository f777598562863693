#include "headless/headless_game.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "online/backend_server_behaviour.h"
#include "platform/base/json.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/app.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/core/scene_manager.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "lobby/ask_popup.h"
#include "lobby/main_scene_char_controller.h"
#include "lobby/main_scene_ui.h"
#include "online/backend_server_behaviour.h"
#include "playerdata/player_data.h"
#include "progression/char_equipment.h"
#include "run/game_manager.h"
#include "run/player_controller.h"
#include "run/run_services.h"
#include "headless/autopilot.h"
#include "scenes/game/game_scene.h"
#include "world/map_creator.h"
#include "world/mapdata/map_list_data.h"

namespace Mewlark::Scenes {
using namespace platform;

namespace {
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(std::min<double>(static_cast<double>(v.size() - 1), p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

// The backend's send queue answers on its own thread. Waiting for it at the
// end of each frame lands every completion in the next frame, however long
// the call took.
void WaitForBackend() {
    auto* session = Quillon::BackendServerBehaviour::Instance();
    if (session && session->backend()) session->backend()->WaitForQueue();
}

// Where the lobby stands at the end, and what the stored player data holds.
Json LobbyReport() {
    Json j;
    j["scene"] = SceneManager::GetActiveSceneIndex();
    if (MainSceneUI* ui = MainSceneUI::instance.get()) {
        j["screen"] = static_cast<int>(ui->lastUI);
        j["shownCat"] = ui->nowSelectCharIndex;
        Json worn = Json::array();
        if (ui->mainSceneCharController) {
            const auto& cats = ui->mainSceneCharController->catList;
            if (ui->nowSelectCharIndex >= 0 && ui->nowSelectCharIndex < static_cast<int>(cats.size()))
                if (auto* eq = cats[static_cast<size_t>(ui->nowSelectCharIndex)]->GetComponent<CharEquipment>())
                    for (int t = 0; t < CharEquipment::Max; ++t)
                        if (eq->IsShown(t)) worn.push_back(t);
        }
        j["shownCatWears"] = worn;
        Json popups = Json::array();
        if (ui->popupParent)
            for (Transform* c : ui->popupParent->children())
                if (c->gameObject()->activeSelf())
                    if (auto* ask = c->gameObject()->GetComponent<AskPopup>()) popups.push_back(ask->text ? ask->text->text : "");
        j["askPopups"] = popups;
    }
    if (Quillon::BackendServerBehaviour::IsInit()) {
        j["NowSelectedCharIdx"] = PlayerData::NowSelectedCharIdx();
        j["CharHaveList"] = PlayerData::CharHaveList.Members();
        j["DecoHaveList"] = PlayerData::DecoHaveList.Members();
        int c = PlayerData::NowSelectedCharIdx();
        if (c >= 0 && c < 10) j["selectedCatWears"] = PlayerData::CharDecoEquipList[static_cast<size_t>(c)].Members();
        j["FishCount"] = PlayerData::FishCount();
        j["GoldFishCount"] = PlayerData::GoldFishCount();
    }
    return j;
}
}  // namespace

namespace {
// What stood where a run ended: the map placed there, the row of that map,
// the lane, the trap layer, and the cell's kinds on that layer ("no tile"
// for a hole), for the report's cause of a game over.
Json DeathPlace(GameManager_InGame* gm) {
    Json out = Json::object();
    MapCreator_InGame* mc = gm ? gm->mapCreatorInGame() : nullptr;
    if (!mc || !gm->playerController || !gm->inGameMapDataManager) return out;
    Vector3 p = gm->playerController->transform()->position();
    // A fall is told by the cell under the cat; a hit by the one in front.
    float z = gm->playerController->gameOverCause == "Fall" ? p.z : p.z + 1.f;
    int row = static_cast<int>(std::floor((z + 1.f) / 2.f));
    int lane = static_cast<int>(std::lround(p.x / 2.f));
    const MapCreator_InGame::PlacedMap* at = nullptr;
    for (const auto& m : mc->placedMaps)
        if (m.startRow <= row) at = &m;
    if (!at) return out;
    out["map"] = at->id;
    out["row"] = row - at->startRow;
    out["lane"] = lane;
    out["trapLayer"] = at->trapLayer;
    const auto& maps = gm->inGameMapDataManager->mapListData.mapDataList;
    auto it = maps.find(at->id);
    std::string cell = "no tile";
    if (it != maps.end()) {
        const TileData* top = nullptr;
        for (const TileData& t : it->second.tileMapData.tileDataList)
            if (t.posVec3.x == lane && t.posVec3.z == row - at->startRow && (!top || t.posVec3.y > top->posVec3.y))
                top = &t;
        if (top) {
            cell = Format("level {0}", top->posVec3.y);
            auto f = top->trapFlag.find(at->trapLayer);
            int flags = f == top->trapFlag.end() || top->tileType != TileType::Trap ? 0 : static_cast<int>(f->second);
            const std::pair<int, const char*> kinds[] = {{1, "blocker"},      {2, "flying dragon"},
                                                         {4, "standing dragon"}, {16, "falling rock"},
                                                         {32, "dropping tile"}};
            for (const auto& [bit, name] : kinds)
                if (flags & bit) cell += std::string(", ") + name;
        }
    }
    out["cell"] = cell;
    return out;
}
}  // namespace

int RunHeadless(const HeadlessOptions& o) {
    Engine& engine = Engine::Get();
    engine.SetHeadlessStep(1.0 / 60.0);
    // One seed, one run: the clock (frame count, game and real time, the
    // fixed-step phase) starts at 0 with the random draws, whatever signing
    // in took before.
    WaitForBackend();
    engine.RestartClock();
    Time::timeScale = 1;
    Random::InitState(o.seed);
    Input::Install();

    std::unique_ptr<InputScript> script;
    if (!o.inputFile.empty()) {
        script = InputScript::Load(o.inputFile);
        if (!script) {
            std::fprintf(stderr, "mewlark: cannot read the input file %s\n", o.inputFile.c_str());
            return 2;
        }
        script->Start();
    }
    GameSceneOptions scene;
    scene.hud = o.hud;
    if (!o.mapsFile.empty()) {
        bool ok = false;
        scene.mapListText = ReadTextFile(o.mapsFile, &ok);
        if (!ok) {
            std::fprintf(stderr, "mewlark: cannot read the map file %s\n", o.mapsFile.c_str());
            return 2;
        }
    }
    Autopilot* pilot = nullptr;
    if (o.autopilot) {
        scene.extend = [&pilot, &o](GameObject* root) {
            pilot = root->AddComponent<Autopilot>();
            if (Transform* cat = root->transform()->Find("Player")) pilot->cat = cat;
            pilot->traceEvery = o.traceEvery;
            if (o.autopilotSkill == "human") {
                pilot->skill = Autopilot::Skill::Human;
                pilot->human = Autopilot::HumanFromSettings();
                pilot->SeedTiming(o.seed * 0x9E3779B97F4A7C15ull + 1);
            }
        };
    }
    RegisterGameScene(scene);
    if (o.lobby) {
        if (!registerLobbyScene) {
            std::fprintf(stderr, "mewlark: this build has no lobby scene\n");
            return 2;
        }
        registerLobbyScene();
        SceneManager::LoadScene(kLobbyScene);
    } else {
        SceneManager::LoadScene(kGameScene);
    }

    struct GameOverInfo {
        bool happened = false;
        std::string cause;
        float distance = 0;
        long long frame = 0;
        Json place;
        int rescuedCredited = 0;  // skill boxes of the runs a game over has credited (and zeroed)
    } over;
    EventSubscription overSub(GameManager::onGameOver, [&] {
        // Raised before the session credits the run and zeroes its count.
        if (auto* gm = GameManager_InGame::instance; gm && !gm->isRecordSaved)
            over.rescuedCredited += gm->playerScore.CatRescueCount();
        if (over.happened) return;
        over.happened = true;
        over.frame = Time::frameCount;
        if (auto* gm = GameManager_InGame::instance) {
            over.distance = gm->playerScore.MoveDistance();
            if (gm->playerController) over.cause = gm->playerController->gameOverCause;
            over.place = DeathPlace(gm);
        }
    });

    long long limit = o.frames >= 0 ? o.frames
                    : o.seconds >= 0 ? static_cast<long long>(o.seconds * 60.0 + 0.5)
                                     : 60LL * 60 * 30;  // half an hour of play at most
    std::vector<double> costMs;
    std::vector<long long> allocs;
    std::vector<bool> quiet;  // frames that placed and took back nothing
    // The per-frame records take their room at the start (up to about four
    // and a half hours of frames), so a long run's memory stays flat.
    const size_t recordRoom = static_cast<size_t>(std::min<long long>(limit, 1000000));
    costMs.reserve(recordRoom);
    allocs.reserve(recordRoom);
    quiet.reserve(recordRoom);
    long long frames = 0;
    double pilotSeconds = 0;
    // The objects the world has handed out (as a count and a sum of their
    // addresses) and where its next map begins: a frame that changes any of
    // them placed or took back something.
    auto worldState = [] {
        std::pair<std::uintptr_t, std::uintptr_t> s{0, 0};
        GameManager_InGame* gm = GameManager_InGame::instance;
        if (!gm || !gm->mapCreator) return s;
        const MapCreator& mc = *gm->mapCreator;
        for (const ObjectPool* pool : {static_cast<const ObjectPool*>(&mc.mapTilePool),
                                       static_cast<const ObjectPool*>(&mc.fishPool), static_cast<const ObjectPool*>(&mc.boxPool)})
            for (const GameObject* g : pool->activeList()) {
                s.first += 1;
                s.second += reinterpret_cast<std::uintptr_t>(g);
            }
        s.first += static_cast<std::uintptr_t>(mc.NowMapStartPosition()) << 32;
        return s;
    };
    if (o.frameLog) *o.frameLog = HeadlessFrameLog{};
    // What the world's pools hold when the cat starts running.
    long long warmPoolTotal = -1;
    auto poolTotal = [] {
        GameManager_InGame* gm = GameManager_InGame::instance;
        if (!gm || !gm->mapCreator) return 0LL;
        const MapCreator& mc = *gm->mapCreator;
        return static_cast<long long>(mc.mapTilePool.TotalCount() + mc.fishPool.TotalCount() + mc.boxPool.TotalCount());
    };
    for (; frames < limit && !App::quitRequested(); ++frames) {
        const bool watchWorld = o.frameLog || g_allocationCounter;
        auto world0 = watchWorld ? worldState() : std::pair<std::uintptr_t, std::uintptr_t>{};
        long long a0 = g_allocationCounter ? g_allocationCounter->load() : 0;
        auto t0 = std::chrono::steady_clock::now();
        engine.Frame(1.0 / 60.0);
        auto t1 = std::chrono::steady_clock::now();
        if (warmPoolTotal < 0 && GameManager_InGame::instance && GameManager_InGame::instance->isGameStart)
            warmPoolTotal = poolTotal();
        WaitForBackend();
        // The autopilot stands in for the player: its thinking is not game cost.
        double pilotMs = pilot ? (pilot->seconds - pilotSeconds) * 1000.0 : 0;
        if (pilot) pilotSeconds = pilot->seconds;
        costMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count() - pilotMs);
        allocs.push_back(g_allocationCounter ? g_allocationCounter->load() - a0 : 0);
        const bool changed = watchWorld && worldState() != world0;
        if (g_allocationCounter) quiet.push_back(!changed);
        if (o.frameLog) {
            o.frameLog->costMs.push_back(costMs.back());
            o.frameLog->allocations.push_back(allocs.back());
            o.frameLog->worldChanged.push_back(changed);
        }
        if (o.traceEvery > 0 && frames % o.traceEvery == 0 && GameManager_InGame::instance &&
            GameManager_InGame::instance->playerController) {
            PlayerController* pc = GameManager_InGame::instance->playerController;
            Vector3 p = pc->transform()->position();
            std::fprintf(stderr, "frame %lld  cat (%.2f, %.2f, %.2f)  ground %d jumping %d x %.2f lane %d\n", frames, p.x, p.y,
                         p.z, pc->isGround, pc->isJumping, pc->xMoveValue, pilot ? pilot->targetLane : 0);
        }
        if (!o.lobby && o.stopAtGameOver && over.happened && Time::frameCount > over.frame + 60) break;
        if (o.maxDistance > 0 && GameManager_InGame::instance &&
            GameManager_InGame::instance->playerScore.MoveDistance() >= o.maxDistance)
            break;
    }

    Json report;
    GameManager_InGame* gm = GameManager_InGame::instance;
    if (gm) {
        const PlayerScore& s = gm->playerScore;
        report["distance"] = s.MoveDistance();
        report["fish"] = s.CatchFishCount();
        report["goldFish"] = s.CatchGoldFishCount();
        report["rescuedCats"] = over.rescuedCredited + s.CatRescueCount();
        if (auto* mc = gm->mapCreatorInGame()) report["mapsPlaced"] = mc->placedMapIds;
        // Objects each pool holds at the end, and how many it made after its
        // warm-up (0 when the warm-up sized it for the whole run).
        if (gm->mapCreator) {
            const MapCreator& mc = *gm->mapCreator;
            report["pools"] = {{"tiles", mc.mapTilePool.TotalCount()},
                               {"fish", mc.fishPool.TotalCount()},
                               {"boxes", mc.boxPool.TotalCount()},
                               {"grownInPlay", warmPoolTotal < 0 ? 0 : poolTotal() - warmPoolTotal}};
        }
    }
    report["gameOver"] = over.happened ? Json{{"cause", over.cause}, {"distance", over.distance}, {"frame", over.frame}, {"place", over.place}}
                                       : Json(nullptr);
    report["frames"] = frames;
    report["seed"] = o.seed;
    RunServices& rs = RunServices::Get();
    report["playerData"] = {{"MaxMoveRecord", rs.MaxMoveRecord()},
                            {"FishCount", rs.FishCount()},
                            {"GoldFishCount", rs.GoldFishCount()},
                            {"CatRescueCount", rs.CatRescueCount()}};
    if (pilot)
        report["autopilot"] = {{"jumps", pilot->jumps},
                               {"plans", pilot->plans},
                               {"framesWithoutSafePlan", pilot->blindFrames},
                               {"cellsLooked", pilot->cellsLooked},
                               {"thinkingMsPerFrame", frames ? pilot->seconds * 1000.0 / static_cast<double>(frames) : 0}};
    // Per-frame cost of game logic and physics; the first two seconds (scene
    // start, pool warm-up, base map) are left out of the steady-state figures.
    size_t warm = std::min<size_t>(costMs.size(), 120);
    std::vector<double> steady(costMs.begin() + static_cast<long>(warm), costMs.end());
    double sum = 0, mx = 0;
    for (double c : steady) {
        sum += c;
        mx = std::max(mx, c);
    }
    report["frameCostMs"] = {{"mean", steady.empty() ? 0 : sum / static_cast<double>(steady.size())},
                             {"p50", Percentile(steady, 0.5)},
                             {"p99", Percentile(steady, 0.99)},
                             {"max", mx}};
    if (g_allocationCounter) {
        long long total = 0, zeroFrames = 0;
        for (size_t i = warm; i < allocs.size(); ++i) {
            total += allocs[i];
            zeroFrames += allocs[i] == 0;
        }
        size_t n = allocs.size() > warm ? allocs.size() - warm : 0;
        // Frames that place nothing (no tile, fish or box handed out or
        // taken back, no map begun) should allocate nothing at all.
        long long quietTotal = 0, quietFrames = 0, quietNone = 0, quietMax = 0;
        for (size_t i = warm; i < allocs.size() && i < quiet.size(); ++i) {
            if (!quiet[i]) continue;
            ++quietFrames;
            quietTotal += allocs[i];
            quietNone += allocs[i] == 0;
            quietMax = std::max(quietMax, allocs[i]);
        }
        report["allocationsPerFrame"] = {{"mean", n ? static_cast<double>(total) / static_cast<double>(n) : 0},
                                         {"framesWithNone", zeroFrames},
                                         {"frames", n},
                                         {"quiet", {{"frames", quietFrames},
                                                    {"mean", quietFrames ? static_cast<double>(quietTotal) / static_cast<double>(quietFrames) : 0},
                                                    {"framesWithNone", quietNone},
                                                    {"max", quietMax}}}};
    }
    if (o.lobby) report["lobby"] = LobbyReport();
    std::string text = report.dump(2) + "\n";
    if (o.reportFile.empty()) {
        std::fputs(text.c_str(), stdout);
    } else if (!WriteTextFileAtomic(o.reportFile, text)) {
        std::fprintf(stderr, "mewlark: cannot write the report to %s\n", o.reportFile.c_str());
        return 1;
    }
    return 0;
}

}  // namespace Mewlark::Scenes
