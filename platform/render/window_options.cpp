/*
 * Reads the window flags from a command line and picks a default window size. FromArgs works on
 * copies of the options and arguments and commits both only at the end, so a bad flag leaves the
 * caller's data as it was.
 */
#include "platform/render/window_options.h"

#include <algorithm>
#include <cmath>

#include "platform/base/strings.h"

namespace platform {

namespace {
// Accepts exactly two whole numbers from 16 to 16384 and writes w and h only when both pass.
bool ParseSize(const std::string& text, int& w, int& h) {
    auto parts = Split(text, 'x');
    if (parts.size() != 2) return false;
    auto a = ParseInt(parts[0]), b = ParseInt(parts[1]);
    if (!a || !b || *a < 16 || *b < 16 || *a > 16384 || *b > 16384) return false;
    w = static_cast<int>(*a);
    h = static_cast<int>(*b);
    return true;
}
}  // namespace

bool WindowOptions::FromArgs(std::vector<std::string>& args, WindowOptions& out, std::string* error) {
    auto fail = [&](const std::string& msg) {
        if (error) *error = msg;
        return false;
    };
    std::vector<std::string> rest;
    // Starts from the caller's values, so options without a flag keep them.
    WindowOptions o = out;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so the value is not read as a flag; null
        // when the flag came last.
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        if (a == "--screenshot") {
            const std::string* v = value();
            if (!v || v->empty() || StartsWith(*v, "--")) return fail("--screenshot needs a file path");
            o.screenshotPath = *v;
            o.fixedStep = true;
        } else if (a == "--screenshot-frame" || a == "--frames") {
            const std::string* v = value();
            auto n = v ? ParseInt(*v) : std::nullopt;
            if (!n || *n < 1 || *n > 100000000) return fail(a + " needs a whole number from 1");
            (a == "--frames" ? o.maxFrames : o.screenshotFrame) = static_cast<int>(*n);
        } else if (a == "--window-size") {
            const std::string* v = value();
            int w = 0, h = 0;
            if (!v || !ParseSize(*v, w, h)) return fail("--window-size needs WIDTHxHEIGHT, e.g. 720x1280");
            o.width = w;
            o.height = h;
        } else if (a == "--fullscreen") {
            o.fullScreen = true;
        } else if (a == "--no-vsync") {
            o.vsync = false;
        } else if (a == "--fixed-step") {
            o.fixedStep = true;
        } else {
            rest.push_back(a);
        }
    }
    args = std::move(rest);
    out = o;
    return true;
}

void WindowOptions::FitToDesktop(int desktopWidth, int desktopHeight, int& width, int& height) {
    width = 450;
    height = 800;
    if (desktopWidth <= 0 || desktopHeight <= 0) return;
    // Leave room for panels and the title bar.
    float availW = float(desktopWidth) * 0.95f, availH = float(desktopHeight) * 0.9f;
    // The leading 1 prevents enlarging. On a 1366x768 desktop the height allows 691.2 / 800 =
    // 0.864, which gives 388x689.
    float scale = std::min({1.f, availW / float(width), availH / float(height)});
    width = std::max(90, static_cast<int>(std::floor(float(width) * scale)));
    // Derived from the rounded width, not scaled on its own, to hold the 9:16 shape.
    height = std::max(160, static_cast<int>(std::floor(float(width) * 16.f / 9.f)));
}

}  // namespace platform
