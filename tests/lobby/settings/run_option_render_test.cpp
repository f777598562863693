// The option popup over a paused run, drawn in a window on the X display in
// $DISPLAY: the HUD's option button opens it above the pause panel.
// Screenshot: build/screenshots/option_popup_in_run.png.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/skip.h"
#include "lobby/option_popup.h"
#include "platform/core/app.h"
#include "platform/render_gl/window.h"
#include "platform/ui_imgui/ui_imgui.h"
#include "tests/runui/run_hud_fixture.h"

namespace Mewlark {
namespace {

// Runs the game scene in a real window, opens the option popup from the HUD once the run has
// started, and judges the saved picture by its share of light pixels. The per-frame callback does
// the work: it counts frames, opens the popup once, takes the shot later and quits. The picture is
// read only after the window loop has returned.
TEST(RunOptionRender, TheOptionPopupOpensOverThePausedRun) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) MEWLARK_SKIP_OR_FAIL("DISPLAY is not set: no X display to render on");
    platform::Engine::Get().Reset();
    // A quit request left from an earlier test must not end this loop.
    platform::Engine::Get().quitRequested = false;
    platform::ui::InstallImGuiDrawing();
    auto services = std::make_shared<Testing::CoverRunServices>();
    RunServices::Install(services);
    platform::SceneManager::ClearRegistry();
    Testing::RegisterGameSceneWithHud(Testing::StraightMaps(60));
    platform::SceneManager::LoadScene(Scenes::kGameScene);

    std::filesystem::path dir = std::filesystem::path(MEWLARK_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    std::string path = (dir / "option_popup_in_run.png").string();
    // Without this, an old picture could pass the checks below.
    std::filesystem::remove(path);
    platform::WindowOptions opts;
    opts.width = 720;
    opts.height = 1280;
    opts.fixedStep = true;
    // Bounds the loop if the run never starts; no picture is then saved and the load below fails.
    opts.maxFrames = 600;
    int opened = -1, frame = 0;
    bool paused = false;
    ASSERT_EQ(platform::RunWindowed(opts,
                                    [&] {
                                        ++frame;
                                        GameManager_InGame* gm = GameManager_InGame::instance;
                                        auto* hud = gm ? dynamic_cast<MainGameUI*>(gm->mainUI) : nullptr;
                                        // opened stays negative until the popup is opened, so this
                                        // happens once.
                                        if (opened < 0 && gm && gm->isGameStart && hud) {
                                            hud->OpenOptionPopup();
                                            paused = hud->isPaused();
                                            opened = frame;
                                        }
                                        // Opened at frame 200, for example, the popup is shot at
                                        // frame 230.
                                        if (opened >= 0 && frame == opened + 30) {
                                            if (platform::Window* w = platform::Window::current()) {
                                                w->Render();
                                                w->SaveScreenshot(path);
                                            }
                                            // Quits even without a window, so the loop still ends.
                                            platform::App::Quit();
                                        }
                                    }),
              0);
    // Uninstalled before the assertion below, which may leave the test early.
    RunServices::Install(nullptr);
    EXPECT_TRUE(paused);
    int w = 0, h = 0, n = 0;
    // The last argument forces three channels whatever the file holds, which the step of 3 below
    // relies on.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(data, nullptr);
    // The option popup's light panel covers the middle of the screen.
    long light = 0, all = 0;
    for (int y = 300; y < 900; ++y)
        for (int x = 100; x < 620; ++x, ++all) {
            // Rows are packed: at width 720, pixel (100, 300) starts at byte (300 * 720 + 100) * 3
            // = 648300.
            const unsigned char* p = data + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
            light += (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) > 200 ? 1 : 0;
        }
    stbi_image_free(data);
    // The region is 520 by 600, so more than 156000 of its 312000 pixels must be light.
    EXPECT_GT(static_cast<double>(light) / static_cast<double>(all), 0.5);
}

}  // namespace
}  // namespace Mewlark
