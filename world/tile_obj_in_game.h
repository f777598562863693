#pragma once
// The game's tile: dressed with fill objects and top decorations, and on a
// trap tile carrying one trap kind of the chosen trap layer (a blocker, a
// standing or flying dragon, a rock-dropping dragon, a dropping tile).
#include <vector>

#include "platform/render/mesh.h"
#include "run/object_pool.h"
#include "world/tile_obj.h"

namespace platform {
class Collider;
}

namespace Mewlark {

class TileColoring;
class TileDeco;
class TileDragon;

class TileObj_InGame : public TileObj {
public:
    enum class FillObjType : int { Stone = 0, Grass = 1, Branch = 2 };

    // Template references
    TileColoring* warning_DragonDrop = nullptr;
    TileColoring* warning_TileDrop = nullptr;
    platform::GameObject* tileWallColliderPart = nullptr;
    platform::Collider* topCollider = nullptr;
    platform::Collider* sideCollider = nullptr;
    platform::Collider* backCollider = nullptr;
    platform::GameObject* fillPart = nullptr;      // its first child is the fill objects' template
    platform::GameObject* blockerPart = nullptr;   // holds the trees
    platform::GameObject* treeObj = nullptr;       // the template of the tile's trees
    platform::GameObject* bigStoneObj = nullptr;
    std::vector<TileDeco*> topDecoPartList;
    std::vector<platform::MeshPtr> topMeshList;
    std::vector<platform::MeshPtr> bottomMeshList;
    std::vector<platform::MeshPtr> fillMeshList_Stone;
    std::vector<platform::MeshPtr> fillMeshList_Grass;
    std::vector<platform::MeshPtr> fillMeshList_Branch;
    TileDragon* tileDragon = nullptr;

    // State
    TrapFlag trapFlag = TrapFlag::None;  // the one trap kind chosen
    bool isDestroyTriggered = false;
    ObjectPool groundFillObjPool;
    ObjectPool treePool;

    // The cat fires the delayed traps this far (world units) before the tile.
    static constexpr float kTriggerDistance = 7.5f;

    TileObj_InGame() = default;
    // Copies carry the template references; pools start empty.
    TileObj_InGame(const TileObj_InGame& o);
    void RemapReferences(const platform::Remapper& m) override;

    platform::Vector3 SetPosition(platform::Vector3 pos, int line) override;
    void Init() override;
    void SetData(const TileData& data, int line, int trapLayerId) override;
    void InitTileType(TileType type) override;
    void CreateTrap();
    // The cat ran through a blocker while invincible: trees, stone and dragon go.
    void DestroyBlocker();

    void Update() override;

private:
    void PlaceFillObjects(FillObjType kind, int count);
    void FireDelayedTrap();
    void HideDragon();
    platform::RoutineHandle moveRoutine_ = 0;
};

}  // namespace Mewlark
