#pragma once
// Screenshots for render tests: run the windowed engine on the X display in
// $DISPLAY until a frame, save it under build/screenshots/, and read its
// pixels back (top-left origin) to check what a player would see.
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/render_gl/window.h"

namespace testsupport {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    platform::Color At(int x, int y) const {
        const unsigned char* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3];
        return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
    }
    // Share of the pixels of a box (top-left origin) that pass a test.
    template <typename F>
    double Share(int x0, int y0, int x1, int y1, F pred) const {
        long hit = 0, all = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++all) hit += pred(At(x, y)) ? 1 : 0;
        return all ? static_cast<double>(hit) / static_cast<double>(all) : 0;
    }
    // Mean colour of a box (top-left origin).
    platform::Color Mean(int x0, int y0, int x1, int y1) const {
        double r = 0, g = 0, b = 0;
        long n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) {
                platform::Color c = At(x, y);
                r += c.r, g += c.g, b += c.b;
            }
        if (!n) return platform::Color::black();
        return {static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n), 1};
    }
};

inline float Luma(platform::Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// Contrast of two colours as text legibility measures it (relative
// luminance): 4.5 for small text, 3 for large.
inline double ContrastRatio(platform::Color a, platform::Color b) {
    auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    auto lum = [&](platform::Color c) { return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b); };
    double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Reads a PNG (or any picture stb reads) as RGB. False when it can't.
inline bool LoadPicture(const std::string& path, Picture& pic) {
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &pic.w, &pic.h, &n, 3);
    if (!data) return false;
    pic.px.assign(data, data + static_cast<size_t>(pic.w) * static_cast<size_t>(pic.h) * 3);
    stbi_image_free(data);
    return true;
}

// Runs the window (720x1280, fixed steps) until `frame`, saves `name` and
// reads it into `pic`. False when the window or the file failed.
inline bool Shoot(const std::string& name, int frame, Picture& pic) {
    std::filesystem::path dir = std::filesystem::path(MEWLARK_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    std::string path = (dir / name).string();
    std::filesystem::remove(path);
    platform::WindowOptions opts;
    opts.width = 720;
    opts.height = 1280;
    opts.screenshotPath = path;
    opts.screenshotFrame = frame;
    opts.fixedStep = true;
    if (platform::RunWindowed(opts) != 0) return false;
    return LoadPicture(path, pic) && pic.w == 720 && pic.h == 1280;
}

}  // namespace testsupport
