// Frame cost of a run-like scene against an empty frame, in one window.
//
// The scene: 1,500 tiles (three tile meshes, one material: a few instanced
// draws), 100 fish sharing one colour override, 30 trees, 5 point lights and
// a directional light, linear fog over the sky gradient, and a HUD of 20
// Dear ImGui widgets. The empty frame clears and swaps and nothing else.
// Each frame is timed from event polling to the end of the GPU's work
// (glFinish after the swap).
//
//   bench_render [--frames N] [--window-size WxH] [--screenshot PATH]
//   (default 300 frames at 720x1280; the screenshot is of the first timed frame)
// Prints both frame times (mean and median, ms), their ratio, and the draw
// calls, instances and triangles of one scene frame.
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model_builder.h"
#include "platform/render/render_settings.h"
#include "scenes/art/sample_models.h"
#include "platform/render_gl/window.h"

using namespace platform;

namespace {

struct Spin : Component {
    void Update() override { transform()->Rotate({0, 120 * Time::deltaTime, 0}); }
};

// Follows the scene forward like the run camera follows the cat.
struct Dolly : Component {
    void LateUpdate() override { transform()->Translate({0, 0, 12 * Time::deltaTime}, true); }
};

int tilesMade = 0, fishMade = 0, treesMade = 0, lightsMade = 0;

void BuildRun() {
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

    std::shared_ptr<Mesh> tiles[3] = {SampleModels::Tile().BuildMesh("TileA"),
                                      SampleModels::Tile(Palette::Moss).BuildMesh("TileB"),
                                      SampleModels::Tile(Palette::Soften(Palette::Grass, 0.2f)).BuildMesh("TileC")};
    auto mat = ModelBuilder::VertexColorMaterial();
    // Nine lanes, rows ahead: 1,500 tiles at the tile height of the game (y 8).
    for (int i = 0; i < 1500; ++i) {
        int lane = i % 9 - 4, row = i / 9;
        GameObject* t = GameObject::Create("Tile");
        t->transform()->SetPosition({float(lane) * 2.f, 8.f, float(row) * 2.f});
        t->AddComponent<MeshRenderer>(tiles[(lane * 7 + row * 3) % 3 < 0 ? 0 : (lane * 7 + row * 3) % 3], mat);
        ++tilesMade;
    }
    auto fishMesh = SampleModels::Fish(Color::white(), Palette::Lavender).BuildMesh("Fish");
    auto fishMat = Material::Create("Fish", Palette::Sky);
    auto bonus = std::make_shared<MaterialPropertyBlock>();
    bonus->SetColor("_Color", Palette::Gold);
    for (int i = 0; i < 100; ++i) {
        GameObject* f = GameObject::Create("Fish");
        f->transform()->SetPosition({float(i % 5 - 2) * 2.f, 9.f, 6.f + float(i) * 1.5f});
        auto* r = f->AddComponent<MeshRenderer>(fishMesh, fishMat);
        r->SetPropertyBlock(bonus);
        f->AddComponent<Spin>();
        ++fishMade;
    }
    std::shared_ptr<Mesh> trees[2] = {SampleModels::Tree(0).BuildMesh("Pine"), SampleModels::Tree(1).BuildMesh("Bush")};
    for (int i = 0; i < 30; ++i) {
        GameObject* t = GameObject::Create("Tree");
        t->transform()->SetPosition({(i % 2 ? -1.f : 1.f) * (0.5f + float(i % 3)), 8.f, 10.f + float(i) * 6.f});
        t->AddComponent<MeshRenderer>(trees[i % 2], mat);
        ++treesMade;
    }
    for (int i = 0; i < 5; ++i) {
        GameObject* l = GameObject::Create("Lamp");
        l->transform()->SetPosition({float(i % 3 - 1) * 3.f, 10.f, 8.f + float(i) * 9.f});
        l->AddComponent<Light>(LightType::Point, i % 2 ? Palette::Butter : Palette::Rose, 1.f, 6.f);
        ++lightsMade;
    }
}

// Twenty widgets, like a run HUD: counters, a distance, buttons, bars.
void DrawHud() {
    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_Always);
    ImGui::Begin("hud", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
    static float values[4] = {0.2f, 0.5f, 0.7f, 0.9f};
    for (int i = 0; i < 6; ++i) ImGui::Text("Counter %d: %d", i, 1000 * i + static_cast<int>(Time::frameCount));
    for (int i = 0; i < 4; ++i) ImGui::ProgressBar(values[i], ImVec2(200, 0));
    for (int i = 0; i < 6; ++i) {
        ImGui::PushID(i);
        ImGui::Button("Button");
        ImGui::PopID();
        if (i % 3 != 2) ImGui::SameLine();
    }
    for (int i = 0; i < 4; ++i) {
        ImGui::PushID(100 + i);
        ImGui::SliderFloat("", &values[i], 0, 1);
        ImGui::PopID();
    }
    ImGui::End();
}

struct Timing {
    double mean = 0, median = 0;
};
Timing Summarise(std::vector<double> ms) {
    Timing t;
    if (ms.empty()) return t;
    for (double v : ms) t.mean += v;
    t.mean /= double(ms.size());
    std::sort(ms.begin(), ms.end());
    t.median = ms[ms.size() / 2];
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    WindowOptions opts;
    opts.title = "Mewlark render benchmark";
    opts.width = 720;
    opts.height = 1280;
    opts.vsync = false;
    opts.maxFrames = 300;
    std::string error;
    if (!WindowOptions::FromArgs(args, opts, &error) || !args.empty()) {
        std::fprintf(stderr, "bench_render: %s\n", error.empty() ? ("unknown argument " + args[0]).c_str() : error.c_str());
        return 64;
    }
    Window window;
    if (!window.Open(opts)) {
        std::fprintf(stderr, "bench_render: no window (is DISPLAY set?)\n");
        return 1;
    }
    Engine::Get().SetHeadlessStep(1.0 / 60.0);
    BuildRun();
    Window::onImGuiDraw.Subscribe(DrawHud);

    using Clock = std::chrono::steady_clock;
    const int frames = opts.maxFrames;
    const int warmup = 20;
    std::vector<double> sceneMs, emptyMs;
    RenderStats stats;
    for (int i = 0; i < warmup + frames; ++i) {
        auto t0 = Clock::now();
        window.PollEvents();
        Engine::Get().Frame(1.0 / 60.0);
        window.Render();
        if (i == warmup && opts.screenshotRequested()) window.SaveScreenshot(opts.screenshotPath);
        window.Present();
        window.Finish();
        auto t1 = Clock::now();
        if (i >= warmup) sceneMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        if (i == warmup) stats = window.stats();
    }
    for (int i = 0; i < warmup + frames; ++i) {
        auto t0 = Clock::now();
        window.PollEvents();
        window.RenderEmpty();
        window.Present();
        window.Finish();
        auto t1 = Clock::now();
        if (i >= warmup) emptyMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    const int w = window.drawableWidth(), h = window.drawableHeight();
    window.Close();

    Timing s = Summarise(sceneMs), e = Summarise(emptyMs);
    std::printf("render benchmark at %dx%d, %d frames each (after %d warm-up frames)\n", w, h, frames, warmup);
    std::printf("  scene: %d tiles, %d fish with one colour override, %d trees, %d point lights, fog, HUD of 20 widgets\n",
                tilesMade, fishMade, treesMade, lightsMade);
    std::printf("  scene frame: mean %.2f ms, median %.2f ms\n", s.mean, s.median);
    std::printf("  empty frame (clear and swap): mean %.2f ms, median %.2f ms\n", e.mean, e.median);
    std::printf("  ratio scene / empty: %.1f (means), %.1f (medians)\n", e.mean > 0 ? s.mean / e.mean : 0.0,
                e.median > 0 ? s.median / e.median : 0.0);
    std::printf("  draw calls (3D): %d for %d instances, %d triangles; %d renderers culled\n", stats.drawCalls,
                stats.instances, stats.triangles, stats.culled);
    std::printf("  draw calls (HUD, ImGui commands): %d\n", stats.uiDrawCalls);
    return 0;
}
