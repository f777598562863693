#include "platform/ui/sprite.h"

#include <atomic>
#include <map>

#include "platform/base/strings.h"

namespace platform::ui {
namespace {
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
        p->pixels_ = std::shared_ptr<const std::vector<std::uint8_t>>(&NoPixels(), [](auto*) {});
        return p;
    }();
    return s;
}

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
