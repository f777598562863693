// The game's tile on its real template: placement and stretching, the trap
// drawn from the chosen layer, the delayed traps, flying heap dragons,
// breaking blockers and the invincibility switch of their colliders.
#include <gtest/gtest.h>

#include <map>

#include "platform/core/random.h"
#include "platform/core/resources.h"
#include "platform/physics/physics.h"
#include "platform/render/animator.h"
#include "scenes/world/world_templates.h"
#include "tests/world/world_fixture.h"
#include "world/tile_big_stone.h"
#include "world/tile_coloring.h"
#include "world/tile_dragon.h"
#include "world/tile_obj_in_game.h"
#include "world/tile_tree.h"

using namespace platform;
using namespace Mewlark;
using namespace Mewlark::Testing;

namespace {

// Places copies of the registered tile template under a parent at the game's height and checks
// what a tile shows and does. A test describes a tile with TileData, Place resets and fills it,
// and the Shown helpers read which parts are in view. The timed traps and the heap dragon react to
// the cat's position, so those tests move the cat with SetCatZ and step frames between checks.
// Most tests reuse one tile over and over, which also shows that nothing of an earlier use is left
// behind.
class Tiles : public WorldFixture {
protected:
    GameObject* parent = nullptr;
    GameObject* tmpl = nullptr;

    void SetUp() override {
        WorldFixture::SetUp();
        RegisterWorldTemplates();
        tmpl = Resources::Load("Templates/Tile");
        ASSERT_NE(tmpl, nullptr);
        parent = GameObject::Create("Tiles");
        parent->transform()->SetPosition({0, kTileParentY, 0});
    }

    // Switched on here because Shown looks at activity up through the hierarchy; under an inactive
    // tile every part would read as hidden.
    TileObj_InGame* NewTile() {
        GameObject* g = Instantiate(tmpl, parent->transform());
        g->SetActive(true);
        return g->GetComponent<TileObj_InGame>();
    }
    // As the world builder does it: Init, then SetData.
    static void Place(TileObj_InGame* tile, const TileData& data, int line, int trapLayer) {
        // Init must come first: it clears the trap of the last use, which SetData would otherwise
        // build upon.
        tile->Init();
        tile->SetData(data, line, trapLayer);
    }
    // The position is stored as lane, height, row, while the parameters put the lane first because
    // tests vary it apart from the rest. The defaults give level 1 on the middle lane at row 0.
    static TileData Trap(std::map<int, TrapFlag> flags, int x = 0, int height = 1, int z = 0) {
        TileData t;
        t.posVec3 = {x, height, z};
        t.tileType = TileType::Trap;
        t.trapFlag = std::move(flags);
        return t;
    }

    // A null part counts as hidden, and so does a part that is itself on but sits under something
    // switched off.
    static bool Shown(GameObject* g) { return g && g->activeInHierarchy(); }
    static bool Shown(Component* c) { return c && c->gameObject()->activeInHierarchy(); }
    // Trees come from the tile's own pool, so they are counted by its active list and not by a
    // fixed part.
    static int TreesShown(TileObj_InGame* t) { return static_cast<int>(t->treePool.activeList().size()); }
    // Something of a trap in view: a tree, the stone, the dragon or a warning.
    static bool AnythingShown(TileObj_InGame* t) {
        return TreesShown(t) > 0 || Shown(t->bigStoneObj) || Shown(t->tileDragon) || Shown(t->warning_DragonDrop) ||
               Shown(t->warning_TileDrop);
    }
};

TEST_F(Tiles, TrapEntryAllGivesEachKindEvenlyAndShowsIt) {
    TileObj_InGame* tile = NewTile();
    std::map<TrapFlag, int> counts;
    const int draws = 600;
    // One tile goes through all 600 draws, so a part left up by one kind would break the checks of
    // the next.
    for (int i = 0; i < draws; ++i) {
        Place(tile, Trap({{0, TrapFlag::All}}), 0, 0);
        counts[tile->trapFlag]++;
        TileDragon* dragon = tile->tileDragon;
        switch (tile->trapFlag) {
            case TrapFlag::Blocker:
                // The big stone or two trees, never both.
                if (Shown(tile->bigStoneObj)) {
                    EXPECT_EQ(TreesShown(tile), 0);
                } else {
                    ASSERT_EQ(TreesShown(tile), 2);
                    // Collected as a set, so two trees standing on the same spot would leave one
                    // entry and fail the comparison.
                    std::set<float> xs;
                    for (GameObject* tree : tile->treePool.activeList()) {
                        xs.insert(tree->transform()->localPosition().x);
                        EXPECT_FLOAT_EQ(tree->transform()->localPosition().y, 1.f);
                        EXPECT_TRUE(tree->CompareTag("Blocker"));
                    }
                    EXPECT_EQ(xs, (std::set<float>{-0.5f, 0.5f}));
                }
                EXPECT_FALSE(Shown(dragon));
                break;
            // Both kinds use the same dragon object and differ in height and animation: 3.5 and 2
            // in the air, 1.1 and 0 on the ground.
            case TrapFlag::Air_Dragon:
            case TrapFlag::Ground_Dragon: {
                ASSERT_TRUE(Shown(dragon));
                bool air = tile->trapFlag == TrapFlag::Air_Dragon;
                EXPECT_EQ(dragon->dragonStatus, air ? TileDragon::DragonStatus::Air : TileDragon::DragonStatus::Ground);
                EXPECT_FLOAT_EQ(dragon->dragonObj->transform()->localPosition().y, air ? 3.5f : 1.1f);
                EXPECT_TRUE(Shown(dragon->dragonObj));
                EXPECT_FALSE(Shown(dragon->rockObj));
                EXPECT_TRUE(dragon->hitCollider->enabled());
                EXPECT_EQ(dragon->animator->GetInteger("animation"), air ? 2 : 0);
                break;
            }
            // At first the rock hangs 50 above the tile and the dragon itself is hidden; the
            // warning is what the player gets to see.
            case TrapFlag::DestroyTile_Dragon:
                ASSERT_TRUE(Shown(dragon));
                EXPECT_EQ(dragon->dragonStatus, TileDragon::DragonStatus::DestroyGround);
                EXPECT_TRUE(Shown(dragon->rockObj));
                EXPECT_FALSE(Shown(dragon->dragonObj));
                EXPECT_FLOAT_EQ(dragon->rockObj->transform()->localPosition().y, 50.f);
                EXPECT_TRUE(Shown(tile->warning_DragonDrop));
                EXPECT_FALSE(Shown(tile->warning_TileDrop));
                break;
            case TrapFlag::DestroyTile_Drop:
                EXPECT_TRUE(Shown(tile->warning_TileDrop));
                EXPECT_FALSE(Shown(tile->warning_DragonDrop));
                EXPECT_FALSE(Shown(dragon));
                break;
            // This kind is drawn as often as the others but puts nothing in view, so an empty tile
            // is not proof that no trap was drawn.
            case TrapFlag::Move_Dragon_Point:
                EXPECT_FALSE(AnythingShown(tile));
                break;
            default:
                ADD_FAILURE() << "kind " << static_cast<int>(tile->trapFlag);
        }
    }
    // Other kinds, None included, fail in the default branch, so six entries mean that each of the
    // six came up.
    EXPECT_EQ(counts.size(), 6u);
    for (auto [kind, n] : counts) {
        // The mean is 600 / 6 = 100 with a spread of about 9, so a margin of 40 is missed by
        // chance very rarely.
        EXPECT_GT(n, draws / 6 - 40) << "kind " << static_cast<int>(kind);
        EXPECT_LT(n, draws / 6 + 40) << "kind " << static_cast<int>(kind);
    }
}

TEST_F(Tiles, OnlyTheEntryOfTheChosenLayerCounts) {
    TileObj_InGame* tile = NewTile();
    // The layer is looked up by its id, and the entries of other layers must not leak in. In the
    // fourth case layer 0 allows everything, yet layer 2 has to give a blocker.
    const struct {
        std::map<int, TrapFlag> flags;
        int layer;
        TrapFlag expected;
    } cases[] = {
        {{{0, TrapFlag::None}}, 0, TrapFlag::None},
        {{{3, TrapFlag::All}}, 0, TrapFlag::None},               // no entry for layer 0
        {{}, 0, TrapFlag::None},
        {{{0, TrapFlag::All}, {2, TrapFlag::Blocker}}, 2, TrapFlag::Blocker},
        {{{2, TrapFlag::DestroyTile_Drop}}, 2, TrapFlag::DestroyTile_Drop},
        {{{1, TrapFlag(64)}}, 1, TrapFlag::None},                // no known kind in the set
    };
    for (const auto& c : cases) {
        // Repeated because a trap wrongly drawn from All is sometimes the kind that shows nothing.
        for (int i = 0; i < 20; ++i) {
            // Shown first with a blocker, so that a reset that leaves it up shows.
            Place(tile, Trap({{0, TrapFlag::Blocker}}), 0, 0);
            Place(tile, Trap(c.flags), 0, c.layer);
            EXPECT_EQ(tile->trapFlag, c.expected);
            if (c.expected == TrapFlag::None) EXPECT_FALSE(AnythingShown(tile));
        }
    }
    // A normal tile never carries a trap, whatever its record says.
    TileData normal = Trap({{0, TrapFlag::All}});
    // The record still holds a trap entry, so it is the tile type alone that keeps the trap away.
    normal.tileType = TileType::Normal;
    Place(tile, normal, 0, 0);
    EXPECT_EQ(tile->trapFlag, TrapFlag::None);
    EXPECT_FALSE(AnythingShown(tile));
}

TEST_F(Tiles, PlacementRaisesTheTileAndStretchesItsColumnToItsHeight) {
    TileObj_InGame* tile = NewTile();
    // Each level adds 2 to the tile's height, starting from 8. The base moves down 0.7 and grows
    // by 1.2, the walls move down 0.8 and grow by 1. For height 3 that gives 14, -4.2, 8.2, -5.0
    // and 7.
    const struct {
        int height;
        float y, baseY, baseScale, wallY, wallScale;
    } cases[] = {
        {0, 8, -2.1f, 4.6f, -2.6f, 4},
        {1, 10, -2.8f, 5.8f, -3.4f, 5},
        {3, 14, -4.2f, 8.2f, -5.0f, 7},
    };
    for (const auto& c : cases) {
        TileData t;
        t.posVec3 = {2, c.height, 5};
        // The map's start line is added to the tile's own row before scaling: (40 + 5) * 2 = 90.
        // The lane is scaled alike, 2 to 4.
        Place(tile, t, 40, 0);
        Vector3 p = tile->transform()->localPosition();
        EXPECT_FLOAT_EQ(p.x, 4.f);
        EXPECT_FLOAT_EQ(p.y, c.y);
        EXPECT_FLOAT_EQ(p.z, 90.f);
        EXPECT_FLOAT_EQ(tile->objZPos, 90.f);
        EXPECT_NEAR(tile->bottomPart->transform()->localPosition().y, c.baseY, 1e-5f);
        EXPECT_NEAR(tile->bottomPart->transform()->localScale().y, c.baseScale, 1e-5f);
        EXPECT_NEAR(tile->tileWallColliderPart->transform()->localPosition().y, c.wallY, 1e-5f);
        EXPECT_NEAR(tile->tileWallColliderPart->transform()->localScale().y, c.wallScale, 1e-5f);
        // The walkable top is at world y 2h - 1: a box cast down finds it there.
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({4, 30, 90}, Vector3::down(), hit, 100.f,
                                     LayerMask::GetMask({"PlayerGroundCheck"})));
        EXPECT_NEAR(hit.point.y, 2.f * c.height - 1.f, 1e-4f);
        // The walls stop 0.4 under the top, however far they are stretched.
        RaycastHit wall;
        // The ray runs 0.6 under the top, just below the upper edge of the walls, and starts 10
        // units in front of the tile.
        ASSERT_TRUE(Physics::Raycast({4, 2.f * c.height - 1.6f, 80}, Vector3::forward(), wall, 20.f));
        EXPECT_TRUE(wall.collider->CompareTag("TileWall"));
        // At 0.3 under the top the ray has to pass above the walls. The walkable layer is masked
        // out because its own collider may lie at that height.
        EXPECT_FALSE(Physics::Raycast({4, 2.f * c.height - 1.f - 0.3f, 80}, Vector3::forward(), 20.f,
                                      ~LayerMask::GetMask({"PlayerGroundCheck"})));
    }
    // The map tool shows tiles without the raise.
    MapToolManager::IsMapTool = true;
    TileData t;
    t.posVec3 = {0, 2, 0};
    tile->SetData(t, 0, 0);
    // Height 2 gives 2 * 2 = 4 here, where the game would place the tile at 12.
    EXPECT_FLOAT_EQ(tile->transform()->localPosition().y, 4.f);
}

TEST_F(Tiles, DropTileAtZ100FiresOnceWhenTheCatPasses92AndAHalf) {
    TileObj_InGame* tile = NewTile();
    Place(tile, Trap({{0, TrapFlag::DestroyTile_Drop}}, 0, 1, 50), 0, 0);
    ASSERT_FLOAT_EQ(tile->objZPos, 100.f);
    ASSERT_TRUE(Shown(tile->warning_TileDrop));
    // Exactly 7.5 short of the tile. The comparison is strict, so even ten frames at this point
    // must not fire the trap.
    SetCatZ(92.5f);
    h.Frames(10);
    EXPECT_FALSE(tile->isDestroyTriggered);
    EXPECT_TRUE(Shown(tile->warning_TileDrop));
    EXPECT_FLOAT_EQ(tile->transform()->localPosition().y, 10.f);

    // A hundredth further is enough, and a single frame sees it.
    SetCatZ(92.51f);
    h.Frame();
    EXPECT_TRUE(tile->isDestroyTriggered);
    EXPECT_FALSE(Shown(tile->warning_TileDrop));
    h.Seconds(1.0);
    float y1 = tile->transform()->localPosition().y;
    EXPECT_GT(y1, 0.f);
    EXPECT_LT(y1, 10.f);
    // It falls to 0 in 2.5 s and stays, though the cat stays near.
    h.Seconds(1.45);
    EXPECT_GT(tile->transform()->localPosition().y, 0.f);
    h.Seconds(0.1);
    EXPECT_FLOAT_EQ(tile->transform()->localPosition().y, 0.f);
    SetCatZ(99);
    h.Seconds(1);
    EXPECT_FLOAT_EQ(tile->transform()->localPosition().y, 0.f);
    EXPECT_FALSE(Shown(tile->warning_TileDrop));

    // A new use of the tile starts from a clean state.
    Place(tile, Trap({{0, TrapFlag::DestroyTile_Drop}}, 0, 1, 60), 0, 0);
    EXPECT_FALSE(tile->isDestroyTriggered);
    EXPECT_FLOAT_EQ(tile->transform()->localPosition().y, 10.f);
    h.Seconds(1);
    EXPECT_FLOAT_EQ(tile->transform()->localPosition().y, 10.f);
}

TEST_F(Tiles, RockDroppingDragonDropsOnceAndLeaves) {
    TileObj_InGame* tile = NewTile();
    Place(tile, Trap({{0, TrapFlag::DestroyTile_Dragon}}, 0, 1, 50), 0, 0);
    TileDragon* dragon = tile->tileDragon;
    // Ten short of the tile at z 100 is too far, so the rock has to stay at its full height.
    SetCatZ(90);
    h.Frames(5);
    EXPECT_FLOAT_EQ(dragon->rockObj->transform()->localPosition().y, 50.f);
    SetCatZ(93);
    h.Frame();
    ASSERT_TRUE(tile->isDestroyTriggered);
    EXPECT_TRUE(Shown(dragon->rockObj));
    // Two thirds of the way through the fall the rock is between 50 and 0 and the warning is still
    // up.
    h.Seconds(0.3);
    float y = dragon->rockObj->transform()->localPosition().y;
    EXPECT_GT(y, 0.f);
    EXPECT_LT(y, 50.f);
    EXPECT_TRUE(Shown(tile->warning_DragonDrop));
    // Landed after 0.45 s: the dragon and the warning are gone, for good.
    h.Seconds(0.25);
    EXPECT_FALSE(Shown(dragon));
    EXPECT_FALSE(Shown(tile->warning_DragonDrop));
    // Coming closer must not start the trap a second time.
    SetCatZ(99);
    h.Seconds(2);
    EXPECT_FALSE(Shown(dragon));
}

TEST_F(Tiles, HeapTopBeyondZ100CarriesAFlyingDragonHalfOfTheTime) {
    TileObj_InGame* tile = NewTile();
    // The limit is strict: at z 100 no heap top has a dragon, at 102 about half do. Of 200 tries
    // 100 are expected with a spread of about 7, so 70 to 130 leaves ample room.
    const struct {
        int row;
        int minShown, maxShown;
    } cases[] = {{50, 0, 0}, {51, 70, 130}};  // world z 100 and 102
    for (const auto& c : cases) {
        int shown = 0;
        for (int i = 0; i < 200; ++i) {
            TileData heap;
            heap.posVec3 = {7, 5, c.row};
            heap.tileType = TileType::DecoTileTop;
            Place(tile, heap, 0, 0);
            if (!Shown(tile->tileDragon)) continue;
            ++shown;
            TileDragon* d = tile->tileDragon;
            EXPECT_EQ(d->dragonStatus, TileDragon::DragonStatus::Deco_Flying_Move);
            EXPECT_FALSE(d->hitCollider->enabled());
            EXPECT_FALSE(d->isFly);
            Vector3 own = d->dragonObj->transform()->position();
            EXPECT_FLOAT_EQ(d->targetVec.x, 0.f);
            // The target lies on the middle lane at the dragon's own z, so its course leads across
            // the track.
            EXPECT_FLOAT_EQ(d->targetVec.z, own.z);
            // The heap stands at lane 7, right of the lanes, which makes the way towards them
            // negative in x.
            EXPECT_LT(d->flyDirVec.x, 0.f);  // towards the lanes, within 15 degrees
            EXPECT_NEAR(d->flyDirVec.magnitude(), 1.f, 1e-4f);
        }
        EXPECT_GE(shown, c.minShown) << "row " << c.row;
        EXPECT_LE(shown, c.maxShown) << "row " << c.row;
    }
}

TEST_F(Tiles, HeapDragonTakesOffWhenTheCatComesWithinFifty) {
    TileObj_InGame* tile = NewTile();
    TileData heap;
    heap.posVec3 = {7, 5, 100};  // world z 200
    heap.tileType = TileType::DecoTileTop;
    // About half the placements bring a dragon, so seeds are tried until one does. The limit ends
    // the loop if dragons never appear.
    for (std::uint64_t seed = 1; !Shown(tile->tileDragon); ++seed) {
        ASSERT_LT(seed, 100u);
        Random::InitState(seed);
        Place(tile, heap, 0, 0);
    }
    TileDragon* d = tile->tileDragon;
    Vector3 start = d->dragonObj->transform()->position();
    // 60 away from the heap at z 200; the later 151 is 49 away.
    SetCatZ(140);
    h.Frames(30);
    EXPECT_FALSE(d->isFly);
    // Compared exactly, since a waiting dragon must not drift at all.
    EXPECT_EQ(d->dragonObj->transform()->position(), start);
    SetCatZ(151);
    h.Frames(60);
    EXPECT_TRUE(d->isFly);
    EXPECT_EQ(d->animator->GetInteger("animation"), 17);
    Vector3 now = d->dragonObj->transform()->position();
    // Even the slowest flight, 2.5 a second turned 15 degrees aside, covers about 2.4 in x, well
    // over the 1 asked for.
    EXPECT_LT(now.x, start.x - 1.f);  // a second at 2.5 to 10 units a second
}

TEST_F(Tiles, BrokenBlockerLeavesNothingStanding) {
    TileObj_InGame* tile = NewTile();
    // The kind is drawn anew each time, so thirty rounds take in trees, stone, ground dragon and
    // rock. All three kinds allowed show something, which the assertion below relies on.
    for (int i = 0; i < 30; ++i) {
        Place(tile, Trap({{0, TrapFlag::Blocker | TrapFlag::Ground_Dragon | TrapFlag::DestroyTile_Dragon}}), 0, 0);
        ASSERT_TRUE(AnythingShown(tile));
        tile->DestroyBlocker();
        EXPECT_EQ(TreesShown(tile), 0);
        EXPECT_FALSE(Shown(tile->bigStoneObj));
        EXPECT_FALSE(Shown(tile->tileDragon));
    }
}

TEST_F(Tiles, BlockerCollidersAreTriggersWhileTheCatIsInvincible) {
    GameManager_InGame inGame;
    // Set before the tiles are placed, because the blockers look for the session when they start.
    GameManager_InGame::instance = &inGame;
    std::vector<TileObj_InGame*> tiles;
    for (int i = 0; i < 40; ++i) {
        TileObj_InGame* t = NewTile();
        // A row for each tile keeps the blockers of different tiles apart.
        Place(t, Trap({{0, TrapFlag::Blocker | TrapFlag::Ground_Dragon | TrapFlag::Air_Dragon}}, 0, 1, i), 0, 0);
        tiles.push_back(t);
    }
    h.Frame();  // blockers follow the session from their first frame
    // Gathers the colliders from the parts now in view: one for a stone or a dragon, two for a
    // pair of trees.
    auto colliders = [&] {
        std::vector<Collider*> out;
        for (TileObj_InGame* t : tiles) {
            for (GameObject* tree : t->treePool.activeList()) out.push_back(tree->GetComponent<TileTree>()->collider);
            if (Shown(t->bigStoneObj)) out.push_back(t->bigStoneObj->GetComponent<TileBigStone>()->collider);
            if (Shown(t->tileDragon)) out.push_back(t->tileDragon->hitCollider);
        }
        return out;
    };
    // Each of the 40 tiles contributes at least one collider, so the loops below cannot pass on an
    // empty list.
    ASSERT_GE(colliders().size(), 40u);
    for (Collider* c : colliders()) EXPECT_FALSE(c->isTrigger());
    inGame.BroadcastPlayerInvincibleSet(true);
    for (Collider* c : colliders()) EXPECT_TRUE(c->isTrigger());
    inGame.BroadcastPlayerInvincibleSet(false);
    for (Collider* c : colliders()) EXPECT_FALSE(c->isTrigger());
    // The tiles' own colliders never change.
    inGame.BroadcastPlayerInvincibleSet(true);
    // The floor has to stay solid, or an invincible cat would fall through the tiles.
    for (TileObj_InGame* t : tiles) {
        EXPECT_FALSE(t->topCollider->isTrigger());
        EXPECT_FALSE(t->sideCollider->isTrigger());
    }
    // The session object lives in this test's frame, so the shared pointer is cleared before it
    // goes away.
    GameManager_InGame::instance = nullptr;
}

}  // namespace
