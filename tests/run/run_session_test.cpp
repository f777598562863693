// The run as a whole, in the real game scene with a small test map list: the
// session's crediting and streaming, the cat's jump, steering and hits, the
// sound switches and the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/audio/audio_source.h"
#include "platform/core/scene_manager.h"
#include "platform/core/test_harness.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/rigidbody_interpolation.h"
#include "platform/physics/collider.h"
#include "run/game_manager.h"
#include "run/main_game_camera_controller.h"
#include "platform/input/input.h"
#include "run/keyboard_steering.h"
#include "run/player_controller.h"
#include "run/run_hud.h"
#include "run/run_services.h"
#include "run/sound_manager.h"
#include "scenes/game/game_scene.h"
#include "world/map_creator.h"
#include "tests/support/straight_maps.h"

using namespace platform;
using namespace Mewlark;

namespace {
using testsupport::StraightMapsDocument;

struct RunFixture : ::testing::Test {
    virtual std::string Document() { return StraightMapsDocument(20); }
    TestHarness h;
    std::shared_ptr<MemoryRunServices> services = std::make_shared<MemoryRunServices>();
    GameManager_InGame* gm = nullptr;
    PlayerController* cat = nullptr;

    void SetUp() override {
        RunServices::Install(services);
        Scenes::GameSceneOptions o;
        o.mapListText = Document();
        Scenes::RegisterGameScene(o);
        SceneManager::LoadScene(Scenes::kGameScene);
        h.Frame();
        gm = GameManager_InGame::instance;
        ASSERT_NE(gm, nullptr);
        cat = gm->playerController;
        // Pool warm-up, base map, countdown (2 s): then the run is on.
        ASSERT_TRUE(h.FramesUntil([&] { return gm->isGameStart; }, 600));
    }
    void TearDown() override { RunServices::Install(nullptr); }
    Rigidbody* Body() { return cat->GetComponent<Rigidbody>(); }
};
}  // namespace

TEST_F(RunFixture, EarningsAreCreditedOncePerGameOverAndOnlyTheNewPartAfterAContinue) {
    services->fish = 2000;
    services->goldFish = 10;
    gm->playerScore.SetCatchFishCount(40);
    gm->playerScore.SetCatchGoldFishCount(2);
    gm->GameOver();
    EXPECT_EQ(services->fish, 2040);
    EXPECT_EQ(services->goldFish, 12);
    gm->SaveCurrentRecord();  // leaving through the panel credits nothing twice
    EXPECT_EQ(services->fish, 2040);

    gm->OnContinueGame();
    gm->playerScore.SetCatchFishCount(55);
    gm->playerScore.SetCatchGoldFishCount(3);
    gm->GameOver();
    EXPECT_EQ(services->fish, 2055);
    EXPECT_EQ(services->goldFish, 13);
}

TEST_F(RunFixture, AContinueRaisesNoScoreChangesOfItsOwnSoListenersCountEachFishOnce) {
    int fishCounted = 0, goldSeen = 0;
    float metresCounted = 0;
    EventSubscription f(PlayerScore::onChangeCatchFishCount, [&](int o, int n) { fishCounted += n - o; });
    EventSubscription g(PlayerScore::onChangeCatchGoldFishCount, [&](int) { ++goldSeen; });
    EventSubscription d(PlayerScore::onChangeMoveDistance, [&](float o, float n) { metresCounted += n - o; });
    gm->playerScore.SetCatchFishCount(40);
    gm->playerScore.SetCatchGoldFishCount(2);
    gm->GameOver();
    gm->OnContinueGame();
    gm->playerScore.SetCatchFishCount(55);
    gm->GameOver();
    EXPECT_EQ(fishCounted, 55);
    EXPECT_EQ(goldSeen, 1);
    EXPECT_FLOAT_EQ(metresCounted, gm->playerScore.MoveDistance());
}

TEST_F(RunFixture, BestDistanceIsStoredOnlyWhenStrictlyGreater) {
    services->maxMoveRecord = 50;
    gm->playerScore.SetMoveDistance(50);
    gm->GameOver();
    EXPECT_FLOAT_EQ(services->maxMoveRecord, 50);
    gm->OnContinueGame();
    gm->playerScore.SetMoveDistance(50.5f);
    gm->GameOver();
    EXPECT_FLOAT_EQ(services->maxMoveRecord, 50.5f);
}

TEST_F(RunFixture, AMapIsAddedOnlyOnceTheDistancePlus100PassesTheBuiltRows) {
    auto* mc = gm->mapCreatorInGame();
    ASSERT_NE(mc, nullptr);
    ASSERT_EQ(mc->NowMapStartPosition(), 100);  // map 1 and four more of 20 rows
    // Hold the cat where it is and drive the distance by its recorded place.
    cat->SetGameOver(0.01f);
    h.Frames(2);
    gm->isGameStart = true;
    size_t placed = mc->placedMapIds.size();
    cat->PlayerPosition = {0, 1.2f, 0};
    h.Frame();
    EXPECT_EQ(mc->placedMapIds.size(), placed);  // 0 + 100 is not greater than 100
    cat->PlayerPosition = {0, 1.2f, 0.2f};      // 0.1 m
    h.Frame();
    EXPECT_EQ(mc->placedMapIds.size(), placed + 1);
    EXPECT_EQ(mc->NowMapStartPosition(), 120);
}

TEST_F(RunFixture, CatRunsAndPicksUpSpeedWithDistance) {
    struct Case {
        float metres, speed;
    };
    for (Case c : {Case{0, 12}, Case{1000, 14}, Case{2000, 16}, Case{5000, 16}})
        EXPECT_FLOAT_EQ(PlayerController::ForwardSpeed(c.metres), c.speed) << c.metres;
    float z0 = cat->transform()->position().z;
    h.Seconds(1);
    EXPECT_NEAR(cat->transform()->position().z - z0, 12.f, 0.5f);
    EXPECT_TRUE(cat->isGround);
    EXPECT_NEAR(cat->transform()->position().y, 1.035f, 0.01f);  // snapped onto the level-1 top
}

TEST_F(RunFixture, JumpAskedInMidAirIsMadeOnLandingAndOneAskedDuringAJumpIsIgnored) {
    // In mid-air without jumping (dropped from above the ground): the request waits.
    Vector3 p = cat->transform()->position();
    cat->transform()->SetPosition({p.x, 3.5f, p.z});
    h.Frames(2);
    ASSERT_FALSE(cat->isGround);
    cat->OnJumpTrigger();
    EXPECT_TRUE(cat->jumpCheck);
    h.FramesUntil([&] { return cat->isJumping; }, 120);
    EXPECT_TRUE(cat->isJumping);  // made as soon as it landed
    EXPECT_FALSE(cat->jumpCheck);
    // During the jump another request is not kept.
    h.Frames(5);
    cat->OnJumpTrigger();
    EXPECT_FALSE(cat->jumpCheck);
    float peak = 0;
    for (int i = 0; i < 120 && cat->isJumping; ++i) {
        h.Frame();
        peak = std::max(peak, cat->transform()->position().y);
    }
    EXPECT_NEAR(peak - 1.035f, 2.5f, 0.3f);  // the jump's height
    h.Frames(30);
    EXPECT_FALSE(cat->isJumping);  // and no second jump followed
}

// Map 1 ends its tiles at row 9 (z 19): the cat runs off that ledge.
struct LedgeFixture : RunFixture {
    std::string Document() override { return StraightMapsDocument(20, 10); }
};

TEST_F(LedgeFixture, AJumpIsStillAllowedForAQuarterSecondAfterLeavingALedge) {
    struct Case {
        int framesAfterLeaving;  // 1/60 s frames
        bool jumps;
    };
    for (Case c : {Case{6, true}, Case{18, false}}) {
        cat->GameStartInit({0, 1.2f, 0});
        cat->StartGame();
        gm->isGameStart = true;
        ASSERT_TRUE(h.FramesUntil([&] { return cat->isGround; }, 60));
        ASSERT_TRUE(h.FramesUntil([&] { return !cat->isGround; }, 240));  // off the edge, no jump asked
        EXPECT_GT(cat->transform()->position().z, 18.f);
        h.Frames(c.framesAfterLeaving);
        cat->OnJumpTrigger();
        h.Frames(3);
        EXPECT_EQ(cat->isJumping, c.jumps) << c.framesAfterLeaving << " frames after leaving";
    }
}

TEST_F(RunFixture, BothButtonsHeldGiveNoSidewaysMotion) {
    services->controlType = RunControlType::Button;
    cat->OnPressCheckLeft(true);
    cat->OnPressCheckRight(true);
    float x0 = cat->transform()->position().x;
    h.Frames(30);
    EXPECT_FLOAT_EQ(cat->xMoveValue, 0);
    EXPECT_NEAR(cat->transform()->position().x, x0, 1e-3);
    cat->OnPressCheckRight(false);
    h.Frames(10);
    EXPECT_FLOAT_EQ(cat->xMoveValue, -1);
    EXPECT_LT(cat->transform()->position().x, x0 - 0.5f);
}

// The desktop keys steer in every steering type: held right, the cat moves
// right; released, it stops (tilt reads the keys as the sideways tilt).
TEST_F(RunFixture, ArrowKeysSteerInEverySteeringType) {
    auto* keys = gm->gameObject()->AddComponent<KeyboardSteering>();
    keys->player = cat;
    for (RunControlType type : {RunControlType::Button, RunControlType::Joystick, RunControlType::Tilt}) {
        SCOPED_TRACE(static_cast<int>(type));
        services->controlType = type;
        float x0 = cat->transform()->position().x;
        Input::FeedKey(KeyCode::RightArrow, true);
        h.Frames(10);
        EXPECT_GT(cat->xMoveValue, 0.5f);
        EXPECT_GT(cat->transform()->position().x, x0 + 0.5f);
        Input::FeedKey(KeyCode::RightArrow, false);
        h.Frames(2);
        EXPECT_FLOAT_EQ(cat->xMoveValue, 0);
        float x1 = cat->transform()->position().x;
        Input::FeedKey(KeyCode::LeftArrow, true);
        h.Frames(10);
        EXPECT_LT(cat->transform()->position().x, x1 - 0.5f);
        Input::FeedKey(KeyCode::LeftArrow, false);
        h.Frames(2);
    }
}

TEST_F(RunFixture, StuckEndsTheRunOnlyPastTenUnits) {
    struct Case {
        float z;
        bool ends;
    };
    for (Case c : {Case{5.f, false}, Case{12.f, true}}) {
        cat->GameStartInit({0, 1.2f, 0});
        cat->StartGame();
        gm->isGameStart = true;
        cat->transform()->SetPosition({0, 1.035f, c.z});
        Body()->SetIsKinematic(true);  // held in place
        h.Frames(5);
        bool ended = h.FramesUntil([&] { return !cat->isAlive; }, 90);
        EXPECT_EQ(ended, c.ends) << c.z;
        if (ended) EXPECT_EQ(cat->gameOverCause, "Stuck");
        Body()->SetIsKinematic(false);
    }
}

TEST_F(RunFixture, WallEndsAnInvincibleRunWhileABlockerBreaks) {
    GameObject* wall = GameObject::Create("wall");
    wall->tag = "TileWall";
    GameObject* blocker = GameObject::Create("tree");
    blocker->tag = "Blocker";
    cat->SetInvincible(5);
    h.Frame();
    Collision hitBlocker;
    hitBlocker.gameObject = blocker;
    cat->OnTriggerEnter(nullptr);  // nothing to hit: ignored
    cat->OnCollisionEnter(hitBlocker);
    EXPECT_TRUE(cat->isAlive);  // broken through
    Collision hitWall;
    hitWall.gameObject = wall;
    cat->OnCollisionEnter(hitWall);
    EXPECT_FALSE(cat->isAlive);
    EXPECT_EQ(cat->gameOverCause, "TileWall");
}

TEST_F(RunFixture, EffectsSwitchSilencesOneShotsAndMusicSwitchCutsEverything) {
    SoundManager* sm = SoundManager::GetInstance();
    h.Frame();
    EXPECT_GE(sm->PlayingCount(), 1);  // the music
    int withMusic = sm->PlayingCount();
    services->effectOn = false;
    EXPECT_EQ(sm->PlaySound(SoundList::SoundType::Jumping), nullptr);
    EXPECT_EQ(sm->PlayingCount(), withMusic);
    services->effectOn = true;
    ASSERT_NE(sm->PlaySound(SoundList::SoundType::Game_Over), nullptr);
    EXPECT_EQ(sm->PlayingCount(), withMusic + 1);
    services->SetMusicOn(false);
    EXPECT_EQ(sm->PlayingCount(), 0);  // the effect was cut too
    services->SetMusicOn(true);
    EXPECT_EQ(sm->PlayingCount(), 1);
    // More than five sounds at once: the speaker pool grows.
    for (int i = 0; i < 8; ++i) ASSERT_NE(sm->PlaySound(SoundList::SoundType::Game_Over), nullptr);
    EXPECT_EQ(sm->PlayingCount(), 9);
}

TEST_F(RunFixture, CameraFollowsFromAboveAndStopsAfterTheGameOverMove) {
    auto* camCtl = gm->cameraController;
    ASSERT_NE(camCtl, nullptr);
    cat->transform()->SetPosition({2, -0.5f, 30});
    camCtl->LateUpdate();
    EXPECT_FLOAT_EQ(camCtl->cameraObj->position().y, camCtl->minYDistance);
    EXPECT_FLOAT_EQ(camCtl->cameraObj->position().z, 30 - camCtl->minZDistance);
    camCtl->PlayGameOverMove(1.5f);
    h.Seconds(4);  // 1.5 s of game time under the game-over slow motion (the cat fell)
    EXPECT_NEAR(camCtl->cameraObj->position().z, cat->transform()->position().z - camCtl->deathZDistance, 0.05f);
    Vector3 held = camCtl->cameraObj->position();
    cat->transform()->SetPosition({0, 1, 80});
    h.Frames(3);
    EXPECT_EQ(camCtl->cameraObj->position(), held);
    camCtl->Init();
    h.Frame();
    EXPECT_NEAR(camCtl->cameraObj->position().z, cat->transform()->position().z - camCtl->minZDistance, 0.5f);
}

// Physics steps at 50 Hz and frames come at 60 Hz (the harness), so one frame
// in six has no step. The body must move only on steps (physics is untouched),
// the drawn cat and the camera on every frame, never ahead of physics and never
// more than one step behind it.
TEST_F(RunFixture, DrawnCatAndCameraMoveEveryFrameWhileTheBodyMovesOnlyOnSteps) {
    auto* interp = cat->GetComponent<RigidbodyInterpolation>();
    ASSERT_NE(interp, nullptr);
    ASSERT_NE(interp->view, nullptr);
    auto* camCtl = gm->cameraController;
    h.Frames(30);  // well under way
    int framesWithoutStep = 0;
    float body = cat->transform()->position().z, drawn = interp->view->position().z;
    float camera = camCtl->cameraObj->position().z;
    double lastStep = Time::fixedTime;
    for (int i = 0; i < 60; ++i) {
        h.Frame();
        float b = cat->transform()->position().z, d = interp->view->position().z;
        float c = camCtl->cameraObj->position().z;
        bool stepped = Time::fixedTime != lastStep;
        lastStep = Time::fixedTime;
        if (!stepped) {
            ++framesWithoutStep;
            EXPECT_EQ(b, body) << "frame " << i << ": the body moved without a step";
        } else {
            EXPECT_GT(b, body) << "frame " << i;
        }
        EXPECT_GT(d, drawn + 0.05f) << "frame " << i << ": the drawn cat stood still";
        EXPECT_GT(c, camera + 0.05f) << "frame " << i << ": the camera stood still";
        EXPECT_LE(d, b + 1e-4f) << "frame " << i << ": drawn ahead of physics";
        EXPECT_GE(d, b - Body()->velocity().z * Time::fixedDeltaTime - 1e-3f) << "frame " << i;
        EXPECT_NEAR(c, d - camCtl->minZDistance, 1e-4f);
        body = b, drawn = d, camera = c;
    }
    EXPECT_EQ(framesWithoutStep, 10);  // 60 frames of 1/60 s hold 50 steps
    // A teleport is drawn at once, not swept across the track.
    cat->transform()->SetPosition({0, 1.2f, 4});
    h.Frame();
    EXPECT_NEAR(interp->view->position().z, cat->transform()->position().z, 0.5f);
}

TEST(PlayerScore, EventsFireOnlyOnChange) {
    PlayerScore s;
    int fishEvents = 0, goldEvents = 0;
    EventSubscription a(PlayerScore::onChangeCatchFishCount, [&](int, int) { ++fishEvents; });
    EventSubscription b(PlayerScore::onChangeCatchGoldFishCount, [&](int) { ++goldEvents; });
    s.SetCatchFishCount(0);
    s.SetCatchGoldFishCount(0);
    EXPECT_EQ(fishEvents + goldEvents, 0);
    s.SetCatchFishCount(3);
    s.SetCatchGoldFishCount(1);
    EXPECT_EQ(fishEvents, 1);
    EXPECT_EQ(goldEvents, 1);
}

// After a continue the safe floor stands alone: every old tile in its rows
// (and a tile's length either side) went back to the pool, for cat places on
// even and odd rows and between them.
TEST_F(RunFixture, AContinueClearsTheWholeSafeFloorOfOldTiles) {
    for (int run = 0; run < 6; ++run) {
        h.Frames(17 + run * 13);  // the cat somewhere along the map
        gm->GameOver();
        h.Frames(2);
        float z = cat->PlayerPosition.z;
        int row = static_cast<int>(z * 0.5f);
        gm->OnContinueGame();
        std::map<std::pair<int, int>, int> perCell;
        for (const GameObject* t : gm->mapCreator->mapTilePool.activeList()) {
            Vector3 p = t->transform()->position();
            int cellZ = static_cast<int>(std::lround(p.z));
            if (cellZ < 2 * row - 2 || cellZ > 2 * row + 22 || std::fabs(p.x) > 4.5f) continue;  // the five lanes
            perCell[{static_cast<int>(std::lround(p.x)), cellZ}]++;
        }
        int floorCells = 0;
        for (const auto& [cell, n] : perCell) {
            EXPECT_EQ(n, 1) << "cat at z " << z << ": " << n << " tiles at x " << cell.first << " z " << cell.second;
            if (cell.second >= 2 * row && cell.second <= 2 * row + 20) ++floorCells;
        }
        EXPECT_EQ(floorCells, 55) << "cat at z " << z << ", row " << row;  // the safe floor itself
        ASSERT_TRUE(h.FramesUntil([&] { return gm->isGameStart; }, 600));
    }
}

// The game-over slow motion falls smoothly to a slow time scale and comes
// back to full speed at the end of its 5 s of real time, not before.
TEST_F(RunFixture, GameOverSlowMotionFallsAndReturnsSmoothlyOverFiveSeconds) {
    gm->GameOver();
    std::vector<std::pair<double, float>> curve;  // (real seconds since the game over, time scale)
    double start = Time::realtimeSinceStartup;
    while (Time::realtimeSinceStartup - start < 5.5) {
        h.Frame();
        curve.emplace_back(Time::realtimeSinceStartup - start, Time::timeScale);
    }
    float lowest = 1, biggestStep = 0;
    double lowestAt = 0;
    for (size_t i = 0; i < curve.size(); ++i) {
        auto [t, scale] = curve[i];
        if (scale < lowest) {
            lowest = scale;
            lowestAt = t;
        }
        if (i > 0) biggestStep = std::max(biggestStep, std::fabs(scale - curve[i - 1].second));
        if (t > 0.1 && t < 4.9) EXPECT_LT(scale, 0.99f) << "back to full speed early, at " << t << " s";
        if (t > 5.05) EXPECT_FLOAT_EQ(scale, 1.f) << "still slow at " << t << " s";
    }
    EXPECT_NEAR(lowest, 0.1f, 0.02f);
    EXPECT_GT(lowestAt, 1.0);
    EXPECT_LT(lowestAt, 4.0);
    EXPECT_LT(biggestStep, 0.03f);  // no jumps: 1/60 s frames move it a little each
}
