#pragma once
// Materials, textures and per-renderer property overrides.
//
// A Material is shared by many renderers (shared_ptr); renderers that share
// a mesh and a material are drawn together in one instanced call. A
// MaterialPropertyBlock overrides the colour ("_Color") of the renderers it
// is given to without making a new material, so those renderers still batch:
// the colour travels per instance. Several renderers may point at one block
// (the fish share one), and changing the block changes all of them.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/math.h"

namespace platform {

// RGBA8 pixels, rows from the bottom up (as GL reads them).
class Texture {
public:
    Texture(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    std::vector<std::uint8_t>& pixels() { return pixels_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    void SetPixel(int x, int y, Color c);
    Color GetPixel(int x, int y) const;
    // Call after editing the pixels so the renderer uploads them again.
    void Apply() { ++version_; }
    bool filterPoint = false;  // nearest-pixel sampling instead of linear
    bool repeat = true;        // wrap mode

    std::uint64_t id() const { return id_; }
    std::uint64_t version() const { return version_; }

    // Two-colour checker of cells x cells squares.
    static std::shared_ptr<Texture> Checker(int size, int cells, Color a, Color b);

private:
    int width_, height_;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t id_;
    std::uint64_t version_ = 1;
};

class Material {
public:
    Material() = default;
    explicit Material(std::string n, Color c = Color::white()) : name(std::move(n)), color(c) {}

    std::string name;
    Color color = Color::white();     // "_Color"; multiplies vertex colours and texture
    Color emission = Color::black();  // added after lighting (glow)
    std::shared_ptr<Texture> texture;
    // Face normals from the geometry: the low-poly look. Off: the mesh's normals.
    bool flatShading = true;
    bool unlit = false;         // colour as is, no lights (still fogged)
    bool transparent = false;   // alpha-blended, drawn after opaque objects, far to near
    bool doubleSided = false;   // no back-face culling
    bool receiveFog = true;
    float rimStrength = 1.f;    // share of the global rim light this material takes
    float specular = 0.f;       // soft highlight strength (0: none)

    static std::shared_ptr<Material> Create(std::string name, Color c, bool flat = true) {
        auto m = std::make_shared<Material>(std::move(name), c);
        m->flatShading = flat;
        return m;
    }
};

using MaterialPtr = std::shared_ptr<Material>;

class MaterialPropertyBlock {
public:
    static constexpr const char* kColor = "_Color";
    void SetColor(const std::string& name, Color c) {
        colors_[name] = c;
        if (name == kColor) mainColor_ = c;
    }
    void SetFloat(const std::string& name, float v) { floats_[name] = v; }
    std::optional<Color> FindColor(const std::string& name) const;
    Color GetColor(const std::string& name) const { return FindColor(name).value_or(Color::white()); }
    float GetFloat(const std::string& name) const;
    bool HasColor(const std::string& name) const { return colors_.count(name) != 0; }
    bool isEmpty() const { return colors_.empty() && floats_.empty(); }
    void Clear() {
        colors_.clear();
        floats_.clear();
        mainColor_.reset();
    }
    // The "_Color" override, if set (the renderer reads it per instance).
    const std::optional<Color>& mainColor() const { return mainColor_; }

private:
    std::optional<Color> mainColor_;
    std::map<std::string, Color> colors_;
    std::map<std::string, float> floats_;
};

}  // namespace platform
