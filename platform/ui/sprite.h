#pragma once
// Sprites: what an Image shows. The game's art is generated, so a sprite is
// either a shape drawn at any size (plain rectangle, rounded rectangle,
// circle, a named vector icon) or a picture (RGBA pixels, e.g. a downloaded
// notice image).
//
//   Sprite::RoundedRect(24)     corners of 24 canvas units at any size
//   Sprite::Circle()            an ellipse filling the rectangle
//   Sprite::Icon("fish")        a vector icon (see icons.h), 64x64 native
//   Sprite::FromRGBA(w, h, px)  a picture, w x h native
//   Sprite::Named("rounded:24"), Sprite::Named("icon:star") ...
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"

namespace platform::ui {

class Sprite;
using SpritePtr = std::shared_ptr<const Sprite>;

class Sprite {
public:
    enum class Kind { Rect, RoundedRect, Circle, Icon, Pixels };

    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    float cornerRadius() const { return radius_; }
    const std::string& icon() const { return icon_; }
    // Native size in canvas units (pixels for pictures); 0 x 0 for shapes
    // that have none.
    Vector2 nativeSize() const { return native_; }
    // Pictures: RGBA8 rows, top row first.
    int pixelWidth() const { return pw_; }
    int pixelHeight() const { return ph_; }
    const std::vector<std::uint8_t>& pixels() const { return *pixels_; }
    // Unique per sprite (texture caches key on it).
    std::uint64_t id() const { return id_; }

    static SpritePtr Rect();
    static SpritePtr RoundedRect(float radius);
    static SpritePtr Circle();
    static SpritePtr Icon(std::string_view name, Vector2 nativeSize = {64, 64});
    static SpritePtr FromRGBA(int width, int height, std::vector<std::uint8_t> rgba, std::string name = "picture");
    // A picture from PNG, JPEG, GIF (first frame) or BMP bytes (a downloaded
    // image). Null, with the reason in `error`, for data that is not such an
    // image or is larger than kMaxPictureSide pixels on a side.
    static SpritePtr FromEncoded(std::string_view bytes, std::string name = "picture", std::string* error = nullptr);
    static constexpr int kMaxPictureSide = 4096;
    // "rect", "circle", "rounded:R", "icon:NAME"; null for an unknown form.
    static SpritePtr Named(std::string_view name);

private:
    Sprite() = default;
    Kind kind_ = Kind::Rect;
    std::string name_;
    float radius_ = 0;
    std::string icon_;
    Vector2 native_{0, 0};
    int pw_ = 0, ph_ = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels_;
    std::uint64_t id_ = 0;
};

}  // namespace platform::ui
