// mewlark-demo: a small scene that exercises the renderer: instanced grass
// tiles, trees and stones, a cat posed by its animator, spinning fish (some
// with the shared gold colour override) with halo lights, fog over a sky
// gradient, sparkle and burst particles, grid lines and a 3D label, and the
// UI toolkit's sample widgets with Korean text drawn through Dear ImGui.
//
//   mewlark-demo [--no-ui] [--screenshot PATH --screenshot-frame N] [--window-size WxH] ...
#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/graphics.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model_builder.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "scenes/art/sample_models.h"
#include "platform/render/text_label_3d.h"
#include "platform/render_gl/window.h"

#include "platform/ui_imgui/ui_imgui.h"
#include "scenes/art/ui_sample.h"

using namespace platform;

namespace {

// Checked for existence in main's font callback before it is loaded; a machine without it gets a
// warning, not a failure.
constexpr const char* kKoreanFont = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";

// Turns its object about y.
struct Spinner : Component {
    float degreesPerSecond = 90;
    // Scaled by the frame's time, so the speed does not depend on the frame rate: at 90 degrees a
    // second, a frame of 1/60 s turns it 1.5 degrees.
    void Update() override { transform()->Rotate({0, degreesPerSecond * Time::deltaTime, 0}); }
};

// Poses the cat from its animator: breathing while idle, a hop on "Hi".
struct CatPose : AnimatorDriver {
    Transform* body = nullptr;
    Transform* tail = nullptr;
    // Hands each object pointer held here to the remapper, after the base class has handled its
    // own; a pointer field added to this struct needs a line here too.
    void RemapReferences(const Remapper& m) override {
        AnimatorDriver::RemapReferences(m);
        m.Remap(body);
        m.Remap(tail);
    }
    void OnAnimatorPose(Animator& a) override {
        AnimatorStateInfo s = a.GetCurrentAnimatorStateInfo(0);
        // Phase of the clip, with a guard against dividing by a zero length. In Idle (1.6 s), a
        // clip time of 0.4 s gives t = 0.25.
        float t = s.length > 0 ? s.clipTime() / s.length : 0;
        float y = 0, squash = 1;
        if (s.IsName("Hop")) {
            // Half a sine wave: height 0 at the start, 0.6 at t = 0.5 and about 0 again at t = 1,
            // so the landing meets Idle's y = 0 without a jump.
            y = 0.6f * std::sin(t * 3.14159f);
            // A full wave over the same clip: stretched to 1.08 at t = 0.25, squashed to 0.92 at t
            // = 0.75, and back to 1 at both ends.
            squash = 1.f + 0.08f * std::sin(t * 6.2832f);
        } else {
            squash = 1.f + 0.025f * std::sin(t * 6.2832f);
        }
        if (body) {
            body->SetLocalPosition({0, y, 0});
            // Width and depth shrink by the square root of the stretch, which keeps the volume:
            // 1.08 tall gives about 0.962 across, and 0.962 * 0.962 * 1.08 is about 1.
            body->SetLocalScale({1.f / std::sqrt(squash), squash, 1.f / std::sqrt(squash)});
        }
        // Runs on global time, not the clip's phase, so the sway between 5 and 55 degrees carries
        // on smoothly when the state changes.
        if (tail) tail->SetLocalEulerAngles({60, 30 + 25 * std::sin(float(Time::time) * 4.f), 0});
    }
};

// Says hello every few seconds.
struct Greeter : Component {
    Animator* animator = nullptr;
    float every = 2.5f;
    // Seconds left until the next trigger; the starting value makes the first hello come sooner
    // than the later ones.
    float next = 0.8f;
    void RemapReferences(const Remapper& m) override { m.Remap(animator); }
    void Update() override {
        next -= Time::deltaTime;
        // Without an animator the countdown keeps falling, so the trigger fires on the first
        // update after one is set. The timer restarts from `every`, dropping any overshoot, so the
        // gap is 2.5 s rounded up to a frame.
        if (next <= 0 && animator) {
            animator->SetTrigger("Hi");
            next = every;
        }
    }
};

// Lane borders drawn as immediate lines each frame.
struct LaneLines : Component {
    void Update() override {
        for (int i = -2; i <= 3; ++i) {
            // Gives x = -5, -3, -1, 1, 3 and 5: the six edges of five lanes, each 2 wide and
            // centred on x = -4 to 4 as in BuildScene.
            float x = float(i) * 2.f - 1.f;
            Lines::Draw({x, 0.02f, -4}, {x, 0.02f, 40}, Color(1, 1, 1, 0.35f));
        }
    }
};

// Plays a burst at one of a few spots now and then.
struct BurstLoop : Component {
    ParticleSystem* burst = nullptr;
    float next = 0.1f;
    int spot = 0;
    void RemapReferences(const Remapper& m) override { m.Remap(burst); }
    void Update() override {
        next -= Time::deltaTime;
        if (next > 0 || !burst) return;
        const Vector3 spots[] = {{0, 1.2f, 6}, {-2, 1.2f, 10}, {2, 1.2f, 14}};
        // Cycles through the middle, left and right spots. The move comes before Play so that the
        // new particles start from the new place.
        burst->transform()->SetPosition(spots[spot++ % 3]);
        // Clears what is left of the last burst, so none of it shows up at the new spot.
        burst->Stop(ParticleStopBehavior::StopEmittingAndClear);
        burst->Play();
        next = 1.2f;
    }
};

// The names are the link between three places: Greeter sets "Hi", and CatPose tests for "Hop".
// Renaming one here without the other stops the hop silently.
std::shared_ptr<AnimatorController> CatController() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "DemoCat";
    c->AddTrigger("Hi");
    AnimatorLayer& base = c->AddLayer("Base");
    base.AddState("Idle", 1.6f, true);
    base.AddState("Hop", 0.55f, false);
    base.AddTransition("Idle", "Hop").When("Hi");
    // No trigger leads back: Hop ends when its clip has played through. Its 0.55 s is well under
    // Greeter's 2.5 s, so the cat is idle again before the next "Hi".
    base.AddTransition("Hop", "Idle").ExitTime(1.f);
    return c;
}

// Must run before main enters the window loop. Meshes and materials are built once and shared by
// many renderers; the components find each other through the raw pointers set here.
void BuildScene() {
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::Linear;
    // Linear fog between 14 and 46 is half strength at 30, so the far end of the road, at z = 36,
    // is already deep in it.
    RenderSettings::fogStartDistance = 14;
    RenderSettings::fogEndDistance = 46;
    RenderSettings::fogColor = Palette::Fog;
    RenderSettings::skyTopColor = Palette::SkyTop;
    RenderSettings::skyHorizonColor = Palette::Horizon;
    RenderSettings::ambientSkyColor = Color(0.5f, 0.53f, 0.6f);
    RenderSettings::ambientGroundColor = Color(0.38f, 0.35f, 0.34f);

    // Camera behind and above the cat, looking down 20 degrees.
    GameObject* camObj = GameObject::Create("Main Camera");
    camObj->tag = "MainCamera";
    camObj->transform()->SetPosition({0, 4.2f, -5.2f});
    camObj->transform()->SetEulerAngles({20, 0, 0});
    Camera* cam = camObj->AddComponent<Camera>();
    cam->fieldOfView = 60;
    // Far beyond the end of the fog, so objects fade out before they could be clipped.
    cam->farClipPlane = 200;
    cam->clearFlags = CameraClearFlags::Skybox;
    cam->backgroundColor = Palette::Horizon;

    GameObject* sun = GameObject::Create("Sun");
    // Only the rotation is set: a directional light has no use for a position.
    sun->transform()->SetEulerAngles({48, -35, 0});
    sun->AddComponent<Light>(LightType::Directional, Palette::SunLight, 0.6f);

    // A road of tiles: five lanes, twenty rows; every fourth tile a deeper green.
    auto tile = SampleModels::Tile().BuildMesh("Tile");
    auto grass = ModelBuilder::VertexColorMaterial();
    auto deep = std::make_shared<MaterialPropertyBlock>();
    deep->SetColor("_Color", Color(0.86f, 0.95f, 0.86f));
    for (int z = 0; z < 20; ++z) {
        for (int x = -2; x <= 2; ++x) {
            GameObject* t = GameObject::Create("Tile");
            // The two outer lanes are raised by 0.25, the height at which the trees and stones
            // stand as well. Rows run from z = -2 to 36.
            t->transform()->SetPosition({float(x) * 2.f, std::abs(x) == 2 ? 0.25f : 0.f, float(z) * 2.f - 2.f});
            auto* r = t->AddComponent<MeshRenderer>(tile, grass);
            // Makes diagonal stripes: x = 0 in row 0, x = -1 in row 1, x = -2 and 2 in row 2. Sums
            // of -2 and -1 keep their sign under % and do not match.
            if ((x + z) % 4 == 0) r->SetPropertyBlock(deep);
        }
    }

    // Trees and stones beside the road.
    std::shared_ptr<Mesh> trees[3] = {SampleModels::Tree(0).BuildMesh("Pine"), SampleModels::Tree(1).BuildMesh("Bush"),
                                      SampleModels::Tree(2).BuildMesh("TallPine")};
    auto stone = SampleModels::Stone().BuildMesh("Stone");
    for (int z = 0; z < 14; ++z) {
        for (int side = -1; side <= 1; side += 2) {
            GameObject* t = GameObject::Create("Tree");
            // Computed from the indices rather than drawn at random, so the scene is the same on
            // every start. At z = 0 on the left, -11 % 7 is -4, giving -0.48 and moving that tree
            // inwards to x = -5.72.
            float jitter = float((z * 37 + side * 11) % 7) * 0.12f;
            t->transform()->SetPosition({float(side) * (6.2f + jitter), 0.25f, float(z) * 3.f + 1.f});
            t->transform()->SetEulerAngles({0, float(z * 47 % 360), 0});
            // Between 1.0 and 1.3; the low end comes from z = 0 on the left, where the remainder
            // is -1.
            float s = 1.1f + 0.1f * float((z + side) % 3);
            t->transform()->SetLocalScale({s, s, s});
            // Uses 0 or 1 for the side, not -1 or 1, so the index cannot go negative, and the two
            // trees of a row differ.
            t->AddComponent<MeshRenderer>(trees[(z + (side > 0 ? 1 : 0)) % 3], grass);
        }
        if (z % 3 == 1) {
            GameObject* st = GameObject::Create("Stone");
            // Rows 1, 4, 7, 10 and 13 are odd and even by turns, so the stones alternate between
            // left and right.
            st->transform()->SetPosition({(z % 2 ? -4.1f : 4.1f), 0.25f, float(z) * 3.f});
            st->AddComponent<MeshRenderer>(stone, grass);
        }
    }

    // The cat, posed by its animator.
    ModelBuilder catModel = SampleModels::Cat(Palette::Peach, Palette::Cream);
    GameObject* cat = GameObject::Create("Cat");
    cat->transform()->SetPosition({0, 0, 0.5f});
    cat->transform()->SetEulerAngles({0, 200, 0});
    // A child of the cat: CatPose overwrites the body's local position and scale, while the cat's
    // own place and heading stay untouched.
    GameObject* body = catModel.BuildObject("Body", cat->transform());
    auto* animator = cat->AddComponent<Animator>();
    animator->SetController(CatController());
    auto* pose = cat->AddComponent<CatPose>();
    pose->body = body->transform();
    // CatPose skips the tail if this pointer is null.
    pose->tail = body->transform()->Find("Tail");
    cat->AddComponent<Greeter>()->animator = animator;

    // Fish ahead, spinning; every third one gold through the shared override.
    // White body in the mesh: the material's colour (or the override) paints it.
    auto fishMesh = SampleModels::Fish(Color::white(), Palette::Soften(Palette::Lavender, 0.3f)).BuildMesh("Fish");
    auto fishMat = Material::Create("Fish", Palette::Sky);
    fishMat->emission = Color(0.05f, 0.06f, 0.08f);
    fishMat->specular = 0.35f;
    auto gold = std::make_shared<MaterialPropertyBlock>();
    gold->SetColor("_Color", Palette::Gold);
    for (int i = 0; i < 9; ++i) {
        GameObject* f = GameObject::Create("Fish");
        // Three lanes by turns, 2.5 further on each time: fish 0 is at x = -2, z = 4, and fish 8
        // at x = 2, z = 24.
        f->transform()->SetPosition({float((i % 3) - 1) * 2.f, 1.0f, 4.f + float(i) * 2.5f});
        f->transform()->SetLocalScale({1.3f, 1.3f, 1.3f});
        auto* r = f->AddComponent<MeshRenderer>(fishMesh, fishMat);
        // The same remainder that picks the middle lane, so the gold fish (1, 4 and 7) all stand
        // at x = 0.
        bool isGold = i % 3 == 1;
        if (isGold) r->SetPropertyBlock(gold);
        // From 80 to 152 degrees a second, so the fish do not turn in step.
        f->AddComponent<Spinner>()->degreesPerSecond = 80.f + float(i) * 9.f;
        // Just the five nearest fish carry a light. As a child on the fish's axis it stays in
        // place while the fish spins; the parent's scale makes its offset 0.4 * 1.3 = 0.52.
        if (i < 5) {
            GameObject* halo = GameObject::Create("Halo", f->transform());
            halo->transform()->SetLocalPosition({0, 0.4f, 0});
            halo->AddComponent<Light>(LightType::Point, isGold ? Palette::Butter : Palette::Sky, 0.7f, 3.f);
        }
    }

    // Sparkles around the cat, looping.
    GameObject* sparkObj = GameObject::Create("Sparkles");
    // Inactive while its settings are filled in, then switched on with all of them in place; the
    // burst below follows the same order.
    sparkObj->SetActive(false);
    sparkObj->transform()->SetPosition({0, 0.3f, 0.8f});
    auto* spark = sparkObj->AddComponent<ParticleSystem>();
    spark->loop = true;
    spark->duration = 1.f;
    // With lifetimes of 0.8 to 1.4 s, this keeps roughly 21 to 36 sparkles alive.
    spark->rateOverTime = 26;
    spark->shape = ParticleShape::Cone;
    spark->shapeAngle = 35;
    spark->shapeRadius = 0.6f;
    spark->startSpeedMin = 1.2f;
    spark->startSpeedMax = 2.4f;
    spark->startLifetimeMin = 0.8f;
    spark->startLifetimeMax = 1.4f;
    spark->startSizeMin = 0.12f;
    spark->startSizeMax = 0.24f;
    spark->startColorMin = Palette::Butter;
    spark->startColorMax = Palette::Rose;
    // Negative, so the sparkles are drawn gently upwards.
    spark->gravityModifier = -0.05f;
    spark->additive = true;
    // Alpha rises from 0 to full in the first fifth of a life and falls back to 0, so sparkles
    // neither pop in nor vanish abruptly.
    spark->colorOverLifetime = {{0, Color(1, 1, 1, 0)}, {0.2f, Color(1, 1, 1, 1)}, {1, Color(1, 1, 1, 0)}};
    sparkObj->SetActive(true);

    // A burst of little cubes now and then, falling back.
    GameObject* burstObj = GameObject::Create("Burst");
    burstObj->SetActive(false);
    auto* burst = burstObj->AddComponent<ParticleSystem>();
    burst->duration = 0.2f;
    burst->bursts = {{0, 24}};
    burst->shape = ParticleShape::Hemisphere;
    burst->startSpeedMin = 2.5f;
    burst->startSpeedMax = 4.5f;
    burst->startLifetimeMin = 0.8f;
    // Shorter than BurstLoop's 1.2 s between bursts, so one burst has normally died out before the
    // next begins.
    burst->startLifetimeMax = 1.1f;
    burst->startSizeMin = 0.12f;
    burst->startSizeMax = 0.2f;
    burst->gravityModifier = 0.8f;
    burst->rotationSpeedMin = 90;
    burst->rotationSpeedMax = 360;
    burst->startColorMin = Palette::Coral;
    burst->startColorMax = Palette::Lavender;
    burst->renderMesh = Mesh::Box({1, 1, 1});
    // Cubes shrink to 30% of their starting size: one of 0.2 ends at 0.06.
    burst->sizeOverLifetime = {{0, 1}, {1, 0.3f}};
    burstObj->SetActive(true);
    GameObject::Create("BurstLoop")->AddComponent<BurstLoop>()->burst = burst;

    GameObject::Create("Lanes")->AddComponent<LaneLines>();
    GameObject* label = GameObject::Create("Label");
    label->transform()->SetPosition({0, 3.4f, 12});
    // The text mixes Latin and Korean, so it needs a font with Korean glyphs; see the font
    // callback in main.
    label->AddComponent<TextLabel3D>("Mewlark 냥", Palette::Charcoal, 0.9f);
}

// Without the UI toolkit's drawing, a few plain ImGui widgets stand in.
void DrawFallbackUi() {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // The pivot (0.5, 1) puts the window's bottom centre at this point: in a 1280x720 work area at
    // the origin, that is (640, 696).
    ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y - 24),
                            ImGuiCond_Always, ImVec2(0.5f, 1.f));
    ImGui::SetNextWindowBgAlpha(0.9f);
    // ImGui requires the matching End whatever Begin returns.
    ImGui::Begin("demo", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    ImGui::TextUnformatted("냥냥 런 - 렌더링 데모");
    // Static because ImGui keeps no copy of the value: a plain local would reset the slider on
    // every frame.
    static float volume = 0.7f;
    ImGui::SliderFloat("음량", &volume, 0.f, 1.f);
    ImGui::Button("게임 시작");
    ImGui::End();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    WindowOptions opts;
    opts.title = "Mewlark demo";
    std::string error;
    if (!WindowOptions::FromArgs(args, opts, &error)) {
        std::fprintf(stderr, "mewlark-demo: %s\n", error.c_str());
        // The customary exit code for a command line usage error (EX_USAGE).
        return 64;
    }
    bool ui = true;
    // Whatever FromArgs leaves in the list is checked here, and anything but --no-ui ends the
    // program before a scene is built.
    for (const std::string& a : args) {
        if (a == "--no-ui") {
            ui = false;
        } else {
            std::fprintf(stderr, "mewlark-demo: unknown argument %s\n", a.c_str());
            return 64;
        }
    }

    BuildScene();
    bool toolkit = false;
    if (ui) {
        ui::BuildSampleCanvas();
        ui::InstallImGuiDrawing();
        toolkit = true;
    }
    // A Korean-capable font when no one else loads one (for the label and the
    // stand-in widgets); registered last so the toolkit's fonts win.
    Window::onImGuiSetup.Subscribe([] {
        ImGuiIO& io = ImGui::GetIO();
        // Fonts added by an earlier subscriber are left alone.
        if (!io.Fonts->Fonts.empty()) return;
        if (!std::filesystem::exists(kKoreanFont)) {
            Log::Warning("mewlark-demo: NanumGothic not found; Korean text shows as boxes");
            return;
        }
        ImFontConfig cfg;
        // No horizontal oversampling: the Korean range holds over eleven thousand syllables, and
        // each extra sample would widen all of them in the font atlas.
        cfg.OversampleH = 1;
        io.Fonts->AddFontFromFileTTF(kKoreanFont, 22.f, &cfg, io.Fonts->GetGlyphRangesKorean());
    });
    if (ui && !toolkit) Window::onImGuiDraw.Subscribe(DrawFallbackUi);
    // The scene and the subscriptions have to be ready by now; the result becomes the exit code.
    return RunWindowed(opts);
}
