/*
 * Stores texture pixels as four bytes each, converting to and from float colours, and looks up
 * named overrides in a property block. Pixel writes don't touch the texture's version, so an edit
 * to an already uploaded texture needs Apply afterwards.
 */
#include "platform/render/material.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace platform {

namespace {
std::atomic<std::uint64_t> g_nextTextureId{1};
// Rounds to nearest after clamping: 0.5 becomes 127.5, stored as 128.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
}  // namespace

// The buffer is sized from the members, not the arguments, so a size of 0 or less still gives one
// pixel; this relies on width_ and height_ being declared before pixels_. Filling with 255 starts
// it opaque white.
Texture::Texture(int width, int height)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 255),
      id_(g_nextTextureId.fetch_add(1)) {}

void Texture::SetPixel(int x, int y, Color c) {
    // Writes outside the texture are dropped, while GetPixel clamps to the nearest edge pixel.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    pixels_[i] = ToByte(c.r);
    pixels_[i + 1] = ToByte(c.g);
    pixels_[i + 2] = ToByte(c.b);
    pixels_[i + 3] = ToByte(c.a);
}

Color Texture::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    return {pixels_[i] / 255.f, pixels_[i + 1] / 255.f, pixels_[i + 2] / 255.f, pixels_[i + 3] / 255.f};
}

std::shared_ptr<Texture> Texture::Checker(int size, int cells, Color a, Color b) {
    auto t = std::make_shared<Texture>(size, size);
    cells = std::max(1, cells);
    // Integer division can give more squares than asked: size 10 with 4 cells makes squares of 2
    // pixels, so 5 across.
    int cell = std::max(1, size / cells);
    for (int y = 0; y < t->height(); ++y)
        for (int x = 0; x < t->width(); ++x) t->SetPixel(x, y, ((x / cell + y / cell) % 2) ? b : a);
    t->filterPoint = true;
    return t;
}

std::optional<Color> MaterialPropertyBlock::FindColor(const std::string& name) const {
    auto it = colors_.find(name);
    if (it == colors_.end()) return std::nullopt;
    return it->second;
}

float MaterialPropertyBlock::GetFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.f : it->second;
}

}  // namespace platform
