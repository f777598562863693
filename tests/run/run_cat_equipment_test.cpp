// The run's cat wears the decorations stored for the selected cat, and only
// those: the game scene's cat sets them up when the run does.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/scene_manager.h"
#include "platform/core/test_harness.h"
#include "playerdata/player_data.h"
#include "progression/char_equipment.h"
#include "run/game_manager.h"
#include "run/player_controller.h"
#include "run/run_services.h"
#include "scenes/game/game_scene.h"
#include "tests/runui/run_hud_fixture.h"

using namespace platform;
using namespace Mewlark;

namespace {

// Loads the real game scene once per selected cat and compares the decorations its cat shows with
// the stored ones. Decorations and services are set before the scene loads, because the cat is
// dressed while the run sets itself up. The check then goes from the game manager to its player
// controller and the equipment below it.
TEST(RunCatEquipment, TheRunsCatShowsTheSelectedCatsDecorations) {
    struct Case {
        int cat;
        std::vector<int> shown;
    };
    for (Case c : {Case{2, {CharEquipment::Glasses, CharEquipment::Fork}}, Case{3, {}}}) {
        SCOPED_TRACE(c.cat);
        TestHarness h;
        // Both cases store these for cat 2, so the run with cat 3 also proves that another cat's
        // decorations are not worn.
        PlayerData::CharDecoEquipList[2].SetTo(CharEquipment::Glasses, true);
        PlayerData::CharDecoEquipList[2].SetTo(CharEquipment::Fork, true);
        auto services = std::make_shared<MemoryRunServices>();
        services->selectedChar = c.cat;
        RunServices::Install(services);
        Scenes::GameSceneOptions o;
        o.mapListText = Testing::StraightMaps(40);
        o.hud = false;
        Scenes::RegisterGameScene(o);
        SceneManager::LoadScene(Scenes::kGameScene);
        h.Frames(3);
        GameManager_InGame* gm = GameManager_InGame::instance;
        ASSERT_NE(gm, nullptr);
        std::vector<CharEquipment*> eq;
        gm->playerController->gameObject()->GetComponentsInChildren(eq, true);
        ASSERT_EQ(eq.size(), 1u);
        EXPECT_EQ(eq[0]->charIdx, c.cat);
        // Every slot is compared, not just the expected ones, so an extra decoration fails too.
        for (int t = 0; t < CharEquipment::Max; ++t)
            EXPECT_EQ(eq[0]->IsShown(t), std::find(c.shown.begin(), c.shown.end(), t) != c.shown.end()) << t;
        RunServices::Install(nullptr);
    }
}

}  // namespace
