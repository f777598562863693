// Frames that place nothing allocate nothing: the headless game on the
// shipped maps with the autopilot, heap allocations counted frame by frame by
// this program's counting allocator, summed over the frames after warm-up in
// which the world handed out or took back nothing and began no map (the cat
// runs, jumps, lands and plays its sounds, fish spin, the camera follows).
#include <gtest/gtest.h>

#include <string>

#include "platform/base/alloc_counter.h"
#include "platform/base/config.h"
#include "platform/core/prefs.h"
#include "headless/headless_game.h"
#include "tests/support/temp_folder.h"

using namespace platform;
using namespace Mewlark::Scenes;

namespace {
struct Quiet {
    long long frames = 0;       // quiet frames looked at
    long long allocations = 0;  // made in them
    long long worstFrame = -1;  // the quiet frame with the most
    long long worst = 0;
};

// Plays `seed` twice in this process and counts in the second run: the first
// grows the free lists (pools, physics, coroutine frames) to what the run
// needs at most, so what the second allocates in quiet frames is steady-state
// allocation.
Quiet RunAndCount(std::uint64_t seed, bool hud) {
    testsupport::TempFolder folder("mewlark-quiet");
    SetResourceDir(MEWLARK_SOURCE_DIR "/data");
    SetDataDir(folder.path());
    Config::Load(ResourceDir());
    EXPECT_TRUE(Prefs::Open(folder.File("prefs.sqlite")));
    g_allocationCounter = HeapAllocationCounter();
    HeadlessFrameLog log;
    HeadlessOptions o;
    o.seed = seed;
    o.autopilot = true;
    o.hud = hud;
    o.seconds = 40;
    o.reportFile = folder.File("report.json");
    o.frameLog = &log;
    EXPECT_EQ(RunHeadless(o), 0);
    log = HeadlessFrameLog{};
    EXPECT_EQ(RunHeadless(o), 0);
    Prefs::Open("");
    Quiet q;
    const size_t warm = 420;  // scene start, pool warm-up, base map, countdown, the first steps
    for (size_t i = warm; i < log.allocations.size(); ++i) {
        if (log.worldChanged[i]) continue;
        ++q.frames;
        q.allocations += log.allocations[i];
        if (log.allocations[i] > q.worst) {
            q.worst = log.allocations[i];
            q.worstFrame = static_cast<long long>(i);
        }
    }
    return q;
}
}  // namespace

TEST(QuietFrames, FramesThatPlaceNothingAllocateNothing) {
    // The run HUD's layout groups still allocate when they rebuild, so the
    // run is counted with the HUD left out.
    for (std::uint64_t seed : {1u, 2u, 4u}) {
        SCOPED_TRACE(seed);
        Quiet q = RunAndCount(seed, false);
        EXPECT_GT(q.frames, 300);  // a stretch worth the name
        EXPECT_EQ(q.allocations, 0) << "worst: " << q.worst << " in frame " << q.worstFrame;
    }
}
