/*
 * Builds the map editor's scene in code and wires its parts together. BuildMapToolScene sets up
 * the view and the grid, makes one hidden tile and one hidden fish as templates, and hands them to
 * the creator before initialising it. The manager then gets the camera, the creator, the panels
 * and two cursors copied from those same templates, and the editor is added last. The parts refer
 * to each other by plain pointers, while the returned MapToolScene shares ownership of the panels
 * and so has to be kept while the scene runs.
 */
#include "scenes/maptool/map_tool_scene.h"

#include "maptool/fish_obj_map_tool.h"
#include "maptool/map_creator_map_tool.h"
#include "maptool/map_tool_camera_controller.h"
#include "maptool/map_tool_grid.h"
#include "maptool/tile_obj_map_tool.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model_builder.h"
#include "platform/render/render_settings.h"
#include "platform/render/text_label_3d.h"
#include "scenes/world/world_models.h"

namespace Mewlark::MapTool {
using platform::Color;
using platform::GameObject;
using platform::Material;
using platform::Mesh;
using platform::MeshRenderer;
using platform::Vector3;
namespace Palette = platform::Palette;

namespace {
// The position is relative to the parent, so a part keeps its place when the tile or fish moves.
GameObject* Child(const char* name, GameObject* parent, Vector3 localPos = {}) {
    GameObject* g = GameObject::Create(name, parent->transform());
    g->transform()->SetLocalPosition(localPos);
    return g;
}

// Makes a new material at each call. Unlit keeps the markers' colours the same whatever the sun
// does, and blending is turned on only for an alpha below 1: the type cube at 0.5 is see-through,
// the continue marker at 1 is solid.
std::shared_ptr<Material> Overlay(const char* name, Color c) {
    auto m = Material::Create(name, c);
    m->unlit = true;
    m->transparent = c.a < 1.f;
    return m;
}
}  // namespace

// Returns an inactive tile meant for copying. The parts that come and go are stacked above the top
// face so that they can show together: type cube from 1.0 to 1.5, selection plate around 1.56,
// continue marker from 1.6 to 2.2. Changing one height means checking the others.
GameObject* BuildMapToolTileTemplate() {
    GameObject* root = GameObject::Create("MapToolTile");
    auto* tile = root->AddComponent<TileObj_MapTool>();
    tile->topPart = Child("Top", root);
    // Takes the first mesh of each list, so neither list may be empty.
    tile->topPart->AddComponent<MeshRenderer>(WorldModels::TileTops()[0], platform::ModelBuilder::VertexColorMaterial());
    tile->bottomPart = Child("Base", root);
    tile->bottomPart->AddComponent<MeshRenderer>(WorldModels::TileBases()[0],
                                                 platform::ModelBuilder::VertexColorMaterial());
    // The type cube sits over the top face; its colour comes from the tile's own override.
    GameObject* option = Child("TileOption", root, {0, 1.25f, 0});
    // The material is plain white at half alpha, leaving the tint to whatever colour is set on the
    // renderer.
    tile->tileOptionCube = option->AddComponent<MeshRenderer>(Mesh::Box({1.9f, 0.5f, 1.9f}),
                                                              Overlay("TileOption", Color(1, 1, 1, 0.5f)));
    option->SetActive(false);
    GameObject* save = Child("ContinueMarker", root, {0, 1.9f, 0});
    tile->saveCube = save->AddComponent<MeshRenderer>(Mesh::Cylinder(0.45f, 0.6f, 10),
                                                      Overlay("ContinueMarker", Color(0.2f, 0.75f, 1.f, 1.f)));
    save->SetActive(false);
    // The selection marker: a cyan plate over the tile (and its type cube), with a bright rim.
    GameObject* sel = Child("Selection", root, {0, 1.56f, 0});
    tile->selectionObj = sel;
    sel->AddComponent<MeshRenderer>(Mesh::Box({2.02f, 0.06f, 2.02f}), Overlay("Selection", Color(0.2f, 0.95f, 1.f, 0.3f)));
    auto rim = Overlay("SelectionRim", Color(0.55f, 1.f, 1.f, 1.f));
    for (int i = 0; i < 4; ++i) {
        GameObject* bar = Child("Rim", sel);
        bool alongX = i < 2;
        // Bars 0 and 1 run along x at z +0.96 and -0.96, bars 2 and 3 along z at x +0.96 and
        // -0.96. Together they frame the plate, whose edge is at 1.01, and all four share one
        // material.
        float off = (i % 2 == 0 ? 1.f : -1.f) * 0.96f;
        bar->transform()->SetLocalPosition(alongX ? Vector3{0, 0.04f, off} : Vector3{off, 0.04f, 0});
        bar->AddComponent<MeshRenderer>(Mesh::Box(alongX ? Vector3{2.f, 0.08f, 0.22f} : Vector3{0.22f, 0.08f, 2.f}), rim);
    }
    sel->SetActive(false);
    root->SetActive(false);
    return root;
}

// Returns an inactive fish for copying, built like the tile: a model, plus a selection marker that
// starts hidden.
GameObject* BuildMapToolFishTemplate() {
    GameObject* root = GameObject::Create("MapToolFish");
    auto* fish = root->AddComponent<FishObj_MapTool>();
    fish->normalColor = Palette::Sky;
    fish->bonusColor = Palette::Gold;
    GameObject* model = Child("Model", root);
    // Starts in the same colour as normalColor; the slight emission keeps the fish from going dark
    // on its shaded side.
    auto material = Material::Create("Fish", Palette::Sky);
    material->emission = {0.08f, 0.1f, 0.14f, 1};
    fish->meshRenderer = model->AddComponent<MeshRenderer>(WorldModels::Fish(), material);
    // Larger than in the game, so that fish read from the editor's distant views.
    model->transform()->SetLocalScale({1.8f, 1.8f, 1.8f});
    GameObject* sel = Child("Selection", root);
    fish->selectionObj = sel;
    // The marker hangs on the root and not on the enlarged model, so its radius stays 0.75. Its
    // alpha of 0.45 lets the fish show through.
    sel->AddComponent<MeshRenderer>(Mesh::Sphere(0.75f, 12, 8), Overlay("FishSelection", Color(0.25f, 1.f, 0.9f, 0.45f)));
    sel->SetActive(false);
    root->SetActive(false);
    return root;
}

MapToolScene BuildMapToolScene(const MapToolSceneOptions& options) {
    MapToolScene s;
    // Without fog, far rows keep their full colour up to the camera's far plane at 400.
    platform::RenderSettings::fog = false;
    platform::RenderSettings::skyTopColor = Color::FromRGB(0x3a3f4b);
    platform::RenderSettings::skyHorizonColor = Color::FromRGB(0x565c6b);
    platform::RenderSettings::ambientSkyColor = Color(0.6f, 0.62f, 0.68f);
    platform::RenderSettings::ambientGroundColor = Color(0.4f, 0.4f, 0.42f);

    GameObject* camObj = GameObject::Create("Main Camera");
    camObj->tag = "MainCamera";
    s.camera = camObj->AddComponent<platform::Camera>();
    s.camera->fieldOfView = 60;
    s.camera->farClipPlane = 400;
    s.camera->clearFlags = platform::CameraClearFlags::Skybox;
    s.cameraController = camObj->AddComponent<MapToolCameraController>();
    // The opening view: the first thirty rows from above and behind (keys 1-4 give the presets).
    s.cameraController->LookAtRow(5);

    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({50, -30, 0});
    sun->AddComponent<platform::Light>(platform::LightType::Directional, Palette::SunLight, 0.75f);

    // The grid and its row numbers.
    GameObject* label = GameObject::Create("GridNumber");
    label->AddComponent<platform::TextLabel3D>("0", Color(1, 1, 1, 0.85f), 1.2f);
    // The label itself stays hidden; the grid receives it below as gridNumberObj.
    label->SetActive(false);
    GameObject* gridObj = GameObject::Create("MapToolGrid");
    auto* grid = gridObj->AddComponent<MapToolGrid>();
    grid->lineMaterial = Overlay("GridLine", Color(1, 1, 1, 0.35f));
    grid->gridNumberObj = label;

    // The world builder. The tile parent is one unit down, so that a level-1
    // tile's top lies on the placement plane (y 2) with the grid.
    GameObject* tileParent = GameObject::Create("Tiles");
    tileParent->transform()->SetPosition({0, -1, 0});
    GameObject* fishParent = GameObject::Create("Fish");
    GameObject* creatorObj = GameObject::Create("MapCreator");
    s.creator = creatorObj->AddComponent<MapCreator_MapTool>();
    // Parents and templates are all in place before MapInit and FishInit are called further down.
    s.creator->tileParent = tileParent->transform();
    s.creator->fishParent = fishParent->transform();
    s.creator->tileTemplate = BuildMapToolTileTemplate();
    s.creator->fishTemplate = BuildMapToolFishTemplate();

    // The manager and the editor get bare addresses inside this object, so it must outlive them
    // both.
    s.panels = std::make_shared<MapToolPanels>();
    GameObject* managerObj = GameObject::Create("MapToolManager");
    s.manager = managerObj->AddComponent<MapToolManager>();
    s.manager->mainCamera = s.camera;
    s.manager->mapCreator = s.creator;
    s.manager->mapToolUI = &s.panels->root;
    s.manager->mapListUI = &s.panels->mapListUI;
    s.manager->askUI = &s.panels->askUI;
    s.creator->MapInit();
    s.creator->FishInit();

    // Cursors: copies of the templates that stand where a click would place.
    GameObject* tileCursor = platform::Instantiate(s.creator->tileTemplate, tileParent->transform());
    tileCursor->name = "TileCursor";
    s.manager->tileObj = tileCursor->GetComponent<TileObj_MapTool>();
    // The cursor wears a light blue cap, so it reads as "a tile would go here".
    if (TileObj_MapTool* c = s.manager->tileObj; c && c->tileOptionCube) {
        auto cap = std::make_shared<platform::MaterialPropertyBlock>();
        // The colour is set on this one renderer and not in the material, which the tiles' own
        // type cubes may be using.
        cap->SetColor(platform::MaterialPropertyBlock::kColor, Color(0.45f, 0.8f, 1.f, 0.6f));
        c->tileOptionCube->SetPropertyBlock(cap);
        c->tileOptionCube->gameObject()->SetActive(true);
    }
    GameObject* fishCursor = platform::Instantiate(s.creator->fishTemplate, fishParent->transform());
    fishCursor->name = "FishCursor";
    s.manager->fishObj = fishCursor->GetComponent<FishObj_MapTool>();
    // Mode and object type are chosen once both cursors are assigned and before the panels start,
    // so the panels begin with Select and Tile already set.
    s.manager->ChangeControlType(MapToolManager::ControlType::Select);
    s.manager->ChangeObjType(MapToolManager::ObjType::Tile);
    s.panels->root.Start();
    MapToolCameraController* cam = s.cameraController;
    // Captures the controller's pointer by value: s is a local of this function, and a reference
    // to it would be left dangling after the return.
    s.panels->issuesUI.onJumpToRow = [cam](int row) { cam->LookAtRow(row); };

    GameObject* editorObj = GameObject::Create("MapToolEditor");
    s.editor = editorObj->AddComponent<MapToolEditor>();
    // A plain pointer again; ownership stays with s.panels. No document is loaded here, that is
    // left to the caller.
    s.editor->panels = s.panels.get();
    s.editor->files = std::make_shared<MapToolFiles>(options.toolFolder);
    s.editor->autosaveInterval = options.autosaveInterval;
    return s;
}

}  // namespace Mewlark::MapTool
