// Runs the game program headless, as scripts/play --headless does, and reads
// its report: the autopilot on seed 1 gets past 1,000 m, and a scripted run
// reports what it played.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/base/json.h"
#include "platform/base/strings.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs mewlark with `args`; returns its exit code and the report it wrote.
int RunGame(const std::string& args, const std::string& dir, platform::Json& report) {
    std::string reportPath = dir + "/report.json";
    std::string cmd = std::string(MEWLARK_GAME) + " --headless --data-dir " + dir + "/data --report " + reportPath +
                      " --set ads.desktop.auto_close=true " + args + " > " + dir + "/out.txt 2>&1";
    int rc = std::system(cmd.c_str());
    bool ok = false;
    std::string text = platform::ReadTextFile(reportPath, &ok);
    if (ok) report = platform::Json::parse(text, nullptr, false);
    return rc;
}
}  // namespace

TEST(HeadlessGame, AutopilotOnSeedOneRunsPastOneThousandMetres) {
    testsupport::TempFolder folder("mewlark-e2e-autopilot");
    const std::string& dir = folder.path();
    platform::Json r;
    ASSERT_EQ(RunGame("--autopilot --seed 1 --max-distance 1000 --seconds 400", dir, r), 0);
    ASSERT_TRUE(r.is_object()) << platform::ReadTextFile(dir + "/out.txt");
    EXPECT_GE(r.value("distance", 0.0), 1000.0);
    EXPECT_TRUE(r["gameOver"].is_null()) << r["gameOver"].dump();  // it stopped at the distance, alive
    for (const char* key : {"fish", "goldFish", "rescuedCats", "mapsPlaced", "frames", "playerData", "frameCostMs",
                            "allocationsPerFrame"})
        EXPECT_TRUE(r.contains(key)) << key;
    EXPECT_GT(r["mapsPlaced"].size(), 10u);
    EXPECT_EQ(r["mapsPlaced"][0], 1);  // every run starts on map 1
    EXPECT_GT(r.value("fish", 0), 0);
    // Stopped while still running: nothing is credited before a game over.
    EXPECT_EQ(r["playerData"].value("FishCount", 0), 2000);
    EXPECT_FLOAT_EQ(r["playerData"].value("MaxMoveRecord", -1.f), 0.f);
    std::filesystem::remove_all(dir);
}

TEST(HeadlessGame, WithNoInputTheCatRunsIntoTheFirstObstacleAndTheReportSaysHow) {
    testsupport::TempFolder folder("mewlark-e2e-noinput");
    const std::string& dir = folder.path();
    platform::Json r;
    ASSERT_EQ(RunGame("--seed 1 --seconds 60", dir, r), 0);
    ASSERT_TRUE(r.is_object());
    ASSERT_TRUE(r["gameOver"].is_object());
    std::string cause = r["gameOver"].value("cause", "");
    EXPECT_TRUE(cause == "TileWall" || cause == "Blocker" || cause == "Fall" || cause == "Stuck") << cause;
    EXPECT_FLOAT_EQ(r["gameOver"].value("distance", -1.f), r.value("distance", -2.f));
    // A second run in the same data folder starts from what the first stored.
    platform::Json second;
    ASSERT_EQ(RunGame("--seed 1 --seconds 60", dir, second), 0);
    EXPECT_EQ(second["playerData"].value("FishCount", 0),
              r["playerData"].value("FishCount", 0) + second.value("fish", 0));
    std::filesystem::remove_all(dir);
}

TEST(HeadlessGame, BadOptionsAreRefusedWithAClearMessage) {
    testsupport::TempFolder folder("mewlark-e2e-badopts");
    const std::string& dir = folder.path();
    struct Case {
        const char* args;
        const char* message;
    };
    for (Case c : {Case{"--frames many", "expects a whole number"}, Case{"--maps /nonexistent/maps.json", "cannot read the map file"},
                   Case{"--bogus", "unknown option"}}) {
        platform::Json r;
        EXPECT_NE(RunGame(c.args, dir, r), 0) << c.args;
        EXPECT_NE(platform::ReadTextFile(dir + "/out.txt").find(c.message), std::string::npos) << c.args;
    }
    std::filesystem::remove_all(dir);
}
