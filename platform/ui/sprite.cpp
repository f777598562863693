/*
 * Builds sprites of two sorts: shapes and icons described by a kind and parameters, and pictures
 * holding RGBA pixels. Each new sprite takes a fresh id from one counter. The plain rectangle, the
 * circle and each radius of rounded rectangle are created once and shared, while icons and
 * pictures are new objects on each call. Encoded images are decoded to RGBA and pass through the
 * same size check as raw pixels; Named maps a text name to a shape or icon.
 */
#include "platform/ui/sprite.h"

#include <stb_image.h>

#include <atomic>
#include <climits>
#include <map>

#include "platform/base/strings.h"

namespace platform::ui {
namespace {
// Ids start at 1, and the atomic increment keeps them distinct across threads.
std::uint64_t NextId() {
    static std::atomic<std::uint64_t> n{0};
    return ++n;
}
const std::vector<std::uint8_t>& NoPixels() {
    static const std::vector<std::uint8_t> none;
    return none;
}
}  // namespace

SpritePtr Sprite::Rect() {
    static SpritePtr s = [] {
        auto p = std::shared_ptr<Sprite>(new Sprite());
        p->kind_ = Kind::Rect;
        p->name_ = "rect";
        p->id_ = NextId();
        // The empty deleter is needed because the vector is a static object that must not be
        // deleted. Pointing at it keeps pixels_ non-null for sprites without a picture.
        p->pixels_ = std::shared_ptr<const std::vector<std::uint8_t>>(&NoPixels(), [](auto*) {});
        return p;
    }();
    return s;
}

// The cache holds its sprites for the life of the program. Its key is the exact radius, but the
// name is built from the whole part: 8.5 and 8 are separate sprites, both named from 8.
SpritePtr Sprite::RoundedRect(float radius) {
    // One sprite per radius, like a set of sliced panel sprites.
    static std::map<float, SpritePtr> cache;
    auto it = cache.find(radius);
    if (it != cache.end()) return it->second;
    auto p = std::shared_ptr<Sprite>(new Sprite());
    p->kind_ = Kind::RoundedRect;
    p->radius_ = radius;
    p->name_ = "rounded:" + FormatN0(static_cast<long long>(radius));
    p->id_ = NextId();
    p->pixels_ = std::shared_ptr<const std::vector<std::uint8_t>>(&NoPixels(), [](auto*) {});
    cache[radius] = p;
    return p;
}

SpritePtr Sprite::Circle() {
    static SpritePtr s = [] {
        auto p = std::shared_ptr<Sprite>(new Sprite());
        p->kind_ = Kind::Circle;
        p->name_ = "circle";
        p->id_ = NextId();
        p->pixels_ = std::shared_ptr<const std::vector<std::uint8_t>>(&NoPixels(), [](auto*) {});
        return p;
    }();
    return s;
}

// Not cached: two calls with the same name give sprites with different ids.
SpritePtr Sprite::Icon(std::string_view name, Vector2 nativeSize) {
    auto p = std::shared_ptr<Sprite>(new Sprite());
    p->kind_ = Kind::Icon;
    p->icon_ = std::string(name);
    p->name_ = "icon:" + p->icon_;
    p->native_ = nativeSize;
    p->id_ = NextId();
    p->pixels_ = std::shared_ptr<const std::vector<std::uint8_t>>(&NoPixels(), [](auto*) {});
    return p;
}

// Takes tightly packed rows of four bytes per pixel, so 2x3 needs exactly 24 bytes; another length
// or a side of zero or less returns null. Widening to size_t before multiplying avoids int
// overflow.
SpritePtr Sprite::FromRGBA(int width, int height, std::vector<std::uint8_t> rgba, std::string name) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return nullptr;
    auto p = std::shared_ptr<Sprite>(new Sprite());
    p->kind_ = Kind::Pixels;
    p->name_ = std::move(name);
    p->pw_ = width;
    p->ph_ = height;
    p->native_ = {static_cast<float>(width), static_cast<float>(height)};
    p->pixels_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba));
    p->id_ = NextId();
    return p;
}

// On failure returns null and, if error is given, writes the reason there; on success error is
// left untouched.
SpritePtr Sprite::FromEncoded(std::string_view bytes, std::string name, std::string* error) {
    auto fail = [&](std::string why) -> SpritePtr {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (bytes.empty()) return fail("no image data");
    // stb_image takes the length as an int, so a longer buffer must be refused before the cast
    // below.
    if (bytes.size() > static_cast<size_t>(INT_MAX)) return fail("image data too large");
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, n = 0;
    // Check the size before decoding, so a hostile header cannot ask for
    // gigabytes.
    if (!stbi_info_from_memory(data, len, &w, &h, &n)) return fail(stbi_failure_reason() ? stbi_failure_reason() : "not an image");
    if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide)
        return fail("image is " + std::to_string(w) + "x" + std::to_string(h) + ", larger than " +
                    std::to_string(kMaxPictureSide) + " on a side");
    // The final 4 requests RGBA whatever the source holds; n still reports the source's own
    // channel count, so the copy below uses 4 and not n.
    stbi_uc* px = stbi_load_from_memory(data, len, &w, &h, &n, 4);
    if (!px) return fail(stbi_failure_reason() ? stbi_failure_reason() : "cannot decode the image");
    std::vector<std::uint8_t> rgba(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(px);
    return FromRGBA(w, h, std::move(rgba), std::move(name));
}

// "rounded:12.5" gives a radius of 12.5, while a negative or unparsable radius returns null. The
// size test refuses "icon:" with nothing after it.
SpritePtr Sprite::Named(std::string_view name) {
    if (name == "rect") return Rect();
    if (name == "circle") return Circle();
    if (StartsWith(name, "rounded:")) {
        auto r = ParseDouble(name.substr(8));
        if (!r || *r < 0) return nullptr;
        return RoundedRect(static_cast<float>(*r));
    }
    if (StartsWith(name, "icon:") && name.size() > 5) return Icon(name.substr(5));
    return nullptr;
}

}  // namespace platform::ui
