// The window flags every program shares: parsed out of the command line,
// the rest left in order, bad values refused with a reason, and the default
// window size fitted to the desktop.
#include <gtest/gtest.h>

#include "platform/render/window_options.h"

using namespace platform;

namespace {

TEST(WindowOptionsTest, TakesItsFlagsAndLeavesTheRest) {
    std::vector<std::string> args{"--headless", "--screenshot", "shots/a.png", "--screenshot-frame", "30",
                                  "--window-size", "720x1280", "--no-vsync", "--frames", "90", "--data-dir", "x"};
    WindowOptions o;
    std::string err;
    ASSERT_TRUE(WindowOptions::FromArgs(args, o, &err)) << err;
    // FromArgs edits the list in place, removing each flag it knows along with its value. Unknown
    // flags keep their order, and the value after --data-dir stays with its flag.
    EXPECT_EQ(args, (std::vector<std::string>{"--headless", "--data-dir", "x"}));
    EXPECT_EQ(o.screenshotPath, "shots/a.png");
    EXPECT_EQ(o.screenshotFrame, 30);
    EXPECT_EQ(o.width, 720);
    EXPECT_EQ(o.height, 1280);
    EXPECT_FALSE(o.vsync);
    EXPECT_EQ(o.maxFrames, 90);
    EXPECT_TRUE(o.fixedStep) << "a screenshot steps the game by fixed frames";

    std::vector<std::string> none{"--fullscreen", "--fixed-step"};
    WindowOptions d;
    ASSERT_TRUE(WindowOptions::FromArgs(none, d, &err));
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(d.fullScreen);
    EXPECT_TRUE(d.fixedStep);
    EXPECT_FALSE(d.screenshotRequested());
    // Without a screenshot request the frame number keeps its default of 1.
    EXPECT_EQ(d.screenshotFrame, 1);
}

TEST(WindowOptionsTest, BadValuesAreRefusedAndNothingIsTaken) {
    // The second entry shows that a following flag is not accepted as the missing path. Frame
    // numbers start at 1, and window sizes have both a lower and an upper limit.
    const std::vector<std::vector<std::string>> bad{
        {"--screenshot"},
        {"--screenshot", "--fullscreen"},
        {"--screenshot-frame", "0"},
        {"--screenshot-frame", "ten"},
        {"--frames", "-3"},
        {"--window-size", "720"},
        {"--window-size", "720x"},
        {"--window-size", "8x8"},
        {"--window-size", "99999x1280"},
    };
    for (const auto& b : bad) {
        std::vector<std::string> args = b;
        // An unknown flag in front shows that arguments passed over before the error are kept as
        // well.
        args.insert(args.begin(), "--keep");
        WindowOptions o;
        std::string err;
        EXPECT_FALSE(WindowOptions::FromArgs(args, o, &err)) << b[0];
        EXPECT_FALSE(err.empty());
        EXPECT_EQ(args.size(), b.size() + 1) << "args untouched on error";
        EXPECT_FALSE(o.screenshotRequested());
    }
}

TEST(WindowOptionsTest, DefaultSizeIsThePortraitReferenceFittedToTheDesktop) {
    struct Case {
        int dw, dh, w, h;
    };
    // The size never exceeds 450 by 800, however large the desktop. On smaller ones the height
    // shrinks and the width follows at 9 to 16: 689 * 9 / 16 = 387.6, rounded to 388, and 538
    // gives 303. A desktop of 0 by 0 counts as unknown and gets the full size.
    const Case cases[] = {{1920, 1080, 450, 800}, {2560, 1440, 450, 800}, {1366, 768, 388, 689},
                          {800, 600, 303, 538},   {0, 0, 450, 800}};
    for (const Case& c : cases) {
        int w = 0, h = 0;
        WindowOptions::FitToDesktop(c.dw, c.dh, w, h);
        EXPECT_EQ(w, c.w) << c.dw << "x" << c.dh;
        EXPECT_EQ(h, c.h) << c.dw << "x" << c.dh;
        // With a desktop height of 0 there is nothing to fit into, so the comparison is skipped.
        if (c.dh > 0) EXPECT_LE(h, c.dh);
    }
}

}  // namespace
