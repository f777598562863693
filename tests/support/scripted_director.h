#pragma once
// The plumbing of a scripted render test: a director steps through numbered
// stages, one step per window frame, logs each stage for the failure message
// and saves screenshots by name under build/screenshots/. The script itself
// (Step()) is the test's own, in a class derived from this one.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/time.h"
#include "platform/render_gl/window.h"
#include "tests/support/screenshot.h"

namespace testsupport {

class ScriptedDirector {
public:
    std::filesystem::path dir;
    std::map<std::string, std::string> shots;  // name -> file
    std::vector<std::string> log;
    int stage = 0;
    double stageStart = 0;
    bool failed = false;

    ScriptedDirector() {
        dir = std::filesystem::path(MEWLARK_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(dir);
    }

    double Since() const { return platform::Time::realtimeSinceStartup - stageStart; }
    // Logs the stage just done and starts the next one.
    void Advance(const std::string& line) {
        log.push_back(line);
        ++stage;
        stageStart = platform::Time::realtimeSinceStartup;
    }
    void Shoot(const std::string& name) {
        platform::Window* w = platform::Window::current();
        if (!w) return;
        w->Render();
        std::string path = (dir / (name + ".png")).string();
        std::filesystem::remove(path);
        if (w->SaveScreenshot(path)) shots[name] = path;
    }
    void Fail(const std::string& why) {
        log.push_back("FAILED: " + why);
        failed = true;
        platform::App::Quit();
    }
    std::string Story() const {
        std::string story;
        for (const auto& l : log) story += l + "\n";
        return story;
    }
    // Reads the screenshot `name` took, a full 720x1280 window.
    ::testing::AssertionResult LoadShot(const std::string& name, Picture& pic) const {
        auto it = shots.find(name);
        if (it == shots.end()) return ::testing::AssertionFailure() << name << " was not taken";
        if (!LoadPicture(it->second, pic)) return ::testing::AssertionFailure() << name << " does not read";
        if (pic.w != 720 || pic.h != 1280)
            return ::testing::AssertionFailure() << name << " is " << pic.w << "x" << pic.h << ", not 720x1280";
        return ::testing::AssertionSuccess();
    }
};

// Runs the 720x1280 window in fixed 1/30 s steps, the director's Step() once a
// frame, until the script quits or maxFrames pass. The window's exit code.
template <typename D>
int RunScripted(D& director, int maxFrames) {
    platform::WindowOptions opts;
    opts.width = 720;
    opts.height = 1280;
    opts.fixedStep = true;
    opts.fixedStepSeconds = 1.0 / 30.0;
    opts.maxFrames = maxFrames;
    return platform::RunWindowed(opts, [&] { director.Step(); });
}

}  // namespace testsupport
