// The game program in a window (on the X display in $DISPLAY: Xvfb with
// Mesa's software renderer under scripts/test): --frames N ends it after N
// frames with exit code 0, as it ends a headless run; a bad count is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/skip.h"
#include "platform/base/strings.h"

namespace {

std::string TempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("mewlark_window_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

TEST(WindowedGame, StopsAfterTheFramesAskedForAndRefusesABadCount) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) MEWLARK_SKIP_OR_FAIL("DISPLAY is not set: no X display to open the window on");
    struct Case {
        const char* args;
        int exitCode;
        const char* says;  // in the program's output ("" : nothing asked)
    };
    const Case cases[] = {
        {"--frames 30", 0, ""},
        {"--frames 30 --no-vsync", 0, ""},
        {"--frames 0", 2, "--frames needs a whole number from 1"},
        {"--frames many", 2, "--frames expects a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string dir = TempDir("frames");
        // `timeout` stands guard: a window that ignores --frames would run on.
        std::string cmd = "LIBGL_ALWAYS_SOFTWARE=1 timeout 120 " + std::string(MEWLARK_GAME) + " --data-dir " + dir +
                          "/data " + c.args + " > " + dir + "/out.txt 2>&1";
        int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        bool ok = false;
        std::string out = platform::ReadTextFile(dir + "/out.txt", &ok);
        if (*c.says) EXPECT_NE(out.find(c.says), std::string::npos) << out;
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
