// The lobby as the player sees it, in a window on the X display in $DISPLAY
// (Xvfb with Mesa's software renderer under scripts/test): the intro, the
// title, the main screen with a cat, the free gift's countdown, the equip
// screen with the straw hat worn, and the run with the decorated cat. A
// director plays the player's part (presses go through the pointer path) and
// saves a screenshot at each moment under build/screenshots/; each one is
// checked for what it should show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/skip.h"
#include "platform/ui/ui_factory.h"
#include "lobby/ask_popup.h"
#include "lobby/intro_ui.h"
#include "lobby/loading_ui.h"
#include "lobby/main_scene_char_controller.h"
#include "lobby/main_scene_ui.h"
#include "online/ads/ads_manager.h"
#include "platform/ads/ad_overlay.h"
#include "platform/core/app.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/render_gl/window.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui_imgui/ui_imgui.h"
#include "playerdata/player_data.h"
#include "progression/char_equipment.h"
#include "progression/customize_ui.h"
#include "run/game_manager.h"
#include "run/player_controller.h"
#include "run/run_services.h"
#include "playerdata/player_data_run_services.h"
#include "scenes/lobby/title_logo.h"
#include "scenes/game/game_scene.h"
#include "scenes/lobby/lobby_scene.h"
#include "scenes/popups/popup_templates.h"
#include "tests/online/session_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/scripted_director.h"

namespace Mewlark {
namespace {

using namespace platform;

using testsupport::ContrastRatio;
using testsupport::Luma;
using testsupport::Picture;

// The game's orange: the buttons' primary colour, or the lighter orange of
// art that is not a button.
bool Orange(Color c) {
    const Color p = platform::ui::Palette::Primary;
    bool primary = std::fabs(c.r - p.r) < 0.08f && std::fabs(c.g - p.g) < 0.08f && std::fabs(c.b - p.b) < 0.1f;
    return primary || (c.r > 0.9f && c.g > 0.45f && c.g < 0.72f && c.b < 0.45f);
}
// The straw hat's yellows (lit or shaded).
bool Straw(Color c) { return c.r > 0.75f && c.g > 0.6f && c.b < 0.62f && c.r - c.b > 0.3f; }
bool Mint(Color c) { return std::fabs(c.r - 0.36f) < 0.12f && std::fabs(c.g - 0.76f) < 0.12f && std::fabs(c.b - 0.65f) < 0.12f; }

class Director : public testsupport::ScriptedDirector {
public:
    void Next(const std::string& what) { Advance(what + " (frame " + std::to_string(Time::frameCount) + ")"); }
    void Tap(Vector2 at) {
        ui::Canvas::ForceUpdateCanvases();
        ui::EventSystem::Click(at);
    }
    AskPopup* Ask() const {
        MainSceneUI* ui = MainSceneUI::instance.get();
        if (!ui || !ui->popupParent) return nullptr;
        AskPopup* top = nullptr;
        for (Transform* c : ui->popupParent->children())
            if (c->gameObject()->activeSelf())
                if (auto* p = c->gameObject()->GetComponent<AskPopup>()) top = p;
        return top;
    }

    void Step() {
        namespace L = Scenes::LobbyLayout;
        if (failed) return;
        if (Since() > 90) return Fail("stuck at stage " + std::to_string(stage));
        MainSceneUI* ui = MainSceneUI::instance.get();
        switch (stage) {
            case 0:  // the intro's first caption is up
                if (ui && ui->introUI && ui->introUI->gameObject()->activeSelf() && Since() > 2.5) {
                    Shoot("lobby_intro");
                    Tap(L::kIntroSkip);
                    Next("intro skipped");
                }
                break;
            case 1:
                if (Since() > 0.5) {
                    Tap(L::kIntroClose);
                    Next("intro closed");
                }
                break;
            case 2:  // the title, once the overlay has gone
                if (!ui->introUI->gameObject()->activeSelf() && Since() > 1.5) {
                    Shoot("lobby_title");
                    Tap(L::kTitleTap);
                    Next("title tapped");
                }
                break;
            case 3:  // the main screen with the first cat
                // (the ad network has its first advertisement loaded by then)
                if (ui->lastUI == MainSceneUI::UIEnum::Main && Since() > 2.2 && AdsManager::IsRewardAdLoaded()) {
                    Shoot("lobby_main");
                    Tap(L::kReward);
                    Next("free gift pressed");
                }
                break;
            case 4:
                if (Ask() && Since() > 0.5) {
                    Tap(L::kAskYes);
                    Next("advertisement accepted");
                }
                break;
            case 5:  // the gift has landed and the countdown runs
                // The advertisement counts down only while the window has the
                // focus; on a shared virtual display another window may hold it.
                Input::FeedFocus(true);
                if (Ask() && Ask()->text && Ask()->text->text == MainSceneUI::kAdNotReady) return Fail("the advertisement was not ready");
                if (!ui->IsRewardAvailable() && ui->rewardTimerObj->activeInHierarchy() && Since() > 2) {
                    Shoot("lobby_reward_countdown");
                    Tap({L::kTabX[1], L::kTabY});
                    Next("equip tab");
                }
                break;
            case 6:
                if (ui->lastUI == MainSceneUI::UIEnum::Equip && Since() > 1.3) {
                    Tap(L::kDeco[CharEquipment::Hat]);
                    Next("hat pressed");
                }
                break;
            case 7:
                if (Ask() && Since() > 0.5) {
                    Tap(L::kAskYes);
                    Next("hat bought");
                }
                break;
            case 8:
                if (!Ask() && Since() > 1) {
                    Shoot("lobby_equip_hat");
                    Tap(L::kEquipBack);
                    Next("back to main");
                }
                break;
            case 9:
                if (ui->lastUI == MainSceneUI::UIEnum::Main && Since() > 1.3) {
                    Tap(L::kStartOrBuy);
                    Next("start pressed");
                }
                break;
            case 10: {
                GameManager_InGame* gm = GameManager_InGame::instance;
                if (gm && gm->isGameStart && Since() > 0.5 && gm->playerScore.MoveDistance() > 6) {
                    Shoot("run_decorated_cat");
                    Next("running");
                    App::Quit();
                }
                break;
            }
            default: break;
        }
    }
};

struct LobbyRenderTest : testsupport::SessionTest {
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) MEWLARK_SKIP_OR_FAIL("DISPLAY is not set: no X display to render on");
        SessionTest::SetUp();
        Engine::Get().quitRequested = false;
        Scenes::RegisterPopupTemplates();
        ui::InstallImGuiDrawing();
        ads::AdOverlay::Install();
        Config::Set("ads.desktop.auto_close", "true");
        AdsManager::SetNetwork(nullptr);
        MainSceneUI::isAlreadyShownTitle = false;
        MainSceneUI::isIntroShown = false;
    }
    void TearDown() override {
        RunServices::Install(nullptr);
        SessionTest::TearDown();
    }
};

TEST_F(LobbyRenderTest, EachLobbyScreenAndTheDecoratedCatsRunLookAsTheyShould) {
    GuestSession();
    auto services = std::make_shared<PlayerDataRunServices>();
    services->loadingTurnTo = [](float alpha, std::function<void()> done) {
        if (LoadingUI* l = LoadingUI::GetInstance()) l->TurnTo(alpha > 0.5f, std::move(done));
        else if (done) done();
    };
    RunServices::Install(services);
    Director director;

    SceneManager::ClearRegistry();
    Scenes::RegisterLobbyScene();
    Scenes::RegisterGameScene(Scenes::GameSceneOptions{});
    SceneManager::LoadScene(0);

    ASSERT_EQ(testsupport::RunScripted(director, 5000), 0);
    const std::string story = director.Story();
    ASSERT_FALSE(director.failed) << story;
    ASSERT_EQ(director.stage, 11) << story;

    auto shot = [&](const std::string& name, Picture& pic) { ASSERT_TRUE(director.LoadShot(name, pic)); };
    {  // The intro: dark letterbox bars with a white caption below.
        Picture p;
        shot("lobby_intro", p);
        EXPECT_GT(p.Share(0, 0, 720, 60, [](Color c) { return Luma(c) < 0.2f; }), 0.6);
        EXPECT_GT(p.Share(60, 1060, 660, 1200, [](Color c) { return Luma(c) > 0.85f; }), 0.03);
    }
    {  // The title: the logo, an orange plate with a dark rim and the white
       // name outlined in the rim's colour, standing out from the scene
       // behind it (3:1 for its shape and for its large letters). The logo
       // bobs up to 50 px, so each box is where that part is in any bob.
        Picture p;
        shot("lobby_title", p);
        const Color rim = Scenes::TitleLogoLook::Rim;
        auto nearRim = [rim](Color c) {
            return std::fabs(c.r - rim.r) < 0.08f && std::fabs(c.g - rim.g) < 0.08f && std::fabs(c.b - rim.b) < 0.08f;
        };
        auto white = [](Color c) { return c.r > 0.95f && c.g > 0.95f && c.b > 0.95f; };
        EXPECT_GT(p.Share(70, 290, 77, 330, nearRim), 0.9);   // the rim's left side
        EXPECT_GT(p.Share(84, 290, 100, 330, Orange), 0.9);   // the plate inside it
        EXPECT_GT(p.Share(160, 240, 560, 420, white), 0.08);  // the name's letters
        EXPECT_GT(p.Share(160, 240, 560, 420, nearRim), 0.04);  // and their outline
        Color scene = p.Mean(10, 290, 55, 330), plate = p.Mean(84, 290, 100, 330);
        EXPECT_GE(ContrastRatio(p.Mean(70, 290, 77, 330), scene), 3.0) << "the logo against the scene";
        EXPECT_GE(ContrastRatio(rim, plate), 3.0) << "the name's outline against the plate";
        EXPECT_GE(ContrastRatio(Color::white(), rim), 3.0) << "the name against its outline";
        // The white touch prompt on its pill (large text: 3:1), the pill
        // measured left of the words, where it pulses.
        EXPECT_GT(p.Share(200, 1000, 520, 1050, white), 0.05);
        EXPECT_GE(ContrastRatio(Color::white(), p.Mean(140, 1012, 165, 1038)), 3.0) << "the touch prompt";
    }
    {  // The main screen: the orange start button, the white tab bar, the cat in the middle.
        Picture p;
        shot("lobby_main", p);
        EXPECT_GT(p.Share(200, 940, 520, 1010, Orange), 0.7);
        EXPECT_GT(p.Share(0, 1140, 720, 1270, [](Color c) { return Luma(c) > 0.8f; }), 0.4);
        EXPECT_GT(p.Share(250, 450, 470, 750, [](Color c) { return Luma(c) < 0.85f; }), 0.3);  // not the sky: a cat
    }
    {  // The countdown on the gift button (no longer the mint of a ready gift).
        Picture p;
        shot("lobby_reward_countdown", p);
        EXPECT_LT(p.Share(500, 200, 690, 270, Mint), 0.2);
        EXPECT_GT(p.Share(560, 215, 690, 265, [](Color c) { return Luma(c) > 0.85f; }), 0.05);  // the time digits
    }
    {  // The equip screen: the straw hat on the cat, above the decoration panel.
        Picture p;
        shot("lobby_equip_hat", p);
        EXPECT_GT(p.Share(100, 150, 620, 500, Straw), 0.08);
        EXPECT_GT(p.Share(40, 780, 680, 1250, [](Color c) { return Luma(c) > 0.85f; }), 0.4);  // the panel
    }
    {  // The run: the cat from behind, hat on, low in the middle.
        Picture p;
        shot("run_decorated_cat", p);
        EXPECT_GT(p.Share(260, 700, 460, 1000, Straw), 0.01);
    }
}

}  // namespace
}  // namespace Mewlark
