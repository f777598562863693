#pragma once
// How a program's window is opened and run, read from its command line. Kept
// here (headless) so that every program, windowed or not, parses the same
// flags:
//   --screenshot PATH        save frame N as a PNG, then quit
//   --screenshot-frame N     which frame (counted from 1; default 1)
//   --window-size WxH        window size in pixels (default: 450x800, smaller
//                            if the desktop is too small)
//   --fullscreen             start full screen (F11 toggles)
//   --no-vsync               do not wait for the display between frames
//   --fixed-step             advance the game by exactly 1/60 s per frame
//                            (implied by --screenshot, so a frame number always
//                            shows the same moment)
//   --frames N               quit after N frames
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct WindowOptions {
    std::string title = "Mewlark";
    int width = 0;   // 0: fit the 720x1280 reference to the desktop
    int height = 0;
    bool fullScreen = false;
    bool vsync = true;
    bool fixedStep = false;
    double fixedStepSeconds = 1.0 / 60.0;
    std::string screenshotPath;
    int screenshotFrame = 1;
    int maxFrames = 0;  // 0: no limit
    bool hidden = false;  // no visible window (benchmarks may use it)

    bool screenshotRequested() const { return !screenshotPath.empty(); }

    // Takes the flags above out of args (the rest stays, in order). On a bad
    // value: false, `error` says which flag and why, and args keep the bad flag.
    static bool FromArgs(std::vector<std::string>& args, WindowOptions& out, std::string* error);

    // The window size for a desktop area: the reference 720x1280 portrait
    // scaled to the default 450x800, or smaller so that it fits (keeping the
    // 9:16 shape).
    static void FitToDesktop(int desktopWidth, int desktopHeight, int& width, int& height);
};

}  // namespace platform
