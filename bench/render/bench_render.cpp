// Frame cost of the game's run against an empty frame, in one window.
//
// Cases, each timed in the same window one after the other:
//   run        the game scene itself (its world, camera, fog, lights and run
//              HUD) with the autopilot playing, after a warm-up that covers
//              the loading cover and the countdown;
//   synthetic  a stand-in of a run: 1,500 tiles, 100 fish with one colour
//              override, 30 trees, 5 point lights, fog, 20 Dear ImGui widgets;
//   empty      clear and swap, nothing else.
// Each frame is timed from event polling to the end of the GPU's work
// (glFinish after the swap); the draw part (scene, HUD, swap, finish) is
// also printed on its own.
//
//   bench_render [--frames N] [--warmup N] [--seed N] [--case run|synthetic|all]
//                [--window-size WxH] [--screenshot PATH]
//   (default 300 timed frames a case at 720x1280, 300 warm-up frames of the
//   run; the screenshot is of the run's first timed frame)
// Prints per case the frame time (mean, median, p95 in ms), its ratio to the
// empty frame, and per frame the triangles, draw calls (all, and those of the
// world's meshes) and instances.
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/ads/ad_overlay.h"
#include "platform/base/config.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/engine.h"
#include "platform/core/prefs.h"
#include "platform/core/random.h"
#include "platform/core/scene_manager.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model_builder.h"
#include "platform/render/render_settings.h"
#include "scenes/art/sample_models.h"
#include "platform/render_gl/window.h"
#include "platform/ui_imgui/ui_imgui.h"
#include "headless/autopilot.h"
#include "scenes/game/game_scene.h"
#include "scenes/popups/popup_templates.h"
#include "bench/bench_data_dir.h"

using namespace platform;

namespace {

// ------------------------------------------------------ the synthetic scene

struct Spin : Component {
    // Scaled by the frame's time step, so at this program's 1/60 s step it turns 120 / 60 = 2 a
    // frame, at the same rate whatever the step.
    void Update() override { transform()->Rotate({0, 120 * Time::deltaTime, 0}); }
};

// Follows the scene forward like the run camera follows the cat.
struct Dolly : Component {
    // Moves 12 units a second, 0.2 a frame at 1/60 s. Over the default 20 + 300 frames the camera
    // goes from z -5 to about 59, so the tiles, which reach z 332, stay ahead of it throughout.
    void LateUpdate() override { transform()->Translate({0, 0, 12 * Time::deltaTime}, true); }
};

// Gates DrawSyntheticHud, which stays subscribed to the window from before the first case.
// BuildSynthetic sets it and main clears it after timing, so the widgets load only the synthetic
// case.
bool g_syntheticHud = false;

// Fills the engine with the synthetic scene and leaves the objects there for TimeFrames to run. It
// removes nothing itself, so main calls Engine::Reset first; otherwise the run's objects would be
// counted too.
void BuildSynthetic() {
    // These settings are static and outlast a scene, so they go back to defaults before the fog is
    // set, or values from the run case would carry over.
    RenderSettings::ResetToDefaults();
    RenderSettings::fog = true;
    RenderSettings::fogStartDistance = 30;
    RenderSettings::fogEndDistance = 90;
    RenderSettings::fogColor = Palette::Fog;

    GameObject* camObj = GameObject::Create("Main Camera");
    camObj->tag = "MainCamera";
    camObj->transform()->SetPosition({0, 12, -5});
    camObj->transform()->SetEulerAngles({20, 0, 0});
    Camera* cam = camObj->AddComponent<Camera>();
    cam->farClipPlane = 250;
    camObj->AddComponent<Dolly>();

    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({50, -30, 0});
    sun->AddComponent<Light>(LightType::Directional, Palette::SunLight, 0.6f);

    // Three meshes and one material serve all 1,500 tiles; nothing is built per tile.
    std::shared_ptr<Mesh> tiles[3] = {SampleModels::Tile().BuildMesh("TileA"),
                                      SampleModels::Tile(Palette::Moss).BuildMesh("TileB"),
                                      SampleModels::Tile(Palette::Soften(Palette::Grass, 0.2f)).BuildMesh("TileC")};
    auto mat = ModelBuilder::VertexColorMaterial();
    for (int i = 0; i < 1500; ++i) {  // nine lanes, rows ahead, at the game's tile height (y 8)
        // Maps i to lanes -4 to 4 and rows from 0. The last tile, i = 1499, gets lane 1 and row
        // 166 (z 332), so the last row holds six tiles, not nine.
        int lane = i % 9 - 4, row = i / 9;
        GameObject* t = GameObject::Create("Tile");
        t->transform()->SetPosition({float(lane) * 2.f, 8.f, float(row) * 2.f});
        int k = (lane * 7 + row * 3) % 3;
        // In C++ the remainder takes the sign of the dividend: lane -4 in row 0 gives -28 % 3 =
        // -1. Negative results use mesh 0, as they would otherwise index before the array.
        t->AddComponent<MeshRenderer>(tiles[k < 0 ? 0 : k], mat);
    }
    auto fishMesh = SampleModels::Fish(Color::white(), Palette::Lavender).BuildMesh("Fish");
    auto fishMat = Material::Create("Fish", Palette::Sky);
    // One block shared by all 100 fish: it overrides the material's colour per renderer and leaves
    // fishMat itself unchanged.
    auto bonus = std::make_shared<MaterialPropertyBlock>();
    bonus->SetColor("_Color", Palette::Gold);
    for (int i = 0; i < 100; ++i) {
        GameObject* f = GameObject::Create("Fish");
        // Five x positions from -4 to 4 in turn, 1.5 units apart in z, so the fish run from z 6 to
        // 154.5.
        f->transform()->SetPosition({float(i % 5 - 2) * 2.f, 9.f, 6.f + float(i) * 1.5f});
        f->AddComponent<MeshRenderer>(fishMesh, fishMat)->SetPropertyBlock(bonus);
        f->AddComponent<Spin>();
    }
    std::shared_ptr<Mesh> trees[2] = {SampleModels::Tree(0).BuildMesh("Pine"), SampleModels::Tree(1).BuildMesh("Bush")};
    for (int i = 0; i < 30; ++i) {
        GameObject* t = GameObject::Create("Tree");
        // Even trees stand at positive x with the first mesh, odd ones at negative x with the
        // second, 0.5, 1.5 or 2.5 from the middle. The last, i = 29, is at x -2.5, z 184.
        t->transform()->SetPosition({(i % 2 ? -1.f : 1.f) * (0.5f + float(i % 3)), 8.f, 10.f + float(i) * 6.f});
        t->AddComponent<MeshRenderer>(trees[i % 2], mat);
    }
    for (int i = 0; i < 5; ++i) {
        GameObject* l = GameObject::Create("Lamp");
        // x goes -3, 0, 3, -3, 0 while z goes from 8 to 44 in steps of 9.
        l->transform()->SetPosition({float(i % 3 - 1) * 3.f, 10.f, 8.f + float(i) * 9.f});
        l->AddComponent<Light>(LightType::Point, i % 2 ? Palette::Butter : Palette::Rose, 1.f, 6.f);
    }
    g_syntheticHud = true;
}

// Twenty widgets, like a run HUD: counters, a distance, buttons, bars.
void DrawSyntheticHud() {
    if (!g_syntheticHud) return;
    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_Always);
    ImGui::Begin("hud", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
    // Static because the sliders below write through pointers to these values, which must last
    // from frame to frame; the progress bars show the same four.
    static float values[4] = {0.2f, 0.5f, 0.7f, 0.9f};
    // The frame count makes the text differ from frame to frame: counter 2 at frame 40 reads 2040.
    for (int i = 0; i < 6; ++i) ImGui::Text("Counter %d: %d", i, 1000 * i + static_cast<int>(Time::frameCount));
    for (int i = 0; i < 4; ++i) ImGui::ProgressBar(values[i], ImVec2(200, 0));
    for (int i = 0; i < 6; ++i) {
        // Dear ImGui derives a widget's identity from its label and the ID stack. The six buttons
        // share a label, so without the pushed index their IDs would clash.
        ImGui::PushID(i);
        ImGui::Button("Button");
        ImGui::PopID();
        // Skipped after the third and sixth button, which gives two rows of three.
        if (i % 3 != 2) ImGui::SameLine();
    }
    for (int i = 0; i < 4; ++i) {
        // Starting at 100 keeps the sliders' IDs apart from the buttons' 0 to 5.
        ImGui::PushID(100 + i);
        ImGui::SliderFloat("", &values[i], 0, 1);
        ImGui::PopID();
    }
    ImGui::End();
}

// ---------------------------------------------------------------- timing

struct Figures {
    // Times are kept per frame because percentiles need every value; the counters below are only
    // sums, which Print divides by the frame count.
    std::vector<double> frameMs, drawMs;
    double triangles = 0, drawCalls = 0, meshDrawCalls = 0, instances = 0, uiDrawCalls = 0, chunks = 0, rebuilds = 0;
    int frames = 0;
    void Add(double frame, double draw, const RenderStats& s) {
        frameMs.push_back(frame);
        drawMs.push_back(draw);
        triangles += s.triangles;
        drawCalls += s.drawCalls;
        meshDrawCalls += s.meshDrawCalls;
        instances += s.instances;
        uiDrawCalls += s.uiDrawCalls;
        chunks += s.chunks;
        rebuilds += s.chunkRebuilds;
        ++frames;
    }
};

double Mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0 : s / double(v.size());
}
double Percentile(std::vector<double> v, double p) {
    // Takes the nearest rank without interpolating. v is a copy, so sorting leaves the caller's
    // frame order alone. With 300 values, p 0.95 gives 284.55, so index 284, and p 0.5 gives index
    // 150, the upper of the two middle values.
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5))];
}

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Runs `frames` frames of whatever the engine holds; times those after `skip`.
Figures TimeFrames(Window& window, int skip, int frames, const std::string& screenshot) {
    Figures f;
    for (int i = 0; i < skip + frames; ++i) {
        auto t0 = Clock::now();
        window.PollEvents();
        Engine::Get().Frame(1.0 / 60.0);
        // Splits the frame: polling and the engine's update come before t1, drawing after it. The
        // draw time is therefore part of the frame time, not an addition to it.
        auto t1 = Clock::now();
        window.Render();
        if (i == skip && !screenshot.empty()) window.SaveScreenshot(screenshot);
        window.Present();
        // GL calls may return while the GPU is still working; without this wait, t2 would mark the
        // end of submission and some of the cost would slip into the next frame.
        window.Finish();
        auto t2 = Clock::now();
        if (i >= skip) f.Add(Ms(t0, t2), Ms(t1, t2), window.stats());
    }
    return f;
}

Figures TimeEmpty(Window& window, int skip, int frames) {
    // Uses the same poll, swap and finish as TimeFrames but never calls Engine::Frame, so its
    // difference from a case is that case's update and drawing. With no update to split off, one
    // interval serves as both frame and draw time.
    Figures f;
    for (int i = 0; i < skip + frames; ++i) {
        auto t0 = Clock::now();
        window.PollEvents();
        window.RenderEmpty();
        window.Present();
        window.Finish();
        auto t1 = Clock::now();
        if (i >= skip) f.Add(Ms(t0, t1), Ms(t0, t1), window.stats());
    }
    return f;
}

void Print(const char* name, const Figures& f, const Figures& empty) {
    // Avoids dividing by zero when no frame was timed; the ratios below likewise print 0 if the
    // empty frame's time is 0.
    const double n = f.frames ? double(f.frames) : 1.0;
    const double em = Mean(empty.frameMs), emed = Percentile(empty.frameMs, 0.5);
    const double m = Mean(f.frameMs), med = Percentile(f.frameMs, 0.5);
    std::printf("%-10s %7.2f %7.2f %7.2f %6.1f %6.1f %7.2f %10.0f %6.1f %6.1f %8.0f %5.0f\n", name, m, med,
                Percentile(f.frameMs, 0.95), em > 0 ? m / em : 0.0, emed > 0 ? med / emed : 0.0, Mean(f.drawMs),
                f.triangles / n, f.drawCalls / n, f.meshDrawCalls / n, f.instances / n, f.uiDrawCalls / n);
    // Left out for a case that drew no merged chunks, such as the empty one.
    if (f.chunks > 0)
        std::printf("%-10s of the world's draws, %.1f merged chunk meshes; %.2f chunk merges a frame\n", "", f.chunks / n,
                    f.rebuilds / n);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int warmup = 300;
    std::uint64_t seed = 1;
    std::string which = "all";
    // The loop header has no increment: erasing an option and its value moves the next argument to
    // index i. With "--seed 7 --frames 100", i stays 0 and then finds --frames there.
    for (size_t i = 0; i < args.size();) {
        const bool more = i + 1 < args.size();
        if ((args[i] == "--warmup" || args[i] == "--seed") && more) {
            auto v = ParseInt(args[i + 1]);
            if (!v || *v < 0) {
                std::fprintf(stderr, "bench_render: %s expects a whole number\n", args[i].c_str());
                return 64;
            }
            if (args[i] == "--warmup") warmup = static_cast<int>(*v);
            else seed = static_cast<std::uint64_t>(*v);
        } else if (args[i] == "--case" && more && (args[i + 1] == "run" || args[i + 1] == "synthetic" || args[i + 1] == "all")) {
            which = args[i + 1];
        } else {
            // Not handled here: a window option, an option lacking its value, or an unlisted case
            // name. It stays in args for WindowOptions::FromArgs.
            ++i;
            continue;
        }
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    }
    WindowOptions opts;
    opts.title = "Mewlark render benchmark";
    opts.width = 720;
    opts.height = 1280;
    // With vsync on, the swap could wait for the display's refresh and the figures would show that
    // wait instead of the work.
    opts.vsync = false;
    opts.maxFrames = 300;
    std::string error;
    // Anything still in args after FromArgs is an argument nobody knew, and is refused as a usage
    // error.
    if (!WindowOptions::FromArgs(args, opts, &error) || !args.empty()) {
        std::fprintf(stderr, "bench_render: %s\n", error.empty() ? ("unknown argument " + args[0]).c_str() : error.c_str());
        std::fprintf(stderr, "usage: bench_render [--frames N] [--warmup N] [--seed N] [--case run|synthetic|all] "
                             "[--window-size WxH] [--screenshot PATH]\n");
        return 64;
    }

    auto opened = bench::OpenThrowAwayDataDir("bench_render");
    if (!opened) return 1;
    const std::filesystem::path dir = *opened;

    Input::Install();
    ui::InstallImGuiDrawing();
    ads::AdOverlay::Install();
    Mewlark::Scenes::RegisterPopupTemplates();
    Window window;
    if (!window.Open(opts)) {
        std::fprintf(stderr, "bench_render: no window (is DISPLAY set?)\n");
        return 1;
    }
    Window::onImGuiDraw.Subscribe(DrawSyntheticHud);
    Engine& engine = Engine::Get();
    // Game time advances by a fixed 1/60 s however long a frame takes to draw, so 300 frames are 5
    // s of play on a slow machine as on a fast one.
    engine.SetHeadlessStep(1.0 / 60.0);
    const int frames = opts.maxFrames;

    Figures run, synthetic;
    if (which != "synthetic") {
        // Seeded before the scene is registered and loaded, so random draws made while it is built
        // already follow --seed.
        Random::InitState(seed);
        Mewlark::Scenes::GameSceneOptions scene;
        scene.extend = [](GameObject* root) {
            auto* pilot = root->AddComponent<Mewlark::Scenes::Autopilot>();
            // The pilot's cat is set only if the root has a "Player"; otherwise the field keeps
            // its default.
            if (Transform* cat = root->transform()->Find("Player")) pilot->cat = cat;
        };
        Mewlark::Scenes::RegisterGameScene(scene);
        SceneManager::LoadScene(Mewlark::Scenes::kGameScene);
        run = TimeFrames(window, warmup, frames, opts.screenshotPath);
    }
    if (which != "run") {
        engine.Reset();
        BuildSynthetic();
        // The path is passed only when this is the sole scene case; with "all" it would overwrite
        // the run's picture.
        synthetic = TimeFrames(window, 20, frames, which == "synthetic" ? opts.screenshotPath : std::string());
        g_syntheticHud = false;
    }
    // Measured whichever case was chosen, because Print needs it as the baseline for the ratios.
    Figures empty = TimeEmpty(window, 20, frames);
    // Read while the window is still open, for the report printed after it closes.
    const int w = window.drawableWidth(), h = window.drawableHeight();
    window.Close();
    std::filesystem::remove_all(dir);

    std::printf("render benchmark at %dx%d, %d timed frames a case (the run after %d warm-up frames, seed %llu)\n", w, h,
                frames, warmup, static_cast<unsigned long long>(seed));
    std::printf("frame: poll to GPU done (ms); ratio: to the empty frame (of means, of medians); draw: scene, HUD, swap (ms);\n"
                "per frame: triangles, draw calls (3D, all), of them the meshes' (the world), instances, HUD draw commands\n");
    std::printf("%-10s %7s %7s %7s %6s %6s %7s %10s %6s %6s %8s %5s\n", "case", "mean", "median", "p95", "ratio", "(med)",
                "draw", "triangles", "calls", "world", "inst", "hud");
    if (which != "synthetic") Print("run", run, empty);
    if (which != "run") Print("synthetic", synthetic, empty);
    // Compared with itself, so both ratios read 1.0.
    Print("empty", empty, empty);
    return 0;
}
