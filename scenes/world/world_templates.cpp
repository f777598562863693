/*
 * Builds the object trees for the world's tile, fish and box and registers the functions that do
 * so with the resource system. Each builder receives a root object, adds the gameplay component to
 * it, hangs renderers, colliders and helper objects below, and stores pointers to them in that
 * component. Meshes come from the shared world models, and the pose drivers are tied here to the
 * animators they follow. Parts that start hidden are switched off one by one, and each builder
 * switches off its root as its last step.
 */
#include "scenes/world/blob_shadow.h"
#include "scenes/world/world_templates.h"

#include "platform/core/resources.h"
#include "platform/physics/physics.h"
#include "platform/render/animator.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model_builder.h"
#include "scenes/world/world_models.h"
#include "scenes/world/world_pose_drivers.h"
#include "world/box_obj.h"
#include "world/dragon_skin_controller.h"
#include "world/fish_obj.h"
#include "world/tile_big_stone.h"
#include "world/tile_coloring.h"
#include "world/tile_deco.h"
#include "world/tile_dragon.h"
#include "world/tile_obj_in_game.h"
#include "world/tile_tree.h"

namespace Mewlark {
using platform::BoxCollider;
using platform::GameObject;
using platform::MeshRenderer;
using platform::Vector3;
namespace Palette = platform::Palette;

// Looks each name up before defining it, so repeated calls from the registration and the builders
// do no harm. A name that already has a layer keeps its number.
void WorldLayers::Define() {
    if (platform::LayerMask::NameToLayer("PlayerGroundCheck") < 0)
        platform::LayerMask::Define(kPlayerGroundCheck, "PlayerGroundCheck");
    if (platform::LayerMask::NameToLayer("Fish") < 0) platform::LayerMask::Define(kFish, "Fish");
}

namespace {

// The object is parented first, so localPos is read in the parent's space.
GameObject* Child(const char* name, GameObject* parent, Vector3 localPos = {}) {
    GameObject* g = GameObject::Create(name, parent->transform());
    g->transform()->SetLocalPosition(localPos);
    return g;
}

// Centre and size are in g's own space; a box spans centre plus or minus half its size.
BoxCollider* AddBox(GameObject* g, Vector3 center, Vector3 size, bool trigger = false) {
    auto* c = g->AddComponent<BoxCollider>();
    c->SetCenter(center);
    c->SetSize(size);
    c->SetIsTrigger(trigger);
    return c;
}

// Without a material the mesh gets the vertex colour material and shows the colours built into it.
MeshRenderer* AddRenderer(GameObject* g, platform::MeshPtr mesh, platform::MaterialPtr material = nullptr) {
    return g->AddComponent<MeshRenderer>(std::move(mesh),
                                         material ? std::move(material) : platform::ModelBuilder::VertexColorMaterial());
}

// Nests DragonBody, Rot and Pose so that each level has one job: DragonBody carries the height,
// collider and shadow, Rot the animator, driver and skin, and Pose the bobbing. The wing beat and
// bob therefore never move the collider. The tile component must exist already, as it receives the
// dragon here.
void BuildDragon(TileObj_InGame* tile, GameObject* root) {
    GameObject* dragonRoot = Child("Dragon", root);
    auto* dragon = dragonRoot->AddComponent<TileDragon>();
    tile->tileDragon = dragon;

    // The rock it drops: lands with its base on the top.
    GameObject* rock = Child("Rock", dragonRoot);
    rock->tag = "Blocker";
    auto* rockStone = rock->AddComponent<TileBigStone>();
    rockStone->stoneMeshList = WorldModels::Rocks();
    rockStone->meshFilter = AddRenderer(Child("RockMesh", rock, {0, 1, 0}), rockStone->stoneMeshList[0]);
    // Spans y 2.5 - 1.5 = 1 to 4.0, so its bottom is level with the tile's top, like the mesh
    // child raised by 1.
    rockStone->collider = AddBox(rock, {0, 2.5f, 0}, {1.6f, 3.f, 1.6f});
    rock->SetActive(false);
    dragon->rockObj = rock;

    GameObject* body = Child("DragonBody", dragonRoot, {0, 1.1f, 0});
    body->tag = "Blocker";
    dragon->dragonObj = body;
    // From its feet 2.9 up: standing, 0.1 to 3 above the top; flying (at 3.5),
    // from 2.5 above the top.
    dragon->hitCollider = AddBox(body, {0, 1.45f, 0}, {1.6f, 2.9f, 1.6f});
    Scenes::BlobShadow::Attach(body, 0.95f);

    GameObject* rot = Child("Rot", body);
    dragon->rotObj = rot;
    auto* animator = rot->AddComponent<platform::Animator>();
    animator->SetController(DragonAnimatorController());
    animator->keepStateOnDisable = false;
    dragon->animator = animator;

    const WorldModels::DragonMeshes& meshes = WorldModels::Dragon();
    const auto& skins = WorldModels::DragonSkins();
    GameObject* pose = Child("Pose", rot);
    MeshRenderer* bodyRenderer = AddRenderer(Child("Body", pose), meshes.body, skins[0]);
    GameObject* wingL = Child("WingL", pose, meshes.wingLeftRoot);
    GameObject* wingR = Child("WingR", pose, meshes.wingRightRoot);
    MeshRenderer* wingLRenderer = AddRenderer(wingL, meshes.wingLeft, skins[0]);
    MeshRenderer* wingRRenderer = AddRenderer(wingR, meshes.wingRight, skins[0]);
    // Takes the default material and stays out of the skin's renderer list below, so a skin change
    // leaves the eyes alone.
    AddRenderer(Child("Eyes", pose), meshes.eyes);

    auto* driver = rot->AddComponent<DragonPoseDriver>();
    driver->animator = animator;
    // The driver's body is the whole Pose object, not the Body mesh, so wings and eyes bob and
    // pitch along. The driver overwrites Pose's local position, so a lasting offset belongs on
    // DragonBody instead.
    driver->body = pose->transform();
    driver->wingLeft = wingL->transform();
    driver->wingRight = wingR->transform();
    // The driver sets the wing positions from these roots at every pose; left at zero, they would
    // pull both wings to Pose's origin.
    driver->wingLeftRoot = meshes.wingLeftRoot;
    driver->wingRightRoot = meshes.wingRightRoot;

    auto* skin = rot->AddComponent<DragonSkinController>();
    skin->rendererList = {bodyRenderer, wingLRenderer, wingRRenderer};
    skin->skinMatList = skins;
    dragon->skin = skin;

    dragonRoot->SetActive(false);
}

}  // namespace

// ------------------------------------------------------------------ tile

void BuildTileTemplate(GameObject* root) {
    WorldLayers::Define();
    root->name = "Tile";
    auto* tile = root->AddComponent<TileObj_InGame>();

    tile->topMeshList = WorldModels::TileTops();
    tile->bottomMeshList = WorldModels::TileBases();
    tile->topPart = Child("Top", root);
    AddRenderer(tile->topPart, tile->topMeshList[0]);
    tile->bottomPart = Child("Base", root);
    AddRenderer(tile->bottomPart, tile->bottomMeshList[0]);

    // The walkable top.
    GameObject* top = Child("TopCollider", root);
    top->tag = "Tile";
    // Looked up by name because the layer may have been defined earlier under another number.
    top->layer = platform::LayerMask::NameToLayer("PlayerGroundCheck");
    // Spans y 0.6 to 1, flush with the walkable top.
    tile->topCollider = AddBox(top, {0, 0.8f, 0}, {2.f, 0.4f, 2.f});

    // The walls: in the part's space from y -1 to 0.8, which the tile's
    // stretch maps to the column from far below up to 0.6 under the top.
    GameObject* walls = Child("WallColliders", root);
    tile->tileWallColliderPart = walls;
    GameObject* side = Child("Side", walls);
    side->tag = "TileWall";
    // Covers z -0.8 to 1; the back box takes the remaining -1 to -0.8. Together they fill the 2 x
    // 2 footprint and meet without overlapping.
    tile->sideCollider = AddBox(side, {0, -0.1f, 0.1f}, {2.f, 1.8f, 1.8f});
    GameObject* back = Child("Back", walls);
    back->tag = "TileWall";
    tile->backCollider = AddBox(back, {0, -0.1f, -0.9f}, {2.f, 1.8f, 0.2f});

    // Fill objects: the first child of the part is their template.
    tile->fillPart = Child("Fill", root);
    GameObject* fill = Child("FillObj", tile->fillPart);
    AddRenderer(fill, WorldModels::FillStones()[0]);
    fill->SetActive(false);
    tile->fillMeshList_Stone = WorldModels::FillStones();
    tile->fillMeshList_Grass = WorldModels::FillGrass();
    tile->fillMeshList_Branch = WorldModels::FillBranches();

    // Blockers: the tile's own tree (the template of its two trees) and the big stone.
    tile->blockerPart = Child("Blockers", root);
    GameObject* tree = Child("Tree", tile->blockerPart, {0, 1, 0});
    tree->tag = "Blocker";
    auto* treePart = tree->AddComponent<TileTree>();
    treePart->treeMeshList = WorldModels::Trees();
    treePart->meshFilter = AddRenderer(tree, treePart->treeMeshList[0]);
    treePart->collider = AddBox(tree, {0, 1.5f, 0}, {0.9f, 3.f, 0.9f});
    tree->SetActive(false);
    tile->treeObj = tree;

    GameObject* stone = Child("BigStone", root, {0, 1, 0});
    stone->tag = "Blocker";
    auto* stonePart = stone->AddComponent<TileBigStone>();
    stonePart->stoneMeshList = WorldModels::BigStones();
    stonePart->meshFilter = AddRenderer(stone, stonePart->stoneMeshList[0]);
    // Reaches from the tile's top to 3 above it, as the tree's box does, though the stone itself
    // is only about 2.2 tall.
    stonePart->collider = AddBox(stone, {0, 1.5f, 0}, {1.8f, 3.f, 1.5f});
    stone->SetActive(false);
    tile->bigStoneObj = stone;

    // Top decorations of the decoration heaps.
    for (int i = 0; i < 3; ++i) {
        GameObject* d = Child("TopDeco", root, {0, 1, 0});
        auto* deco = d->AddComponent<TileDeco>();
        deco->decoMeshList = WorldModels::TopDecorations();
        // The remainder keeps the index valid when there are fewer than three meshes: two would
        // give 0, 1, 0. The list must not be empty.
        deco->meshFilter = AddRenderer(d, deco->decoMeshList[static_cast<size_t>(i) % deco->decoMeshList.size()]);
        d->SetActive(false);
        tile->topDecoPartList.push_back(deco);
    }

    // Warning markers just above the top.
    auto marker = [&](const char* name, platform::MeshPtr mesh) {
        // Raised 0.02 above the top so that the two surfaces don't flicker through each other.
        GameObject* w = Child(name, root, {0, 1.02f, 0});
        auto* coloring = w->AddComponent<TileColoring>();
        // The mesh sits on a child, so the pulse can be animated while the marker object keeps its
        // place and its on/off state.
        GameObject* pulse = Child("Pulse", w);
        AddRenderer(pulse, std::move(mesh), WorldModels::MarkerMaterial());
        coloring->alertAni = pulse;
        w->SetActive(false);
        return coloring;
    };
    tile->warning_DragonDrop = marker("WarningDragonDrop", WorldModels::DragonDropMarker());
    tile->warning_TileDrop = marker("WarningTileDrop", WorldModels::TileDropMarker());

    BuildDragon(tile, root);
    root->SetActive(false);
}

// ------------------------------------------------------------------ fish

void BuildFishTemplate(GameObject* root) {
    WorldLayers::Define();
    root->name = "Fish";
    root->tag = "Fish";
    root->layer = platform::LayerMask::NameToLayer("Fish");
    auto* fish = root->AddComponent<FishObj>();
    // Sits on the root, so the model's spin and bobbing leave the trigger still.
    auto* trigger = root->AddComponent<platform::SphereCollider>();
    trigger->SetRadius(0.55f);
    trigger->SetIsTrigger(true);

    fish->normalColor = Palette::Soften(Palette::Sky, 0.2f);
    fish->bonusColor = Palette::Gold;

    // A child of its own, because the spin driver overwrites its local position and rotation. The
    // driver also reads the root's position for its phase: one unit further in z adds 0.125 of a
    // turn, or 45 degrees.
    GameObject* model = Child("Model", root);
    // A deeper blue than the sky, so a fish reads against the fog and the greens.
    auto material = platform::Material::Create("Fish", platform::Color::FromRGB(0x74b6ec));
    material->emission = {0.08f, 0.1f, 0.14f, 1};
    fish->meshRenderer = AddRenderer(model, WorldModels::Fish(), material);
    auto* animator = model->AddComponent<platform::Animator>();
    animator->SetController(FishAnimatorController());
    fish->animator = animator;
    model->AddComponent<FishSpinDriver>()->animator = animator;

    Scenes::BlobShadow::Attach(root, 0.26f);  // the fish is small: its own patch of shade

    GameObject* halo = Child("Halo", root);
    // Starts in the normal colour, which must therefore be set before this line.
    fish->haloLight = halo->AddComponent<platform::Light>(platform::LightType::Point, fish->normalColor, 1.4f, 0.75f);
    root->SetActive(false);
}

// ------------------------------------------------------------------- box

void BuildBoxTemplate(GameObject* root) {
    root->name = "Box";
    root->tag = "Box";
    auto* box = root->AddComponent<BoxObj>();
    // Spans -0.6 to 0.6 on each axis, matching models that stand on y -0.6. Being on the root, it
    // doesn't turn with them.
    AddBox(root, {}, {1.2f, 1.2f, 1.2f}, true);

    // Both looks are built and share the same place; the skill look starts visible and the fish
    // look hidden, so changing looks only takes switching the two objects.
    GameObject* skill = Child("SkillItem", root);
    skill->AddComponent<IdleSpin>();
    AddRenderer(skill, WorldModels::SkillBox());
    box->skillItem = skill;

    GameObject* fish = Child("FishItem", root);
    fish->AddComponent<IdleSpin>();
    AddRenderer(fish, WorldModels::FishBox());
    box->fishItem = fish;
    fish->SetActive(false);
    root->SetActive(false);
}

// Passes on the builder functions without running them itself. The paths are the keys the
// templates are registered under, so renaming one means changing whatever asks for it.
void RegisterWorldTemplates() {
    WorldLayers::Define();
    platform::Resources::RegisterTemplate("Templates/Tile", BuildTileTemplate);
    platform::Resources::RegisterTemplate("Templates/Fish", BuildFishTemplate);
    platform::Resources::RegisterTemplate("Templates/Box", BuildBoxTemplate);
}

}  // namespace Mewlark
