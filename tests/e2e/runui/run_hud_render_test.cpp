// A run as the player sees it, in a window on the X display in $DISPLAY (Xvfb
// with Mesa's software renderer under scripts/test): the title, the start, the
// countdown, the running HUD with a skill banner and a fish box, a game over
// past the record, the fish continue, a second game over and the way back to
// the title. A director plays the part of the player (button presses go
// through the pointer path) and saves a screenshot at each moment of interest
// under build/screenshots/; each one is checked for what it should show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "lobby/loading_ui.h"
#include "platform/ads/ad_overlay.h"
#include "platform/base/strings.h"
#include "platform/core/app.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/render_gl/window.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui_imgui/ui_imgui.h"
#include "run/skill_type.h"
#include "runui/game_over_ui.h"
#include "runui/new_record_ui.h"
#include "runui/pause_ui.h"
#include "runui/skill_show_ui.h"
#include "headless/autopilot.h"
#include "scenes/popups/popup_templates.h"
#include "scenes/title/title_scene.h"
#include "tests/runui/run_hud_fixture.h"
#include "tests/support/skip.h"
#include "tests/support/screenshot.h"
#include "tests/support/scripted_director.h"

namespace Mewlark {
namespace {

using namespace platform;

using testsupport::Picture;
using testsupport::Luma;

bool Near(Color c, Color want, float tol = 0.12f) {
    return std::fabs(c.r - want.r) < tol && std::fabs(c.g - want.g) < tol && std::fabs(c.b - want.b) < tol;
}
bool Orange(Color c) { return c.r > 0.8f && c.g > 0.33f && c.g < 0.72f && c.b < 0.45f; }
bool White(Color c) { return c.r > 0.93f && c.g > 0.93f && c.b > 0.93f; }
float Saturation(Color c) {
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    return mx <= 0 ? 0 : (mx - mn) / mx;
}

// The player: one step of the script per frame, after the engine's frame and
// before the window draws it.
class Director : public testsupport::ScriptedDirector {
public:
    int gameOvers = 0;

    void Next(const std::string& what) {
        std::string state;
        if (GameManager_InGame* g = GameManager_InGame::instance)
            state = Format(" (distance {0} m, time scale {1}, frame {2})", g->playerScore.MoveDistance(), Time::timeScale,
                           Time::frameCount);
        Advance(what + state);
    }
    void Click(GameObject* go) {
        ui::Canvas::ForceUpdateCanvases();
        ui::EventSystem::ClickObject(go);
    }

    GameManager_InGame* gm() const { return GameManager_InGame::instance; }
    // The game-over title has dropped into place and its icon has grown.
    bool TitleDone() const {
        GameOverUI* p = hud()->gameOverUI;
        return std::fabs(p->gameOverText->localPosition().y - 200) < 1 && p->gameOverIcon->localScale().x > 0.99f &&
               !Tween::IsTweening(p->gameOverIcon);
    }
    MainGameUI* hud() const { return gm() ? dynamic_cast<MainGameUI*>(gm()->mainUI) : nullptr; }

    void Step() {
        if (failed) return;
        if (Since() > 30) return Fail("stuck at stage " + std::to_string(stage));
        TitleSceneUI* title = FindObjectOfType<TitleSceneUI>();
        switch (stage) {
            case 0:  // the title is up
                if (title && Since() > 0.6) {
                    Shoot("title");
                    Click(title->startBtn->gameObject());
                    Next("start pressed");
                }
                break;
            case 1:  // the countdown, "Ready" at full size
                if (hud() && hud()->readyText->text == "Ready" &&
                    hud()->readyText->transform()->localScale().x > 0.98f && !gm()->isGameStart) {
                    Shoot("countdown");
                    Next("countdown seen");
                }
                break;
            case 2:  // the countdown is over
                if (gm()->isGameStart) Next("running");
                break;
            case 3:  // running: a skill box and a fish box
                if (Since() > 1.5) {
                    gm()->playerController->SetInvincible(5.f);
                    hud()->OnSkillShow(static_cast<int>(GlobalData::SkillType::INVINCIBLE), 5.f);
                    gm()->playerScore.SetCatchFishCount(gm()->playerScore.CatchFishCount() + 25);
                    gm()->playerScore.SetCatchGoldFishCount(gm()->playerScore.CatchGoldFishCount() + 3);
                    hud()->AddPlusFish(25, 3);
                    Next("skill and fish box");
                }
                break;
            case 4:
                if (Since() > 0.35) {
                    Shoot("hud_skill");
                    Next("hud seen");
                }
                break;
            case 5:  // the run ends (the cat hits something, or the script ends it)
                if (!gm()->isGameStart || Since() > 2) {
                    if (gm()->isGameStart) gm()->GameOver();
                    ++gameOvers;
                    Next("game over");
                }
                break;
            case 6:  // the record was beaten: the new-record panel counts up
                if (!hud()->newRecordUI->closeBtn->activeInHierarchy()) stageStart = Time::realtimeSinceStartup;
                else if (Since() > 0.3) {
                    Shoot("new_record");
                    Click(hud()->newRecordUI->closeBtn);
                    Next("new record closed");
                }
                break;
            case 7:  // the game-over panel with both offers
                if (hud()->gameOverUI->gameObject()->activeInHierarchy() && TitleDone()) {
                    Shoot("game_over");
                    Click(hud()->gameOverUI->continueWithFishBtn->gameObject());
                    Next("fish continue");
                }
                break;
            case 8:  // running again after the countdown
                if (gm()->isGameStart && Since() > 1.0) {
                    Click(hud()->gamePlayUI->transform()->Find("PauseButton")->gameObject());
                    Next("paused");
                }
                break;
            case 9:  // the pause menu; resume counts down
                if (Since() > 0.5) {
                    Shoot("pause");
                    Click(hud()->pauseUI->popup->transform()->Find("Panel/Resume")->gameObject());
                    Next("resumed");
                }
                break;
            case 10:
                if (!hud()->isPaused()) Next("running again");
                break;
            case 11:
                if (!gm()->isGameStart || Since() > 1.5) {
                    if (gm()->isGameStart) gm()->GameOver();
                    ++gameOvers;
                    Next("second game over");
                }
                break;
            case 12:
                if (hud()->newRecordUI->gameObject()->activeInHierarchy()) {
                    if (hud()->newRecordUI->closeBtn->activeInHierarchy()) {
                        Click(hud()->newRecordUI->closeBtn);
                        Next("second new record closed");
                    }
                } else if (hud()->gameOverUI->gameObject()->activeInHierarchy()) {
                    Next("no second record");
                }
                break;
            case 13:
                if (hud()->gameOverUI->gameObject()->activeInHierarchy() && TitleDone()) {
                    Shoot("game_over_second");
                    GameOverUI* p = hud()->gameOverUI;
                    if (p->continueUI->activeInHierarchy()) Click(p->continueUI->transform()->Find("NoContinue")->gameObject());
                    Next("declined");
                }
                break;
            case 14:
                if (Since() > 0.3) {
                    Click(hud()->gameOverUI->nonContinueUI->transform()->Find("GotoMain")->gameObject());
                    Next("to the lobby");
                }
                break;
            case 15:
                if (title && Since() > 0.8) {
                    Shoot("title_back");
                    Next("back on the title");
                    App::Quit();
                }
                break;
        }
    }
};

class RunHudRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) MEWLARK_SKIP_OR_FAIL("DISPLAY is not set: no X display to render on");
        Engine::Get().Reset();
        Engine::Get().quitRequested = false;
        Scenes::RegisterPopupTemplates();
        ui::InstallImGuiDrawing();
        ads::AdOverlay::Install();
        AdsManager::SetNetwork(nullptr);
        services = std::make_shared<Testing::CoverRunServices>();
        services->maxMoveRecord = 8;
        services->fish = 2000;
        RunServices::Install(services);
    }
    void TearDown() override { RunServices::Install(nullptr); }
    std::shared_ptr<Testing::CoverRunServices> services;
};

TEST_F(RunHudRenderTest, ScriptedRunShowsEachScreenAsItShould) {
    Director director;

    SceneManager::ClearRegistry();
    Scenes::RegisterTitleScene();
    Scenes::GameSceneOptions o;  // the shipped maps, with the autopilot at the keys
    o.extend = [](GameObject* root) {
        auto* gm = root->GetComponent<GameManager_InGame>();
        if (!dynamic_cast<MainGameUI*>(gm->mainUI)) gm->mainUI = Scenes::BuildRunHud(root, gm->playerController);
        auto* pilot = root->AddComponent<Scenes::Autopilot>();
        pilot->cat = gm->playerController->transform();
    };
    Scenes::RegisterGameScene(o);
    SceneManager::LoadScene(0);

    ASSERT_EQ(testsupport::RunScripted(director, 4000), 0);
    const std::string story = director.Story();
    ASSERT_FALSE(director.failed) << story;
    ASSERT_EQ(director.stage, 16) << story;
    EXPECT_EQ(director.gameOvers, 2);

    auto shot = [&](const std::string& name, Picture& pic) { ASSERT_TRUE(director.LoadShot(name, pic)); };
    const Color sky = Color::FromRGB(0x9ED8F0);

    {  // The title: sky, the white name, the orange start button low on the screen.
        Picture p;
        shot("title", p);
        EXPECT_GT(p.Share(0, 0, 720, 200, [&](Color c) { return Near(c, sky) || White(c); }), 0.6);
        EXPECT_GT(p.Share(140, 1000, 580, 1100, Orange), 0.5);
    }
    {  // The countdown: a big orange "Ready" over the 3D view; the meter at the top left.
        Picture p;
        shot("countdown", p);
        double ready = p.Share(80, 370, 640, 590, Orange);
        EXPECT_GT(ready, 0.08);
        EXPECT_LT(ready, 0.6);
        EXPECT_GT(p.Share(40, 45, 150, 105, White), 0.06);  // "0m"
        EXPECT_GT(p.Share(20, 1040, 700, 1230, [](Color c) { return Saturation(c) > 0.3f; }), 0.3);  // controls
    }
    {  // Running: the skill banner across the upper middle with its white name, the counters.
        Picture p;
        shot("hud_skill", p);
        EXPECT_GT(p.Share(60, 370, 660, 490, Orange), 0.2);  // the deeper orange blends darker at its rounded rims
        EXPECT_GT(p.Share(250, 390, 640, 470, White), 0.03);
        EXPECT_GT(p.Share(600, 150, 700, 210, White), 0.02);  // fish count digits
    }
    {  // New record: a light panel in the middle with the orange score.
        Picture p;
        shot("new_record", p);
        EXPECT_LT(Luma(p.At(20, 20)), 0.5f);  // the scene behind is dimmed
        EXPECT_GT(p.Share(90, 600, 250, 640, [](Color c) { return Luma(c) > 0.85f; }), 0.8);
        EXPECT_GT(p.Share(120, 630, 600, 730, Orange), 0.04);
    }
    {  // Game over: dimmed, the title, both offers in colour.
        Picture p;
        shot("game_over", p);
        EXPECT_LT(Luma(p.At(20, 1260)), 0.45f);
        EXPECT_GT(p.Share(60, 380, 660, 500, White), 0.05);
        auto blue = [](Color c) { return Near(c, Color::FromRGB(0x3A8FD0), 0.1f); };
        auto green = [](Color c) { return Near(c, Color::FromRGB(0x2E9A80), 0.1f); };
        EXPECT_GT(p.Share(70, 780, 330, 940, blue), 0.3);
        EXPECT_GT(p.Share(390, 780, 650, 940, green), 0.3);
    }
    {  // Second game over: the fish continue is used up and greyed.
        Picture p;
        shot("game_over_second", p);
        EXPECT_LT(p.Share(70, 780, 330, 940, [](Color c) { return Saturation(c) > 0.25f; }), 0.1);
    }
    {  // Paused: the scene dimmed behind the menu with its three buttons, resume in orange.
        Picture p;
        shot("pause", p);
        EXPECT_LT(Luma(p.At(20, 640)), 0.5f);
        EXPECT_GT(p.Share(100, 440, 140, 880, [](Color c) { return Luma(c) > 0.8f; }), 0.8);  // the panel
        EXPECT_GT(p.Share(170, 480, 550, 570, Orange), 0.5);  // 계속하기
    }
    {  // Back on the title.
        Picture p;
        shot("title_back", p);
        EXPECT_GT(p.Share(0, 0, 720, 200, [&](Color c) { return Near(c, sky) || White(c); }), 0.6);
    }
}

}  // namespace
}  // namespace Mewlark
