// The autopilot plays the shipped maps headless, in this process, on seed 1:
// it gets past 1,000 m alive, and the run's report holds what a run reports
// (score, maps, stored values) and the per-frame cost and allocation figures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/alloc_counter.h"
#include "platform/base/config.h"
#include "platform/base/json.h"
#include "platform/base/strings.h"
#include "platform/core/engine.h"
#include "platform/core/prefs.h"
#include "headless/headless_game.h"
#include "tests/support/temp_folder.h"

using namespace platform;
using namespace Mewlark::Scenes;

TEST(AutopilotRun, SeedOneGetsPastOneThousandMetresAndTheReportHoldsTheFrameFigures) {
    testsupport::TempFolder folder("mewlark-autopilot");
    const std::filesystem::path dir = folder.path();
    SetResourceDir(MEWLARK_SOURCE_DIR "/data");
    SetDataDir(dir.string());
    Config::Load(ResourceDir());
    ASSERT_TRUE(Prefs::Open((dir / "prefs.sqlite").string()));
    g_allocationCounter = HeapAllocationCounter();

    HeadlessOptions o;
    o.seed = 1;
    o.autopilot = true;
    o.maxDistance = 1000;
    o.seconds = 300;  // 1,000 m take about 130 s of play
    o.reportFile = (dir / "report.json").string();
    ASSERT_EQ(RunHeadless(o), 0);
    bool ok = false;
    Json r = Json::parse(ReadTextFile(o.reportFile, &ok), nullptr, false);
    ASSERT_TRUE(ok && r.is_object());

    EXPECT_GE(r.value("distance", 0.0), 1000.0);
    EXPECT_TRUE(r["gameOver"].is_null()) << r["gameOver"].dump();  // stopped at the distance, alive
    for (const char* key : {"distance", "fish", "goldFish", "rescuedCats", "mapsPlaced", "frames", "seed", "playerData",
                            "autopilot", "frameCostMs", "allocationsPerFrame"})
        EXPECT_TRUE(r.contains(key)) << key;
    EXPECT_EQ(r["mapsPlaced"][0], 1);
    EXPECT_GT(r["mapsPlaced"].size(), 20u);
    EXPECT_GT(r.value("fish", 0), 0);  // it takes the fish on its way
    EXPECT_GT(r["autopilot"].value("jumps", 0), 10);

    // Frame cost of logic and physics, the autopilot's thinking left out.
    const Json& cost = r["frameCostMs"];
    for (const char* key : {"mean", "p50", "p99", "max"}) ASSERT_TRUE(cost.contains(key)) << key;
    double mean = cost["mean"], p50 = cost["p50"], p99 = cost["p99"], max = cost["max"];
    EXPECT_GT(p50, 0.0);
    EXPECT_LE(p50, p99);
    EXPECT_LE(p99, max);
    EXPECT_LE(mean, max);
    EXPECT_GT(r["autopilot"].value("thinkingMsPerFrame", 0.0), 0.0);

    // Allocations after warm-up, counted by this program's allocator.
    const Json& allocs = r["allocationsPerFrame"];
    long long frames = r.value("frames", 0LL);
    EXPECT_GT(allocs.value("frames", 0LL), frames / 2);
    EXPECT_LE(allocs.value("framesWithNone", -1LL), allocs.value("frames", 0LL));
    EXPECT_GE(allocs.value("mean", -1.0), 0.0);
}

// The human model differs from the perfect planner only by its settings: with
// the perfect one's look-ahead, no reaction time and no timing error it plays
// the very same run; with a short look-ahead or late keys it dies sooner, and
// its game over says where.
TEST(AutopilotRun, TheHumanSkillIsThePerfectPlannerLimitedByItsSettings) {
    testsupport::TempFolder folder("mewlark-autopilot-human");
    const std::filesystem::path dir = folder.path();
    SetResourceDir(MEWLARK_SOURCE_DIR "/data");
    SetDataDir(dir.string());
    Config::Load(ResourceDir());
    ASSERT_TRUE(Prefs::Open((dir / "prefs.sqlite").string()));

    auto play = [&](const std::string& skill, int lookRows, int reactionMs, int timingMs) {
        Config::Set("autopilot.human.look_rows", std::to_string(lookRows));
        Config::Set("autopilot.human.reaction_ms", std::to_string(reactionMs));
        Config::Set("autopilot.human.timing_error_ms", std::to_string(timingMs));
        Engine::Get().Reset();
        HeadlessOptions o;
        o.seed = 3;
        o.autopilot = true;
        o.autopilotSkill = skill;
        o.maxDistance = 600;
        o.seconds = 120;
        o.reportFile = (dir / "report.json").string();
        EXPECT_EQ(RunHeadless(o), 0);
        bool ok = false;
        Json r = Json::parse(ReadTextFile(o.reportFile, &ok), nullptr, false);
        EXPECT_TRUE(ok && r.is_object());
        return r;
    };
    Json perfect = play("perfect", 14, 250, 0);
    ASSERT_TRUE(perfect["gameOver"].is_null()) << perfect["gameOver"].dump();
    Json same = play("human", 30, 0, 0);
    EXPECT_EQ(same.value("frames", 0LL), perfect.value("frames", -1LL));
    EXPECT_EQ(same["autopilot"].value("jumps", 0), perfect["autopilot"].value("jumps", -1));
    struct Case {
        const char* name;
        int lookRows, reactionMs, timingMs;
    };
    for (Case c : {Case{"four rows ahead", 4, 0, 0}, Case{"keys up to a fifth of a second late", 30, 0, 200}}) {
        SCOPED_TRACE(c.name);
        Json r = play("human", c.lookRows, c.reactionMs, c.timingMs);
        ASSERT_TRUE(r["gameOver"].is_object()) << "alive at " << r.value("distance", 0.0) << " m";
        EXPECT_LT(r.value("distance", 1e9), 600.0);
        EXPECT_TRUE(r["gameOver"]["place"].contains("map")) << r["gameOver"].dump();
    }
    Config::Clear();
}
