/*
 * Dresses a tile, puts at most one trap kind on it and fires the two delayed kinds when the cat
 * comes near. Init clears what an earlier use left behind and fills the pools; SetData then places
 * the tile and, through InitTileType, shows decorations, a dragon or a trap. CreateTrap stores its
 * choice in trapFlag, which Update reads to decide whether there is anything to fire. Init has to
 * come before SetData, since it resets trapFlag and hides the decorations and the stone.
 */
#include "world/tile_obj_in_game.h"

#include <algorithm>

#include "platform/core/random.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "run/game_manager.h"
#include "world/local_move.h"
#include "world/random_mesh.h"
#include "world/tile_big_stone.h"
#include "world/tile_coloring.h"
#include "world/tile_deco.h"
#include "world/tile_dragon.h"
#include "world/tile_tree.h"

namespace Mewlark {
using platform::GameObject;
using platform::Quaternion;
using platform::Random;
using platform::Vector3;

// Members left out of this list take their defaults, so a copy starts with isDestroyTriggered
// false and without the source's routine handle. A new template reference has to be added here by
// hand, or copies get its default value.
TileObj_InGame::TileObj_InGame(const TileObj_InGame& o)
    : TileObj(o),
      warning_DragonDrop(o.warning_DragonDrop),
      warning_TileDrop(o.warning_TileDrop),
      tileWallColliderPart(o.tileWallColliderPart),
      topCollider(o.topCollider),
      sideCollider(o.sideCollider),
      backCollider(o.backCollider),
      fillPart(o.fillPart),
      blockerPart(o.blockerPart),
      treeObj(o.treeObj),
      bigStoneObj(o.bigStoneObj),
      topDecoPartList(o.topDecoPartList),
      topMeshList(o.topMeshList),
      bottomMeshList(o.bottomMeshList),
      fillMeshList_Stone(o.fillMeshList_Stone),
      fillMeshList_Grass(o.fillMeshList_Grass),
      fillMeshList_Branch(o.fillMeshList_Branch),
      tileDragon(o.tileDragon),
      trapFlag(o.trapFlag) {}

void TileObj_InGame::RemapReferences(const platform::Remapper& m) {
    TileObj::RemapReferences(m);
    m.Remap(warning_DragonDrop);
    m.Remap(warning_TileDrop);
    m.Remap(tileWallColliderPart);
    m.Remap(topCollider);
    m.Remap(sideCollider);
    m.Remap(backCollider);
    m.Remap(fillPart);
    m.Remap(blockerPart);
    m.Remap(treeObj);
    m.Remap(bigStoneObj);
    m.Remap(topDecoPartList);
    m.Remap(tileDragon);
}

// ------------------------------------------------------------------ placing

Vector3 TileObj_InGame::SetPosition(Vector3 pos, int line) {
    // The base returns the final position, with the in-game lift already in y, so the walls
    // stretch by the same amount as the base column. For p.y = 10, a is 4: the wall part sits at y
    // -3.4 with a y scale of 5.
    Vector3 p = TileObj::SetPosition(pos, line);
    float a = BaseStretch(p);
    if (tileWallColliderPart) {
        tileWallColliderPart->transform()->SetLocalPosition({0, a * -0.8f - 0.2f, 0});
        tileWallColliderPart->transform()->SetLocalScale({1, a + 1.f, 1});
    }
    return p;
}

// The base calls SetPosition and InitTileType virtually, so both reach the overrides of this
// class. Placing comes first, which the position test for DecoTileTop relies on.
void TileObj_InGame::SetData(const TileData& data, int line, int trapLayer) { TileObj::SetData(data, line, trapLayer); }

// -------------------------------------------------------------------- reset

void TileObj_InGame::Init() {
    // A drop still running from an earlier use would pull the tile down again after it is placed
    // anew.
    if (moveRoutine_) {
        StopRoutine(moveRoutine_);
        moveRoutine_ = 0;
    }
    if (topPart) PickRandomMesh(topPart->GetComponent<platform::MeshRenderer>(), topMeshList);
    if (bottomPart) PickRandomMesh(bottomPart->GetComponent<platform::MeshRenderer>(), bottomMeshList);

    if (warning_DragonDrop) warning_DragonDrop->Init();
    if (warning_TileDrop) warning_TileDrop->Init();
    trapFlag = TrapFlag::None;
    isDestroyTriggered = false;

    // The first child serves as the pool's template, so an empty fillPart is skipped. Of the draws
    // 0 to 9, only 9 leaves a count of 1; the others give 0 or less and are clamped to 0.
    if (fillPart && fillPart->transform()->childCount() > 0) {
        groundFillObjPool.Init(fillPart->transform()->GetChild(0)->gameObject(), fillPart->transform(), 5);
        // Each kind: one object with a chance of one in ten.
        for (FillObjType kind : {FillObjType::Stone, FillObjType::Grass, FillObjType::Branch})
            PlaceFillObjects(kind, std::clamp(Random::Range(0, 9) - 8, 0, 10));
    }
    for (TileDeco* deco : topDecoPartList)
        if (deco) deco->gameObject()->SetActive(false);

    if (treeObj) {
        // Two trees from copies of the tile's own tree, which stays hidden as
        // their template.
        treePool.Init(treeObj, blockerPart ? blockerPart->transform() : transform(), 1);
        treeObj->SetActive(false);
    }
    if (bigStoneObj) bigStoneObj->SetActive(false);
}

void TileObj_InGame::PlaceFillObjects(FillObjType kind, int count) {
    const std::vector<platform::MeshPtr>& meshes = kind == FillObjType::Stone   ? fillMeshList_Stone
                                                   : kind == FillObjType::Grass ? fillMeshList_Grass
                                                                                : fillMeshList_Branch;
    // A count of 0 places nothing, and a pool that hands out no object ends the loop early.
    for (int i = 0; i < count; ++i) {
        GameObject* obj = groundFillObjPool.GetObject();
        if (!obj) return;
        obj->transform()->SetLocalPosition(
            {Random::Range(-0.75f, 0.75f), Random::Range(0.95f, 1.1f), Random::Range(-0.75f, 0.75f)});
        obj->transform()->SetLocalRotation(Quaternion::Euler(0, Random::Range(0.f, 360.f), 0));
        PickRandomMesh(obj->GetComponent<platform::MeshRenderer>(), meshes);
    }
}

// -------------------------------------------------------------------- kinds

void TileObj_InGame::HideDragon() {
    if (tileDragon) tileDragon->gameObject()->SetActive(false);
}

void TileObj_InGame::InitTileType(TileType type) {
    // Hidden for each type first, so a reused tile shows its dragon only if the new type or trap
    // turns it on.
    HideDragon();
    switch (type) {
        case TileType::Normal:
            break;
        case TileType::DecoTile: {
            // Both ends of the range can be drawn, so anything from no decoration to the whole
            // list may show. The shown ones come from the front: with four entries and n = 2,
            // entries 0 and 1 are placed and 2 and 3 are hidden.
            int n = Random::Range(0, static_cast<int>(topDecoPartList.size()));
            for (int i = 0; i < static_cast<int>(topDecoPartList.size()); ++i) {
                TileDeco* deco = topDecoPartList[static_cast<size_t>(i)];
                if (!deco) continue;
                if (i >= n) {
                    deco->gameObject()->SetActive(false);
                    continue;
                }
                deco->gameObject()->SetActive(true);
                deco->transform()->SetLocalPosition({Random::Range(-1.f, 1.f), 1.f, Random::Range(-1.f, 1.f)});
                deco->transform()->SetLocalRotation(Quaternion::Euler(0, Random::Range(0.f, 360.f), 0));
                deco->Init();
            }
            break;
        }
        case TileType::DecoTileTop:
            // Only tiles beyond z 100 can get the flying dragon, and then on one of two equally
            // likely draws.
            if (tileDragon && transform()->position().z > 100.f && Random::Range(0, 1) == 1) {
                tileDragon->gameObject()->SetActive(true);
                tileDragon->Init(TileDragon::DragonStatus::Deco_Flying_Move);
            }
            break;
        case TileType::Trap:
            CreateTrap();
            break;
    }
}

void TileObj_InGame::CreateTrap() {
    // A layer with no entry leaves trapFlag as Init set it, None, so Update has nothing to fire.
    auto it = tileData.trapFlag.find(trapLayerId);
    if (it == tileData.trapFlag.end()) return;
    static constexpr TrapFlag kKinds[] = {TrapFlag::Blocker,           TrapFlag::Air_Dragon,
                                          TrapFlag::Ground_Dragon,     TrapFlag::Move_Dragon_Point,
                                          TrapFlag::DestroyTile_Dragon, TrapFlag::DestroyTile_Drop};
    // Sized by kKinds, so it has room even when every flag is set. The flags present are packed to
    // the front and one is drawn evenly: with Blocker and Air_Dragon set, n is 2 and the index is
    // 0 or 1.
    TrapFlag candidates[std::size(kKinds)];
    int n = 0;
    for (TrapFlag k : kKinds)
        if (HasFlag(it->second, k)) candidates[n++] = k;
    // Without a candidate the draw below would have the range 0 to -1.
    if (n == 0) return;
    trapFlag = candidates[Random::Range(0, n - 1)];

    switch (trapFlag) {
        case TrapFlag::Blocker:
            // A blocker is either the big stone or a pair of trees half a unit to each side of the
            // middle, with equal chance.
            if (Random::Range(0, 1) == 0) {
                if (bigStoneObj) {
                    bigStoneObj->SetActive(true);
                    if (auto* stone = bigStoneObj->GetComponent<TileBigStone>()) stone->Init();
                }
            } else {
                for (float x : {-0.5f, 0.5f}) {
                    GameObject* tree = treePool.GetObject();
                    if (!tree) break;
                    tree->transform()->SetLocalPosition({x, 1.f, 0});
                    tree->transform()->SetLocalRotation(Quaternion::Euler(0, Random::Range(0.f, 360.f), 0));
                    if (auto* t = tree->GetComponent<TileTree>()) t->Init();
                }
            }
            break;
        case TrapFlag::Air_Dragon:
        case TrapFlag::Ground_Dragon:
            if (tileDragon) {
                tileDragon->gameObject()->SetActive(true);
                tileDragon->Init(trapFlag == TrapFlag::Air_Dragon ? TileDragon::DragonStatus::Air
                                                                  : TileDragon::DragonStatus::Ground);
            }
            break;
        case TrapFlag::DestroyTile_Dragon:
            // This only prepares the drop: the rock waits high above the tile until
            // FireDelayedTrap lets it fall.
            if (tileDragon) {
                tileDragon->gameObject()->SetActive(true);
                tileDragon->Init(TileDragon::DragonStatus::DestroyGround);
            }
            if (warning_DragonDrop) warning_DragonDrop->SetColorPlay();
            break;
        case TrapFlag::DestroyTile_Drop:
            if (warning_TileDrop) warning_TileDrop->SetColorPlay();
            break;
        default:  // Move_Dragon_Point: nothing to show
            break;
    }
}

// Clears each form a blocker can take without asking which was chosen. trapFlag keeps its value.
void TileObj_InGame::DestroyBlocker() {
    treePool.DeactiveAllObject();
    if (bigStoneObj) bigStoneObj->SetActive(false);
    HideDragon();
}

// ------------------------------------------------------------ delayed traps

void TileObj_InGame::Update() {
    if (CheckBehind() || isDestroyTriggered) return;
    if (trapFlag != TrapFlag::DestroyTile_Dragon && trapFlag != TrapFlag::DestroyTile_Drop) return;
    GameManager* session = GameManager::instance;
    // The comparison is strict: for a tile at z 100 the trap fires once the cat is past z 92.5.
    if (!session || !(session->GetPlayerPos().z > objZPos - kTriggerDistance)) return;
    // Set before firing, so the trap goes off once per Init, even if FireDelayedTrap finds no
    // dragon and returns.
    isDestroyTriggered = true;
    FireDelayedTrap();
}

void TileObj_InGame::FireDelayedTrap() {
    Vector3 top = topPart ? topPart->transform()->position() : transform()->position();
    if (trapFlag == TrapFlag::DestroyTile_Dragon) {
        if (!tileDragon) return;
        tileDragon->gameObject()->SetActive(true);
        // Init lifts the rock back to its starting height and stops a fall in progress, so the
        // drop begins from the top.
        tileDragon->Init(TileDragon::DragonStatus::DestroyGround);
        // Runs when the rock has landed, or at once if the dragon has no rock. It holds a plain
        // pointer to this tile, so the tile must outlive the fall.
        tileDragon->DoRockMoveDown([this] {
            HideDragon();
            if (GameManager* session = GameManager::instance) {
                Vector3 at = topPart ? topPart->transform()->position() : transform()->position();
                session->PlayEffectAt(EffectType::Dragon_Hit, at + Vector3{0, 2, 0});
            }
            if (warning_DragonDrop) warning_DragonDrop->StopColorPlay();
        });
    } else {
        // Here the warning ends as the tile starts to sink, while the dragon's warning lasts until
        // the rock lands.
        if (warning_TileDrop) warning_TileDrop->StopColorPlay();
        // Sinks the whole tile to local y 0 over 2.5 seconds. The handle is kept so that Init can
        // stop the movement.
        moveRoutine_ = StartRoutine(MoveLocalY(transform(), 0.f, 2.5f, nullptr));
        if (GameManager* session = GameManager::instance) session->PlayEffectAt(EffectType::Drop_Tile, top + Vector3{0, 1, 0});
    }
}

}  // namespace Mewlark
