/*
 * Builds the run scene entirely in code: light and fog, the world builder, the cat, the camera,
 * the effects, the HUD and the session that ties them together. Registering only stores a builder;
 * the objects are created when the scene manager runs it. Each part is built before the ones that
 * point at it, so the session component comes last and receives the player, map, effects, HUD and
 * camera controller. The cat is split into a physics object and a drawn hierarchy below it, and
 * its controller reaches the look through two callbacks instead of knowing the model.
 */
#include "scenes/game/game_scene.h"

#include "platform/base/log.h"
#include "platform/core/resources.h"
#include "platform/core/scene_manager.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/constant_force.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/rigidbody_interpolation.h"
#include "platform/physics/sphere_collider.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/model_builder.h"
#include "platform/render/render_settings.h"
#include "progression/char_equipment.h"
#include "run/effect_manager.h"
#include "run/game_layers.h"
#include "run/game_manager.h"
#include "run/keyboard_steering.h"
#include "run/main_game_camera_controller.h"
#include "run/player_controller.h"
#include "run/run_hud.h"
#include "scenes/game/cat_decorations.h"
#include "scenes/game/cat_model.h"
#include "scenes/world/blob_shadow.h"
#include "runui/main_game_ui.h"
#include "scenes/game/effects.h"
#include "scenes/runui/run_hud_scene.h"
#include "scenes/world/world_templates.h"
#include "world/map_creator.h"

namespace Mewlark::Scenes {
using namespace platform;

namespace {
// Colliders and the rigidbody sit on the unscaled "Player" object, while the drawn model hangs
// under View and BodyScale. Scaling or animating the drawn part therefore leaves the collision
// shape as it is.
GameObject* BuildCat(Transform* parent, GameObject*& modelOut) {
    GameObject* cat = GameObject::Create("Player", parent);
    cat->tag = "Player";
    cat->layer = GameLayers::Player;
    auto* rb = cat->AddComponent<Rigidbody>();
    rb->SetMass(1);
    // Built-in gravity is off because the downward pull comes from the ConstantForce below. It
    // starts disabled and is handed to the player controller as its gravity.
    rb->SetUseGravity(false);
    rb->SetFreezeRotation(true);
    auto* cf = cat->AddComponent<ConstantForce>();
    cf->SetEnabled(false);
    auto* body = cat->AddComponent<BoxCollider>();
    body->SetSize({1.f, 1.2f, 1.f});
    // Half the height of 1.2, so the box spans y 0 to 1.2 and the cat's origin lies at its feet.
    body->SetCenter({0, 0.6f, 0});
    body->SetFriction(0);
    // The ground check and the magnet's reach are read for their boxes only;
    // as disabled colliders they take no part in contacts.
    GameObject* gc = GameObject::Create("GroundCheck", cat->transform());
    auto* ground = gc->AddComponent<BoxCollider>();
    // With its centre at -0.05 this box spans y -0.15 to 0.05, reaching just below the feet. It is
    // 0.1 narrower than the body on each side, so something merely touching the cat's flank does
    // not lie inside it.
    ground->SetSize({0.8f, 0.2f, 0.8f});
    ground->SetCenter({0, -0.05f, 0});
    ground->SetEnabled(false);

    // What is drawn hangs under "View", which is placed between physics steps
    // so the cat (and the camera that follows it) moves every frame.
    GameObject* view = GameObject::Create("View", cat->transform());
    cat->AddComponent<RigidbodyInterpolation>()->view = view->transform();
    GameObject* bodyObj = GameObject::Create("BodyScale", view->transform());
    Scenes::BlobShadow::Attach(cat, 0.6f, view->transform());
    // Shrinks only the drawing: a model about 1.1 tall shows at about 0.88, inside the 1.2 tall
    // collider.
    bodyObj->transform()->SetLocalScale({0.8f, 0.8f, 0.8f});
    GameObject* model = BuildCatModel(bodyObj->transform(), 0);
    CharEquipment* equipment = AttachDecorations(model);
    modelOut = model;

    GameObject* inv = GameObject::Create("InvincibleEffect", cat->transform());
    {
        GameObject* shell = GameObject::Create("Shell", inv->transform());
        shell->transform()->SetLocalPosition({0, 0.6f, 0});
        auto* light = shell->AddComponent<Light>(LightType::Point, Palette::Butter, 2.f, 4.f);
        (void)light;
    }
    // Both effect objects start inactive and are handed to the player controller below.
    inv->SetActive(false);
    GameObject* mag = GameObject::Create("MagnetEffect", cat->transform());
    {
        GameObject* glow = GameObject::Create("Glow", mag->transform());
        glow->transform()->SetLocalPosition({0, 0.6f, 0});
        glow->AddComponent<Light>(LightType::Point, Palette::Sky, 2.f, 5.f);
    }
    mag->SetActive(false);

    auto* pc = cat->AddComponent<PlayerController>();
    pc->charAnimator = model->GetComponent<Animator>();
    pc->charRigidbody = rb;
    pc->gravity = cf;
    pc->groundCheckArea = ground;
    pc->bodyObj = bodyObj;
    pc->invincibleEffectObj = inv;
    pc->magnetEffectObj = mag;
    // The lambdas outlive this function, so they capture the pointers by value. Model and
    // equipment both hang below the cat, and a variant change has to reach both or the decorations
    // would stay with the previous cat.
    pc->applyCharLook = [model, equipment](int idx) {
        ApplyCatVariant(model, idx);
        equipment->Init(idx);
    };
    pc->applyFace = [model](int state) { ApplyCatFace(model, state); };

    // The magnet is a child of the inactive MagnetEffect object, so the glow and the pull are
    // switched on and off together.
    GameObject* magnet = GameObject::Create("Magnet", mag->transform());
    auto* area = magnet->AddComponent<SphereCollider>();
    // A reach of 6 units around the middle of the body, the same height as the glow.
    area->SetRadius(6.f);
    area->SetCenter({0, 0.6f, 0});
    area->SetEnabled(false);
    auto* pm = magnet->AddComponent<PlayerMagnet>();
    pm->area = area;
    return cat;
}
}  // namespace

void BuildGameScene(const GameSceneOptions& options) {
    // Layers and templates come first: the cat takes its layer from GameLayers, and the map
    // creator's templates are loaded by name further down.
    GameLayers::Define();
    RegisterWorldTemplates();

    // Render settings are static and survive a scene change, so they are reset before this scene's
    // values go in.
    RenderSettings::ResetToDefaults();
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::Linear;
    // Linear fog is absent up to 35 units and complete at 95; at 65 a tile is half fog colour.
    RenderSettings::fogStartDistance = 35.f;
    RenderSettings::fogEndDistance = 95.f;
    // A clear pastel blue for the fog and the horizon (not near-white, so the
    // pale cat and the far tiles stand out of it), a softer sun and ambient so
    // the tops keep their green instead of washing out to white.
    RenderSettings::fogColor = Color::FromRGB(0xb3d8ee);
    // The horizon shares the fog colour, so tiles that fade out in the distance merge with the sky
    // instead of showing as silhouettes.
    RenderSettings::skyHorizonColor = RenderSettings::fogColor;
    RenderSettings::skyTopColor = Color::FromRGB(0x78b2e4);
    RenderSettings::ambientSkyColor = Color(0.44f, 0.48f, 0.58f);
    RenderSettings::ambientGroundColor = Color(0.34f, 0.31f, 0.33f);

    GameObject* root = GameObject::Create("GameScene");

    // Light
    GameObject* sun = GameObject::Create("Sun", root->transform());
    sun->transform()->SetEulerAngles({50, -30, 0});
    sun->AddComponent<Light>(LightType::Directional, Palette::SunLight, 0.92f);

    // World builder
    GameObject* world = GameObject::Create("World", root->transform());
    GameObject* tileParent = GameObject::Create("TileParent", world->transform());
    tileParent->transform()->SetLocalPosition({0, kTileParentY, 0});
    GameObject* fishParent = GameObject::Create("FishParent", world->transform());
    auto* mapData = world->AddComponent<InGameMapDataManager>();
    // Text given in the options wins over the resource file. If neither exists the error is logged
    // and the build still goes on, without map text.
    if (!options.mapListText.empty()) {
        mapData->mapTextData = options.mapListText;
    } else if (auto text = Resources::LoadText("maps/MapList")) {
        mapData->mapTextData = *text;
    } else {
        Log::Error("game scene: data/maps/MapList.json is missing");
    }
    auto* creator = world->AddComponent<MapCreator_InGame>();
    creator->tileParent = tileParent->transform();
    creator->fishParent = fishParent->transform();
    creator->tileTemplate = Resources::Load("Templates/Tile");
    creator->fishTemplate = Resources::Load("Templates/Fish");
    creator->boxTemplate = Resources::Load("Templates/Box");

    // Cat
    GameObject* model = nullptr;
    GameObject* cat = BuildCat(root->transform(), model);
    // Position refers to the feet, so the cat starts 1.2 above the scene's origin.
    cat->transform()->SetPosition({0, 1.2f, 0});
    auto* pc = cat->GetComponent<PlayerController>();

    // Camera rig and fog
    GameObject* camObj = GameObject::Create("Main Camera", root->transform());
    camObj->tag = "MainCamera";
    auto* cam = camObj->AddComponent<Camera>();
    cam->fieldOfView = 60.f;
    cam->nearClipPlane = 0.3f;
    cam->farClipPlane = RenderSettings::fogEndDistance;  // past the fog's end all is fog colour
    cam->backgroundColor = RenderSettings::fogColor;
    // The controller lives on the scene root and moves the camera through cameraObj. It gets the
    // physics transform as well as the interpolation component that places the drawn cat.
    auto* camCtl = root->AddComponent<MainGameCameraController>();
    camCtl->cameraObj = camObj->transform();
    camCtl->player = cat->transform();
    camCtl->playerView = cat->GetComponent<RigidbodyInterpolation>();
    GameObject* fog = GameObject::Create("Fog", root->transform());
    fog->AddComponent<FogFollow>()->target = cat->transform();

    // Effects
    GameObject* fx = GameObject::Create("Effects", root->transform());
    GameObject* fxTemplates = GameObject::Create("EffectTemplates", fx->transform());
    auto* effects = fx->AddComponent<EffectManager>();
    // This list is in EffectType order, so a new effect needs its template at the matching
    // position. The templates stay inactive under their own child, apart from the pool parent.
    effects->effectTemplateList = BuildEffectTemplates(fxTemplates->transform());
    effects->effectPoolParent = fx->transform();

    // HUD and keyboard steering
    RunHud* hud = nullptr;
    if (options.hud) hud = BuildRunHud(root, pc);
    // A second test rather than an else: it covers both a HUD switched off in the options and a
    // builder that returned null, so the session gets a HUD either way.
    if (!hud) hud = root->AddComponent<HeadlessRunHud>();
    if (options.keyboard) root->AddComponent<KeyboardSteering>()->player = pc;

    // Session
    auto* gm = root->AddComponent<GameManager_InGame>();
    gm->playerController = pc;
    gm->inGameMapDataManager = mapData;
    gm->mapCreator = creator;
    gm->effectManager = effects;
    gm->mainUI = hud;
    gm->cameraController = camCtl;

    // Runs last so that the hook finds the finished tree. The test is needed because calling an
    // empty std::function throws.
    if (options.extend) options.extend(root);
}

void RegisterGameScene(GameSceneOptions options) {
    // The options are copied into the builder because it runs later, after the caller's object may
    // be gone. Whatever the extend hook captures must stay valid for as long as the scene can be
    // loaded.
    SceneManager::RegisterScene(kGameScene, "Game", [options](SceneBuild&) { BuildGameScene(options); });
}

}  // namespace Mewlark::Scenes
