// Fish and boxes on their real templates: placement, the bonus look and its
// switch, the two box looks, and the removal of objects the cat has left
// behind.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/resources.h"
#include "platform/core/time.h"
#include "platform/render/animator.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "scenes/world/world_templates.h"
#include "tests/world/world_fixture.h"
#include "world/box_obj.h"
#include "world/fish_obj.h"
#include "world/tile_obj.h"

using namespace platform;
using namespace Mewlark;
using namespace Mewlark::Testing;

namespace {

// Runs the cat forward at a steady speed, as its controller records it.
struct CatRunner : Component {
    // Must be set before the first Update, which uses it without a null check.
    PlayerController* cat = nullptr;
    float speed = 12.f;
    // Scaled by the frame time, so the cat covers 12 units a second whatever the frame length.
    // Only z changes.
    void Update() override { cat->PlayerPosition.z += speed * Time::deltaTime; }
};

class Pickups : public WorldFixture {
protected:
    MapCreator* builder = nullptr;

    // The base fixture goes first, and the templates are registered before the pools load them by
    // path. The tile template is a bare inactive object, while fish and boxes use the registered
    // templates.
    void SetUp() override {
        WorldFixture::SetUp();
        RegisterWorldTemplates();
        GameObject* tile = GameObject::Create("TileT");
        tile->AddComponent<TileObj>();
        tile->SetActive(false);
        GameObject* parent = GameObject::Create("World");
        builder = GameObject::Create("Builder")->AddComponent<MapCreator>();
        builder->mapTilePool.Init(tile, parent->transform(), 4);
        builder->fishPool.Init(Resources::Load("Templates/Fish"), parent->transform(), 4);
        builder->boxPool.Init(Resources::Load("Templates/Box"), parent->transform(), 2);
        session.mapCreator = builder;
    }

    // Takes map cells, not world units: Init doubles them when it places the object.
    static FishData At(float x, float y, float z) {
        FishData f;
        f.posVec3 = {x, y, z};
        return f;
    }
    // The line is the map row the cell's z counts from, so world z is (line + z) * 2.
    FishObj* NewFish(FishData f, int line) {
        FishObj* fish = builder->fishPool.GetComponentObject();
        fish->Init(f, line);
        return fish;
    }
    // The scale alone decides the answer. The property block, light range and colours are then
    // expected to agree with it, so a half-switched look fails the test even when the returned
    // value is the one the caller wanted.
    static bool LooksBonus(FishObj* fish) {
        bool bonus = fish->transform()->localScale() == Vector3{1.5f, 1.5f, 1.5f};
        EXPECT_EQ(bonus, fish->meshRenderer->HasPropertyBlock());
        EXPECT_FLOAT_EQ(fish->haloLight->range, bonus ? 1.2f : 0.75f);
        EXPECT_EQ(fish->haloLight->color, bonus ? fish->bonusColor : fish->normalColor);
        if (bonus) EXPECT_EQ(fish->meshRenderer->color(), fish->bonusColor);
        return bonus;
    }
};

TEST_F(Pickups, FishStandsOnItsCellInTheGameAndTwoHigherInTheMapTool) {
    FishObj* fish = NewFish(At(1, 1, 3), 40);
    EXPECT_EQ(fish->transform()->position(), (Vector3{2, 2, 86}));
    EXPECT_FLOAT_EQ(fish->objZPos, 86.f);
    EXPECT_TRUE(fish->CompareTag("Fish"));
    EXPECT_EQ(fish->gameObject()->layer, LayerMask::NameToLayer("Fish"));
    MapToolManager::IsMapTool = true;
    // The same fish is initialised again, so only the map tool flag differs: y goes from 2 to 4
    // while x and z stay.
    fish->Init(At(1, 1, 3), 40);
    EXPECT_EQ(fish->transform()->position(), (Vector3{2, 4, 86}));
    // Half cells stay halves.
    MapToolManager::IsMapTool = false;
    fish->Init(At(-0.5f, 1.5f, 2.5f), 0);
    EXPECT_EQ(fish->transform()->position(), (Vector3{-1, 3, 5}));
}

TEST_F(Pickups, BonusLookAppearsAtOnceAndSwitchesWithinAFrame) {
    session.IsFishBonus = true;
    FishObj* during = NewFish(At(0, 1, 1), 0);
    // No frame has run yet, so Init itself must have applied the look.
    EXPECT_TRUE(LooksBonus(during));
    session.IsFishBonus = false;
    FishObj* before = NewFish(At(1, 1, 1), 0);
    EXPECT_FALSE(LooksBonus(before));
    // One frame is all a fish already placed gets to notice that the flag has changed.
    h.Frame();
    EXPECT_FALSE(LooksBonus(during));
    session.IsFishBonus = true;
    h.Frame();
    EXPECT_TRUE(LooksBonus(before));
    EXPECT_TRUE(LooksBonus(during));
    // One override for every bonus fish.
    EXPECT_EQ(before->meshRenderer->GetPropertyBlock(), during->meshRenderer->GetPropertyBlock());
    session.IsFishBonus = false;
    h.Frame();
    EXPECT_FALSE(LooksBonus(before));
}

TEST_F(Pickups, AllFishSpinInStepOnATwoSecondLoop) {
    FishObj* a = NewFish(At(0, 1, 1), 0);
    h.Seconds(0.7);
    FishObj* b = NewFish(At(1, 1, 1), 0);
    h.Seconds(0.55);
    // The phase comes from the shared clock, not from each fish's placement. A clock time of 1.25
    // s gives 0.625, and a fish placed 0.7 s later must show the same value.
    float expected = static_cast<float>(std::fmod(Time::time, 2.0)) * 0.5f;
    EXPECT_NEAR(a->animator->GetFloat("Normalized Time"), expected, 1e-4f);
    EXPECT_FLOAT_EQ(a->animator->GetFloat("Normalized Time"), b->animator->GetFloat("Normalized Time"));
    EXPECT_EQ(a->animator->GetCurrentAnimatorStateInfo(0).normalizedTime,
              b->animator->GetCurrentAnimatorStateInfo(0).normalizedTime);
}

TEST_F(Pickups, BoxShowsTheLookOfItsKind) {
    BoxObj* box = builder->boxPool.GetComponentObject();
    // The skill box comes round twice on one object, so a look left on by the previous Init would
    // show.
    for (auto kind : {BoxObj::BoxType::SkillBox, BoxObj::BoxType::FishBox, BoxObj::BoxType::SkillBox}) {
        box->Init(At(-1, 1, 4), 10, kind);
        EXPECT_EQ(box->thisType, kind);
        EXPECT_EQ(box->skillItem->activeSelf(), kind == BoxObj::BoxType::SkillBox);
        EXPECT_EQ(box->fishItem->activeSelf(), kind == BoxObj::BoxType::FishBox);
        EXPECT_EQ(box->transform()->position(), (Vector3{-2, 2, 28}));
    }
    EXPECT_TRUE(box->CompareTag("Box"));
}

TEST_F(Pickups, ObjectsLeftBehindGoBackAtTheirTwoSecondCheck) {
    auto* runner = GameObject::Create("Runner")->AddComponent<CatRunner>();
    runner->cat = &cat;
    SetCatZ(100);
    // Each kind, 4 units behind the cat when placed.
    TileObj* tile = builder->mapTilePool.GetComponentObject();
    TileData t;
    t.posVec3 = {0, 1, 48};
    tile->SetData(t, 0, 0);  // z 96
    FishObj* fish = NewFish(At(0, 1, 48), 0);
    BoxObj* box = builder->boxPool.GetComponentObject();
    box->Init(At(0, 1, 48), 0, BoxObj::BoxType::FishBox);
    // World z 400; the cat only reaches about 125 by the time of the check.
    FishObj* ahead = NewFish(At(0, 1, 200), 0);  // far ahead: stays
    const std::vector<MapObj*> behind = {tile, fish, box};

    // The cat is more than 10 past them after half a second, but the first
    // check comes only 2 s after placement.
    h.Seconds(1.9);
    for (MapObj* o : behind) EXPECT_TRUE(o->gameObject()->activeSelf()) << o->gameObject()->name;
    // 2.05 s in total, just beyond the check.
    h.Seconds(0.15);
    for (MapObj* o : behind) EXPECT_FALSE(o->gameObject()->activeSelf()) << o->gameObject()->name;
    EXPECT_TRUE(builder->mapTilePool.activeList().empty());
    // The one fish left in use is the one ahead.
    EXPECT_EQ(builder->fishPool.activeList().size(), 1u);
    EXPECT_TRUE(builder->boxPool.activeList().empty());
    EXPECT_TRUE(ahead->gameObject()->activeSelf());
    // Taken out again, an object gets a fresh check 2 s after it is back.
    FishObj* again = NewFish(At(0, 1, 0), 0);
    h.Seconds(1.9);
    EXPECT_TRUE(again->gameObject()->activeSelf());
    h.Seconds(0.15);
    EXPECT_FALSE(again->gameObject()->activeSelf());
}

TEST_F(Pickups, TheMapToolRemovesNothing) {
    MapToolManager::IsMapTool = true;
    SetCatZ(500);
    FishObj* fish = NewFish(At(0, 1, 0), 0);
    // Long enough for checks at 2, 4 and 6 s, with the fish 500 behind the cat throughout.
    h.Seconds(6.5);
    EXPECT_TRUE(fish->gameObject()->activeSelf());
}

}  // namespace
