// A long run keeps its memory flat only if the pooled tiles' parts cost
// their memory when the pool is filled: trees and stones shown for the
// first time hours into a run (their components joining the frame loop,
// colliders watching their transforms, blockers following the session's
// invincibility, a tile's tree pool handing out its first tree) must
// allocate no more than showing the same parts again. Counted by this
// program's counting allocator, over the same draws twice.
#include <gtest/gtest.h>

#include <vector>

#include "platform/base/alloc_counter.h"
#include "platform/core/random.h"
#include "platform/core/resources.h"
#include "platform/physics/physics.h"
#include "scenes/world/world_templates.h"
#include "tests/world/world_fixture.h"
#include "world/tile_big_stone.h"
#include "world/tile_obj_in_game.h"
#include "world/tile_tree.h"

using namespace platform;
using namespace Mewlark;
using namespace Mewlark::Testing;

namespace {

class FirstShow : public WorldFixture {
protected:
    GameManager_InGame inGame;
    // Tiles all made up front, as the world builder does: the early ones
    // stand for the start of a run (showing their blockers grows the
    // physics' free lists and scratch arrays past what the late ones need),
    // the late ones for tiles whose parts are shown for the first time later.
    std::vector<TileObj_InGame*> early, late;

    void SetUp() override {
        WorldFixture::SetUp();
        GameManager_InGame::instance = &inGame;
        RegisterWorldTemplates();
        GameObject* tmpl = Resources::Load("Templates/Tile");
        ASSERT_NE(tmpl, nullptr);
        GameObject* parent = GameObject::Create("Tiles");
        for (auto* list : {&early, &late})
            for (int i = 0; i < (list == &early ? 96 : 48); ++i) {
                GameObject* g = Instantiate(tmpl, parent->transform());
                g->SetActive(true);
                list->push_back(g->GetComponent<TileObj_InGame>());
            }
        // Each tile placed once as a plain tile where it stays (its data
        // takes its room).
        TileData plain;
        plain.trapFlag = {{0, TrapFlag::Blocker}};
        for (auto* list : {&early, &late})
            for (size_t i = 0; i < list->size(); ++i) {
                plain.posVec3 = Cell(*list, i);
                (*list)[i]->Init();
                (*list)[i]->SetData(plain, 0, 0);
            }
        // Tiles that stay still move to the physics' set of still objects
        // after a few steps, as a run's tiles do.
        h.Frames(10);
    }
    void TearDown() override {
        GameManager_InGame::instance = nullptr;
        WorldFixture::TearDown();
    }

    // Three lanes; the late tiles further along, as they come later.
    platform::Vector3Int Cell(const std::vector<TileObj_InGame*>& tiles, size_t i) const {
        return {static_cast<int>(i % 3) - 1, 1, static_cast<int>(i / 3) + (&tiles == &late ? 40 : 0)};
    }
    // Every tile gets a blocker (two trees or the big stone), from the same
    // draws each time; then a frame (the parts start, the physics takes
    // them in). Answers the allocations made.
    long long ShowBlockers(const std::vector<TileObj_InGame*>& tiles) {
        Random::InitState(21);
        TileData blocker;
        blocker.tileType = TileType::Trap;
        blocker.trapFlag = {{0, TrapFlag::Blocker}};
        const long long a0 = HeapAllocationCount();
        for (size_t i = 0; i < tiles.size(); ++i) {
            blocker.posVec3 = Cell(tiles, i);
            tiles[i]->Init();
            tiles[i]->SetData(blocker, 0, 0);
        }
        h.Frame();
        return HeapAllocationCount() - a0;
    }
    // Takes the blockers back (a tile's Init clears it).
    void Clear(const std::vector<TileObj_InGame*>& tiles) {
        for (TileObj_InGame* t : tiles) t->Init();
        h.Frame();
    }
    static int BlockersShown(const std::vector<TileObj_InGame*>& tiles) {
        int n = 0;
        for (TileObj_InGame* t : tiles)
            n += static_cast<int>(t->treePool.activeList().size()) + (t->bigStoneObj && t->bigStoneObj->activeSelf());
        return n;
    }
};

TEST_F(FirstShow, PooledBlockersShownTheFirstTimeAllocateNoMoreThanShownAgain) {
    ASSERT_NE(HeapAllocationCounter(), nullptr);  // this program counts
    ShowBlockers(early);
    Clear(early);
    const long long first = ShowBlockers(late);
    ASSERT_GE(BlockersShown(late), static_cast<int>(late.size()));
    Clear(late);
    const long long again = ShowBlockers(late);
    EXPECT_EQ(first, again);

    // The parts shown for the first time follow the session's invincibility.
    inGame.BroadcastPlayerInvincibleSet(true);
    for (TileObj_InGame* t : late) {
        for (GameObject* tree : t->treePool.activeList()) EXPECT_TRUE(tree->GetComponent<TileTree>()->collider->isTrigger());
        if (t->bigStoneObj->activeSelf()) EXPECT_TRUE(t->bigStoneObj->GetComponent<TileBigStone>()->collider->isTrigger());
    }
    inGame.BroadcastPlayerInvincibleSet(false);
    for (TileObj_InGame* t : late)
        for (GameObject* tree : t->treePool.activeList()) EXPECT_FALSE(tree->GetComponent<TileTree>()->collider->isTrigger());
}

}  // namespace
