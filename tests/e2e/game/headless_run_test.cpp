// Runs the game program headless, as scripts/play --headless does, and reads
// its report: the autopilot on seed 1 gets past 1,000 m, a scripted run
// reports what it played, and whatever ends the program keeps the values.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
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
    // The pools were warmed for the shipped maps: nothing was made while the cat ran.
    ASSERT_TRUE(r["pools"].is_object());
    EXPECT_EQ(r["pools"].value("grownInPlay", -1), 0) << r["pools"].dump();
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

// A game over names where it happened: the map, its row, the lane and what
// stood there. The shipped start map with a blocker across lane 0 of row 12.
TEST(HeadlessGame, AGameOverNamesTheMapRowLaneAndTrap) {
    testsupport::TempFolder dirFolder(std::string("mewlark-e2e-") + "deathplace");
    std::string dir = dirFolder.path();
    bool ok = false;
    platform::Json doc = platform::Json::parse(platform::ReadTextFile(MEWLARK_SOURCE_DIR "/data/maps/MapList.json", &ok));
    ASSERT_TRUE(ok);
    for (platform::Json& t : doc["mapDataList"]["1"]["tileMapData"]["tileDataList"])
        if (t["posVec3"]["x"] == 0 && t["posVec3"]["z"] == 12) {
            t["tileType"] = 1;
            t["trapFlag"] = {{"0", 1}};
        }
    std::string maps = dir + "/maps.json";
    std::ofstream(maps) << doc.dump();
    platform::Json r;
    ASSERT_EQ(RunGame("--seed 1 --seconds 30 --maps " + maps, dir, r), 0);
    ASSERT_TRUE(r["gameOver"].is_object()) << r.dump();
    const platform::Json& g = r["gameOver"];
    EXPECT_EQ(g.value("cause", ""), "Blocker");
    ASSERT_TRUE(g["place"].is_object()) << g.dump();
    EXPECT_EQ(g["place"].value("map", 0), 1);
    EXPECT_EQ(g["place"].value("row", -1), 12);
    EXPECT_EQ(g["place"].value("lane", 9), 0);
    EXPECT_NE(g["place"].value("cell", "").find("blocker"), std::string::npos) << g.dump();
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
                   Case{"--bogus", "unknown option"}, Case{"--autopilot-skill expert", "expects perfect or human"}}) {
        platform::Json r;
        EXPECT_NE(RunGame(c.args, dir, r), 0) << c.args;
        EXPECT_NE(platform::ReadTextFile(dir + "/out.txt").find(c.message), std::string::npos) << c.args;
    }
    std::filesystem::remove_all(dir);
}

namespace {
// The values a start reads from the store: a one-frame run's report.
platform::Json StoredValues(const std::string& dir) {
    platform::Json r;
    EXPECT_EQ(RunGame("--seed 1 --frames 1", dir, r), 0);
    return r.is_object() ? r["playerData"] : platform::Json();
}
}  // namespace

// The program ends in the very frame that credits the game over: what was
// credited is on the store when the next start reads it.
TEST(HeadlessGame, ExitRightAfterGameOverKeepsTheCreditedValues) {
    testsupport::TempFolder probeFolder(std::string("mewlark-e2e-") + "exitprobe");
    std::string probe = probeFolder.path();
    platform::Json full;
    ASSERT_EQ(RunGame("--seed 1 --seconds 60", probe, full), 0);
    ASSERT_TRUE(full["gameOver"].is_object());
    // A run stops 60 frames after its game over.
    long long lastFrame = full.value("frames", 0LL) - 60;
    ASSERT_GT(lastFrame, 0);

    testsupport::TempFolder dirFolder(std::string("mewlark-e2e-") + "exitatgameover");
    std::string dir = dirFolder.path();
    platform::Json r;
    ASSERT_EQ(RunGame("--seed 1 --frames " + std::to_string(lastFrame), dir, r), 0);
    ASSERT_TRUE(r["gameOver"].is_object()) << r.dump();
    ASSERT_GT(r["playerData"].value("FishCount", 0), 2000);
    ASSERT_GT(r["playerData"].value("MaxMoveRecord", 0.0), 0.0);
    platform::Json stored = StoredValues(dir);
    EXPECT_EQ(stored.value("FishCount", -1), r["playerData"].value("FishCount", -2));
    EXPECT_FLOAT_EQ(stored.value("MaxMoveRecord", -1.f), r["playerData"].value("MaxMoveRecord", -2.f));
    std::filesystem::remove_all(probe);
    std::filesystem::remove_all(dir);
}

// SIGTERM and SIGINT end the program as a quit does: the report is written,
// the exit code is 0 and the values are kept.
TEST(HeadlessGame, ATerminationSignalEndsTheRunCleanlyAndKeepsTheValues) {
    for (int sig : {SIGTERM, SIGINT}) {
        testsupport::TempFolder dirFolder(std::string("mewlark-e2e-") + "signal" + std::to_string(sig));
    std::string dir = dirFolder.path();
        int err[2];
        ASSERT_EQ(::pipe(err), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(err[1], 2);
            ::close(err[0]);
            ::close(err[1]);
            std::string data = dir + "/data", report = dir + "/report.json";
            ::execl(MEWLARK_GAME, MEWLARK_GAME, "--headless", "--data-dir", data.c_str(), "--report", report.c_str(),
                    "--seed", "1", "--keep-running", "--frames", "100000", "--trace", "50", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(err[1]);
        // Past the game over (near frame 640), the game-over panel waits.
        std::string output;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (output.find("frame 750 ") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{err[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[4096];
            ssize_t n = ::read(err[0], buf, sizeof buf);
            if (n <= 0) break;
            output.append(buf, static_cast<size_t>(n));
        }
        ASSERT_NE(output.find("frame 750 "), std::string::npos) << output;
        ::kill(pid, sig);
        // Keep draining the pipe so the game never blocks on it.
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            char buf[4096];
            pollfd p{err[0], POLLIN, 0};
            if (::poll(&p, 1, 50) > 0 && ::read(err[0], buf, sizeof buf) <= 0) ::usleep(10000);
        }
        ::close(err[0]);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        bool ok = false;
        platform::Json r = platform::Json::parse(platform::ReadTextFile(dir + "/report.json", &ok), nullptr, false);
        ASSERT_TRUE(ok && r.is_object());
        ASSERT_TRUE(r["gameOver"].is_object());
        platform::Json stored = StoredValues(dir);
        EXPECT_EQ(stored.value("FishCount", -1), r["playerData"].value("FishCount", -2));
        EXPECT_GT(stored.value("MaxMoveRecord", 0.0), 0.0);
        std::filesystem::remove_all(dir);
    }
}
