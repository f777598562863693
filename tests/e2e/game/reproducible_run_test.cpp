// One seed, one run: the game program played headless twice on one seed gives
// the same report (its timing figures aside), however long signing in and the
// backend's calls take, and whether the player signs up or signs in again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/json.h"
#include "platform/base/strings.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::Json;

// Runs mewlark headless on `dataDir` with `args`; returns the report (null on
// failure, with the program's output in `out`).
Json RunGame(const testsupport::TempFolder& work, const std::string& dataDir, const std::string& args,
             std::string& out) {
    static int n = 0;
    std::string tag = std::to_string(++n);
    std::string report = work.File("report" + tag + ".json"), log = work.File("out" + tag + ".txt");
    std::string cmd = std::string(MEWLARK_GAME) + " --headless --data-dir " + dataDir + " --report " + report +
                      " --set ads.desktop.auto_close=true " + args + " > " + log + " 2>&1";
    int rc = std::system(cmd.c_str());
    out = platform::ReadTextFile(log);
    bool ok = false;
    std::string text = platform::ReadTextFile(report, &ok);
    if (rc != 0 || !ok) return Json();
    return Json::parse(text, nullptr, false);
}

// The figures that measure the machine, not the run: frame times, and the
// allocation counts, which also count what the storage engine does inside
// the blocking calls the frames make (its page cache and locks move with the
// backend's own thread).
Json WithoutTiming(Json r) {
    r.erase("frameCostMs");
    r.erase("allocationsPerFrame");
    if (r.contains("autopilot")) r["autopilot"].erase("thinkingMsPerFrame");
    return r;
}

struct Case {
    const char* name;
    const char* run;          // the run itself (seed, input, length)
    const char* secondSetup;  // how the second run's backend differs
    bool sameDataDir;         // the second run signs in again on the first one's data
};

const Case kCases[] = {
    {"autopilot, slow backend", "--autopilot --seed 7 --seconds 40", "--set backend.embedded.delay.ms=25", false},
    {"autopilot, signed in again", "--autopilot --seed 7 --seconds 40", "", true},
    {"game over and its writes, slow backend", "--seed 3 --seconds 30", "--set backend.embedded.delay.ms=25", false},
};

TEST(ReproducibleRun, OneSeedGivesOneReportWhateverSigningInAndTheBackendTake) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder work("mewlark-e2e-repro");
        std::string firstDir = work.File("first"), secondDir = c.sameDataDir ? firstDir : work.File("second");
        std::string out;
        Json first = RunGame(work, firstDir, c.run, out);
        ASSERT_TRUE(first.is_object()) << out;
        Json second = RunGame(work, secondDir, std::string(c.run) + " " + c.secondSetup, out);
        ASSERT_TRUE(second.is_object()) << out;
        Json a = WithoutTiming(first), b = WithoutTiming(second);
        if (c.sameDataDir) {
            // The stored values carry the first run's earnings.
            for (Json* r : {&a, &b}) r->erase("playerData");
        }
        EXPECT_EQ(a.dump(2), b.dump(2));
        EXPECT_GT(first.value("distance", 0.0), 20.0);  // a run that went somewhere
    }
}

}  // namespace
