// The run's buttons drawn in a window on the X display in $DISPLAY, their
// labels measured on the screenshot: the label's fill against the button
// behind it must reach 3:1 for large text (bold from 24 units, or 32) and
// 4.5:1 for small. Screenshots: build/screenshots/run_buttons_*.png.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/skip.h"
#include "platform/core/app.h"
#include "platform/input/input.h"
#include "platform/render_gl/window.h"
#include "platform/ui/selectable.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui_imgui/ui_imgui.h"
#include "runui/game_over_ui.h"
#include "runui/pause_ui.h"
#include "tests/runui/run_hud_fixture.h"

namespace Mewlark {
namespace {
using namespace platform;

double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double Luminance(const unsigned char* p) {
    return 0.2126 * Linear(p[0] / 255.0) + 0.7152 * Linear(p[1] / 255.0) + 0.0722 * Linear(p[2] / 255.0);
}
double Ratio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int yFromBottom) const {
        int y = h - 1 - yFromBottom;
        return rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
    }
};

// The most common colour (to 1/32 per channel) of the pixels in a rectangle
// that pass `keep`; its mean luminance.
template <typename Keep>
double ModeLuminance(const Shot& s, Rect r, Keep keep, int* count = nullptr) {
    std::map<int, std::pair<int, double>> bins;
    int x0 = std::max(0, static_cast<int>(r.x)), x1 = std::min(s.w, static_cast<int>(r.x + r.width));
    int y0 = std::max(0, static_cast<int>(r.y)), y1 = std::min(s.h, static_cast<int>(r.y + r.height));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = s.At(x, y);
            double l = Luminance(p);
            if (!keep(p)) continue;
            int key = (p[0] / 8) << 10 | (p[1] / 8) << 5 | (p[2] / 8);
            auto& b = bins[key];
            ++b.first;
            b.second += l;
        }
    int best = -1;
    double lum = -1;
    for (const auto& [k, b] : bins)
        if (b.first > best) best = b.first, lum = b.second / b.first;
    if (count) *count = best;
    return lum;
}

struct Measured {
    std::string label;
    double ratio = 0;
    double needed = 0;
};

// Every shown button with a text label on the screenshot.
std::vector<Measured> MeasureLabels(const Shot& shot) {
    std::vector<Measured> out;
    std::vector<ui::Text*> texts;
    FindObjectsOfType(texts);
    for (ui::Text* t : texts) {
        if (!t->gameObject()->activeInHierarchy() || t->text.empty()) continue;
        Transform* parent = t->transform()->parent();
        GameObject* owner = nullptr;
        // A label belongs to the button it sits on (directly or one level down).
        for (Transform* p = parent; p && !owner; p = p == parent ? p->parent() : nullptr)
            if (p->gameObject()->GetComponent<ui::Selectable>()) owner = p->gameObject();
        if (!owner) continue;
        Rect label = ui::RectTransform::Of(t->gameObject())->worldRect();
        Rect button = ui::RectTransform::Of(owner)->worldRect();
        // The button's own colour: what fills the ring just inside it.
        Rect ring{button.x + button.width * 0.08f, button.y + button.height * 0.12f, button.width * 0.84f,
                  button.height * 0.76f};
        double bg = ModeLuminance(shot, ring, [](const unsigned char*) { return true; });
        // The label's fill as drawn: the most common colour, inside the
        // button, of the pixels near the label's own colour.
        Color want = t->color;
        auto nearFill = [want](const unsigned char* p) {
            return std::abs(p[0] - want.r * 255.f) < 48 && std::abs(p[1] - want.g * 255.f) < 48 &&
                   std::abs(p[2] - want.b * 255.f) < 48;
        };
        float lx = std::max(label.x, ring.x), ly = std::max(label.y, ring.y);
        float rx = std::min(label.x + label.width, ring.x + ring.width), ry = std::min(label.y + label.height, ring.y + ring.height);
        Rect inside{lx, ly, std::max(0.f, rx - lx), std::max(0.f, ry - ly)};
        int inkPixels = 0;
        double ink = ModeLuminance(shot, inside, nearFill, &inkPixels);
        // Nothing drawn there apart from one colour: the button is under a
        // panel drawn over it (a run's controls behind the game-over panel
        // while they fade). There is no label to measure on this screen; the
        // labels seen below must still be measured on some screen.
        if (inkPixels < 20) continue;
        bool large = t->fontSize >= 32 || (t->bold && t->fontSize >= 24);
        out.push_back({t->text, Ratio(ink, bg), large ? 3.0 : 4.5});
    }
    return out;
}

bool LoadShot(const std::string& path, Shot& s) {
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &s.w, &s.h, &n, 3);
    if (!data) return false;
    s.rgb.assign(data, data + static_cast<size_t>(s.w) * static_cast<size_t>(s.h) * 3);
    stbi_image_free(data);
    return true;
}

TEST(LabelContrastRender, EveryRunButtonLabelStandsOutFromItsButton) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) MEWLARK_SKIP_OR_FAIL("DISPLAY is not set: no X display to render on");
    Engine::Get().Reset();
    Engine::Get().quitRequested = false;
    ui::InstallImGuiDrawing();
    auto services = std::make_shared<Testing::CoverRunServices>();
    services->fish = 5000;  // the fish continue is offered
    services->maxMoveRecord = 100000;  // no new-record panel first
    RunServices::Install(services);
    // The scriptable ad network: no banner comes over the controls at a
    // moment that depends on how fast the machine is.
    auto ads = std::make_shared<platform::ads::FakeAdNetwork>();
    AdsManager::SetNetwork(ads);
    AdsManager::Init();
    SceneManager::ClearRegistry();
    Testing::RegisterGameSceneWithHud(Testing::StraightMaps(60));
    SceneManager::LoadScene(Scenes::kGameScene);

    std::filesystem::path dir = std::filesystem::path(MEWLARK_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    // Four screens: the run with its controls, the pause menu, the continue
    // offer, the restart choice.
    const char* names[] = {"run_buttons_play.png", "run_buttons_pause.png", "run_buttons_continue.png",
                           "run_buttons_restart.png"};
    std::vector<Measured> all;
    WindowOptions opts;
    opts.width = 720;
    opts.height = 1280;
    opts.fixedStep = true;
    opts.maxFrames = 1500;
    int stage = 0, since = 0;
    ASSERT_EQ(RunWindowed(opts,
                          [&] {
                              GameManager_InGame* gm = GameManager_InGame::instance;
                              auto* hud = gm ? dynamic_cast<MainGameUI*>(gm->mainUI) : nullptr;
                              if (!gm || !hud || (stage == 0 && !gm->isGameStart)) return;
                              // Another window on the shared display may take the focus, which
                              // pauses the run as a phone app sent to the background would and
                              // puts the pause menu over the controls: take the focus back,
                              // resume, and let the screen settle again.
                              Input::FeedFocus(true);
                              if (stage == 0 && hud->isPaused()) {
                                  hud->pauseUI->OnResume(true);
                                  since = 0;
                                  return;
                              }
                              if (++since < 150) return;  // fades and pops settle
                              Window* w = Window::current();
                              if (!w) return;
                              w->Render();
                              std::string path = (dir / names[stage]).string();
                              w->SaveScreenshot(path);
                              Shot shot;
                              if (LoadShot(path, shot))
                                  for (const Measured& m : MeasureLabels(shot)) all.push_back(m);
                              since = 0;
                              if (stage == 0) hud->OnPause();
                              if (stage == 1) {
                                  hud->pauseUI->OnResume(true);
                                  gm->GameOver();
                              }
                              if (stage == 2 && hud->gameOverUI) hud->gameOverUI->OnNoContinueClicked();
                              if (++stage == 4) App::Quit();
                          }),
              0);
    RunServices::Install(nullptr);
    AdsManager::SetNetwork(nullptr);
    ASSERT_EQ(stage, 4);
    std::map<std::string, int> seen;
    for (const Measured& m : all) {
        ++seen[m.label];
        EXPECT_GE(m.ratio, m.needed) << "\"" << m.label << "\" at " << m.ratio << ":1";
    }
    // The run's jump button, the pause menu and the game-over screens were
    // found and measured.
    EXPECT_GT(seen["점프"], 0);
    EXPECT_GT(seen["계속하기"], 0);
    EXPECT_GT(seen["다시 하기"], 0);
    EXPECT_GT(all.size(), 2u);
}

}  // namespace
}  // namespace Mewlark
