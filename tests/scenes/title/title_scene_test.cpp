// Scene 0's title: its start button starts a run the way the lobby does (the
// loading cover fades in, then the game scene loaded in the background
// activates, waiting for whichever of the two takes longer), and leaving a
// run comes back to it.
#include <gtest/gtest.h>

#include "lobby/loading_ui.h"
#include "scenes/title/title_scene.h"
#include "tests/runui/run_hud_fixture.h"

using namespace platform;
using namespace Mewlark;

namespace {

struct TitleFixture : ::testing::Test {
    TestHarness h;
    std::shared_ptr<MemoryRunServices> services = std::make_shared<Testing::CoverRunServices>();
    std::shared_ptr<platform::ads::FakeAdNetwork> ads = std::make_shared<platform::ads::FakeAdNetwork>();
    void SetUp() override {
        AdsManager::SetNetwork(ads);
        RunServices::Install(services);
    }
    void TearDown() override {
        RunServices::Install(nullptr);
        AdsManager::SetNetwork(nullptr);
    }
    TitleSceneUI* Title() { return FindObjectOfType<TitleSceneUI>(); }
    // The title as scene 0, with a run on straight maps and the HUD as scene 1.
    void OpenTitleBeforeAStraightRun() {
        SceneManager::ClearRegistry();
        Scenes::RegisterTitleScene();
        Testing::RegisterGameSceneWithHud(Testing::StraightMaps(40));
        SceneManager::LoadScene(0);
        h.Frame();
    }
    bool CoverUp() {
        LoadingUI* l = LoadingUI::instance.get();
        return l && l->gameObject()->activeSelf() && l->sg && l->sg->alpha() >= 1.f;
    }
};

TEST_F(TitleFixture, StartWaitsForTheCoverAndTheBackgroundLoadWhicheverIsLater) {
    struct Case {
        const char* name;
        int loadFrames;  // frames the game scene takes to build
    };
    for (Case c : {Case{"load done before the cover is up", 1}, Case{"cover up before the load is done", 90}}) {
        SCOPED_TRACE(c.name);
        Engine::Get().Reset();
        SceneManager::ClearRegistry();
        Scenes::RegisterTitleScene();
        bool built = false;
        SceneManager::RegisterScene(1, "Game", [&built, n = c.loadFrames](SceneBuild& b) {
            for (int i = 1; i < n; ++i) b.AddStep([] {});
            b.AddStep([&built] {
                GameObject::Create("GameRoot");
                built = true;
            });
        });
        SceneManager::LoadScene(0);
        h.Frame();
        TitleSceneUI* title = Title();
        ASSERT_NE(title, nullptr);
        ASSERT_NE(title->gameScene, nullptr);
        EXPECT_FALSE(title->gameScene->allowSceneActivation);
        h.Frames(2);
        ASSERT_TRUE(title->startBtn->Press());
        int frames = 0;
        bool sawCoverUp = false, sawBuilt = false;
        while (SceneManager::GetActiveSceneIndex() != 1 && frames < 600) {
            // The scene never switches before both are there.
            sawCoverUp = CoverUp();
            sawBuilt = built;
            h.Frame();
            ++frames;
            if (SceneManager::GetActiveSceneIndex() == 1) {
                EXPECT_TRUE(sawCoverUp || CoverUp());
                EXPECT_TRUE(sawBuilt);
            }
        }
        EXPECT_EQ(SceneManager::GetActiveSceneIndex(), 1);
        int expected = std::max(c.loadFrames, 18);  // the cover: 0.1 s delay and a 0.2 s fade
        EXPECT_GE(frames, expected - 2);
        EXPECT_LE(frames, expected + 4);
        EXPECT_EQ(Title(), nullptr);
    }
}

TEST_F(TitleFixture, ARunStartedFromTheTitleReturnsToItAndItShowsTheNewRecord) {
    services->maxMoveRecord = 1234;
    OpenTitleBeforeAStraightRun();
    ASSERT_NE(Title(), nullptr);
    EXPECT_EQ(Title()->maxRecord->text, "1,234 m");
    EXPECT_EQ(Title()->fishText->text, "2000");
    Title()->OnStartGame();
    ASSERT_TRUE(h.FramesUntil([] { return SceneManager::GetActiveSceneIndex() == 1; }, 600));
    ASSERT_TRUE(h.FramesUntil([] { return GameManager_InGame::instance && GameManager_InGame::instance->isGameStart; }, 600));
    EXPECT_FALSE(CoverUp());  // the game took the cover down before its countdown

    GameManager_InGame* gm = GameManager_InGame::instance;
    gm->playerController->SetGameOver(0.01f);
    h.Frames(2);
    gm->isGameStart = true;
    gm->playerController->PlayerPosition = {0, 1.2f, 2 * 1500.4f};
    h.Frame();
    gm->GameOver();
    auto* hud = dynamic_cast<MainGameUI*>(gm->mainUI);
    ASSERT_NE(hud, nullptr);
    // No hard cut: the run stays, under the cover as it fades in, until the
    // cover is up; the title then opens under it and fades it out.
    hud->OnGotoMainClicked();
    hud->OnGotoMainClicked();  // a second tap while the cover comes changes nothing
    int framesUnderCover = 0;
    while (SceneManager::GetActiveSceneIndex() != 0 && framesUnderCover < 600) {
        h.Frame();
        ++framesUnderCover;
    }
    ASSERT_EQ(SceneManager::GetActiveSceneIndex(), 0);
    EXPECT_GE(framesUnderCover, 16);  // the cover's 0.1 s delay and 0.2 s fade
    ASSERT_NE(Title(), nullptr);
    EXPECT_TRUE(CoverUp());  // the title opened under the full cover
    LoadingUI* cover = LoadingUI::instance.get();
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(h.FramesUntil([cover] { return cover->cg && cover->cg->alpha < 0.99f; }, 30));  // fading out
    EXPECT_TRUE(h.FramesUntil([cover] { return !cover->gameObject()->activeSelf(); }, 60));
    EXPECT_EQ(Title()->maxRecord->text, "1,500 m");
    EXPECT_FLOAT_EQ(Time::timeScale, 1);
    // And the title can start the next run.
    Title()->OnStartGame();
    EXPECT_TRUE(h.FramesUntil([] { return SceneManager::GetActiveSceneIndex() == 1; }, 600));
}

TEST_F(TitleFixture, LeavingAPausedRunBringsTheCoverUpInRealTime) {
    OpenTitleBeforeAStraightRun();
    ASSERT_NE(Title(), nullptr);
    Title()->OnStartGame();
    ASSERT_TRUE(h.FramesUntil([] { return GameManager_InGame::instance && GameManager_InGame::instance->isGameStart; }, 600));
    auto* hud = dynamic_cast<MainGameUI*>(GameManager_InGame::instance->mainUI);
    ASSERT_NE(hud, nullptr);
    // 로비로 from the pause menu: the run stays frozen (time scale 0) while
    // the cover comes up over it, then the title opens with time running.
    hud->OnPause();
    ASSERT_EQ(Time::timeScale, 0.f);
    hud->OnGotoMainClicked();
    h.Frames(5);
    EXPECT_EQ(SceneManager::GetActiveSceneIndex(), 1);
    EXPECT_EQ(Time::timeScale, 0.f);
    ASSERT_TRUE(h.FramesUntil([] { return SceneManager::GetActiveSceneIndex() == 0; }, 60));
    h.Frame();
    ASSERT_NE(Title(), nullptr);
    EXPECT_FLOAT_EQ(Time::timeScale, 1);
}

}  // namespace
