// A normal start and run log nothing an operator has to look at: no warning
// in the log file, whether the player signs up or signs in again, plays with
// the autopilot or runs into a game over. Routine traffic (table writes,
// sends) is at debug and stays out of the file unless log.level asks for it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/strings.h"
#include "tests/support/temp_folder.h"

namespace {

int RunGame(const std::string& dataDir, const std::string& args) {
    std::string cmd = std::string(MEWLARK_GAME) + " --headless --data-dir " + dataDir +
                      " --report " + dataDir + "/report.json --set ads.desktop.auto_close=true " + args +
                      " > /dev/null 2>&1";
    return std::system(cmd.c_str());
}

// The lines of `log` at `level` ("warning", "error", "debug").
std::vector<std::string> LinesAt(const std::string& log, const std::string& level) {
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find(" [" + level + "] ") != std::string::npos) out.push_back(line);
    return out;
}

}  // namespace

TEST(QuietLog, ANormalStartAndRunLogNoWarning) {
    testsupport::TempFolder work("mewlark-e2e-log");
    const std::string dir = work.File("data");
    const char* runs[] = {
        "--autopilot --seed 2 --seconds 20",  // signs up as a new guest
        "--seed 3 --seconds 30",              // signs in again; a game over and its writes
    };
    for (const char* run : runs) ASSERT_EQ(RunGame(dir, run), 0) << run;
    bool ok = false;
    std::string log = platform::ReadTextFile(dir + "/mewlark.log", &ok);
    ASSERT_TRUE(ok);
    ASSERT_NE(log.find("[info] backend: initialised"), std::string::npos);  // the log is the game's
    EXPECT_EQ(LinesAt(log, "warning"), std::vector<std::string>{});
    EXPECT_EQ(LinesAt(log, "debug"), std::vector<std::string>{});  // not asked for
    EXPECT_EQ(LinesAt(log, "error"), std::vector<std::string>{});  // errors are faults

    // With log.level=debug the routine traffic is in the file, at debug.
    ASSERT_EQ(RunGame(dir, "--seed 3 --seconds 30 --set log.level=debug"), 0);
    log = platform::ReadTextFile(dir + "/mewlark.log");
    std::vector<std::string> debug = LinesAt(log, "debug");
    ASSERT_FALSE(debug.empty());
    bool tableWrite = false;
    for (const std::string& line : debug)
        tableWrite = tableWrite || line.find("UpdateDataEnqueue userdata ") != std::string::npos;
    EXPECT_TRUE(tableWrite);
    EXPECT_EQ(LinesAt(log, "warning"), std::vector<std::string>{});
}
