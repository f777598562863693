// What the run asks of the player data, answered by the real stores.
#include <gtest/gtest.h>

#include "platform/core/prefs.h"
#include "playerdata/player_data.h"
#include "playerdata/player_data_run_services.h"
#include "playerdata/player_settings.h"
#include "playerdata/skill_data.h"
#include "tests/playerdata/store_fixture.h"

using Mewlark::PlayerData;
using Mewlark::PlayerDataRunServices;
using Mewlark::GlobalData::SkillType;

namespace {

// Adds nothing to the store fixture; it only gives these tests their own suite name.
class RunServicesTest : public testsupport::StoreTest {};

TEST_F(RunServicesTest, TheRunReadsAndWritesThePlayerData) {
    PlayerDataRunServices run;
    EXPECT_EQ(run.FishCount(), 2000);
    run.SetFishCount(2100);
    run.SetMaxMoveRecord(321.5f);
    run.SetCatRescueCount(3);
    EXPECT_EQ(PlayerData::FishCount(), 2100);
    EXPECT_FLOAT_EQ(PlayerData::MaxMoveRecord(), 321.5f);
    EXPECT_EQ(run.CatRescueCount(), 3);
    // Setters queue their writes to the server, so the queue has to be emptied before the row is
    // read.
    Flush();
    EXPECT_EQ(Row("userdata")["CatRescueCount"], 3);

    PlayerData::SetPlayerUpgradeLev(SkillType::FISH_MAGNET, 2);
    // Takes the snapshot at level 2. The later change to 6 reaches the store but not the run,
    // whose argument 2 is FISH_MAGNET as a plain number.
    run.PreloadUpgradeLevels();
    PlayerData::SetPlayerUpgradeLev(SkillType::FISH_MAGNET, 6);
    EXPECT_EQ(run.PreloadedUpgradeLevel(2), 2);  // the levels of the run's start

    Mewlark::SkillData table;
    // Start value 3 plus 4 levels of 0.5 gives the 5 expected below; the price lists can stay
    // empty, since a value does not use them.
    table.skillList[SkillType::FISH_MAGNET] = Mewlark::SkillDataInfo{3.f, 0.5f, {}, {}, {}, 0};
    Mewlark::SkillData::SetInstance(table);
    EXPECT_FLOAT_EQ(run.SkillValue(2, 4), 5.f);
}

TEST_F(RunServicesTest, SettingsAndTheLoadingCover) {
    PlayerDataRunServices run;
    Mewlark::PlayerSettings::SetPlayerControlType(Mewlark::PlayerSettings::ControlType::Joystick);
    Mewlark::PlayerSettings::SetIsFxOn(false);
    EXPECT_EQ(run.ControlType(), Mewlark::RunControlType::Joystick);
    EXPECT_FALSE(run.IsEffectOn());
    std::vector<bool> music;
    // Declared after music, which its handler writes to, so the subscription ends first.
    platform::EventSubscription s(run.onMusicChanged, [&](bool on) { music.push_back(on); });
    Mewlark::PlayerSettings::SetIsMusicOn(false);
    EXPECT_EQ(music, std::vector<bool>{false});

    bool done = false;
    run.LoadingTurnTo(1, [&] { done = true; });  // unwired: at once
    EXPECT_TRUE(done);
    std::vector<float> fades;
    std::function<void()> pending;
    // The wired handler only stores the callback. That shows LoadingTurnTo leaves calling it to
    // the handler: done stays false until pending runs.
    run.loadingTurnTo = [&](float a, std::function<void()> d) {
        fades.push_back(a);
        pending = std::move(d);
    };
    done = false;
    run.LoadingTurnTo(0, [&] { done = true; });
    EXPECT_FALSE(done);
    pending();
    EXPECT_TRUE(done);
    EXPECT_EQ(fades, std::vector<float>{0});
}

}  // namespace
