#pragma once
// Building low-poly models from primitives, in one art direction: a soft
// pastel palette, flat shading, the renderer's rim light and fog.
//
//   ModelBuilder b;
//   b.Add(Mesh::Cylinder(0.15f, 1.f, 6), Palette::Bark, {0, 0.5f, 0});
//   b.Add(Mesh::Cone(0.8f, 1.6f, 7), Palette::Leaf, {0, 1.6f, 0});
//   auto treeMesh = b.BuildMesh("Tree");          // one mesh, colours per vertex
//   GameObject* tree = b.BuildObject("Tree");     // or one child renderer per part
//
// A merged mesh is drawn with a white material (ModelBuilder::VertexColorMaterial)
// so that the vertex colours show; a colour override then tints the whole model.
#include <memory>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/game_object.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace platform {

namespace Palette {
// Grounds and nature
inline constexpr Color Grass = Color::FromRGB(0xa8d8a0);
inline constexpr Color Leaf = Color::FromRGB(0x8cc9a0);
inline constexpr Color LeafDark = Color::FromRGB(0x6fae8c);
inline constexpr Color Moss = Color::FromRGB(0xc2dba0);
inline constexpr Color Soil = Color::FromRGB(0xc9a58a);
inline constexpr Color Bark = Color::FromRGB(0xa98470);
inline constexpr Color Sand = Color::FromRGB(0xf1dfbf);
inline constexpr Color Stone = Color::FromRGB(0xb8b7c4);
inline constexpr Color StoneDark = Color::FromRGB(0x9594a6);
inline constexpr Color Water = Color::FromRGB(0x9fd3e6);
// Accents
inline constexpr Color Cream = Color::FromRGB(0xfff4e0);
inline constexpr Color Peach = Color::FromRGB(0xffc9a8);
inline constexpr Color Coral = Color::FromRGB(0xf79f8f);
inline constexpr Color Rose = Color::FromRGB(0xf5b5c8);
inline constexpr Color Lavender = Color::FromRGB(0xc7b8ea);
inline constexpr Color Lilac = Color::FromRGB(0xb49fd9);
inline constexpr Color Sky = Color::FromRGB(0xa7d3f2);
inline constexpr Color Mint = Color::FromRGB(0xb5ead7);
inline constexpr Color Butter = Color::FromRGB(0xffe29a);
inline constexpr Color Gold = Color::FromRGB(0xf6c85f);
inline constexpr Color Charcoal = Color::FromRGB(0x5a5566);
inline constexpr Color Snow = Color::FromRGB(0xfbfbff);
// Atmosphere
inline constexpr Color SkyTop = Color::FromRGB(0x8fc4ec);
inline constexpr Color Horizon = Color::FromRGB(0xdcecf5);
inline constexpr Color Fog = Color::FromRGB(0xdcecf5);
inline constexpr Color SunLight = Color::FromRGB(0xfff1dc);

// A soft variant: blended towards white by amount (0..1).
inline Color Soften(Color c, float amount) { return Color::Lerp(c, Color::white(), amount); }
// Darker by amount (0..1), keeping the hue.
inline Color Shade(Color c, float amount) { return Color::Lerp(c, Color::black(), amount); }
}  // namespace Palette

class ModelBuilder {
public:
    struct Part {
        std::string name;
        std::shared_ptr<Mesh> mesh;
        Color color = Color::white();
        Vector3 position;
        Quaternion rotation;
        Vector3 scale{1, 1, 1};
    };

    // Adds a part placed in the model's space (rotation as Euler degrees).
    ModelBuilder& Add(std::shared_ptr<Mesh> mesh, Color color, Vector3 position = {}, Vector3 eulerDegrees = {},
                      Vector3 scale = {1, 1, 1}, std::string name = {});
    // Adds every part of another builder, placed as a whole.
    ModelBuilder& AddModel(const ModelBuilder& other, Vector3 position = {}, Vector3 eulerDegrees = {},
                           Vector3 scale = {1, 1, 1});
    const std::vector<Part>& parts() const { return parts_; }
    bool empty() const { return parts_.empty(); }

    // One mesh with the parts' colours per vertex.
    std::shared_ptr<Mesh> BuildMesh(const std::string& name = "Model") const;
    // One object holding the merged mesh, drawn with `material` (default: the
    // shared vertex-colour material).
    GameObject* BuildMergedObject(const std::string& name, Transform* parent = nullptr,
                                  std::shared_ptr<Material> material = nullptr) const;
    // An object with one child renderer per part (each part keeps its own
    // transform, so code can move or recolour it); parts of one colour share
    // a material.
    GameObject* BuildObject(const std::string& name, Transform* parent = nullptr) const;
    // One child of `parent` drawing `mesh` in `color` at a placement in the
    // parent's space (rotation as Euler degrees), for hand-placed parts.
    static GameObject* BuildPart(Transform* parent, const std::string& name, std::shared_ptr<Mesh> mesh, Color color,
                                 Vector3 position, Vector3 eulerDegrees = {}, Vector3 scale = {1, 1, 1});

    // The shared white, flat-shaded material for merged models.
    static std::shared_ptr<Material> VertexColorMaterial();
    // A shared flat-shaded material per colour (one per distinct colour).
    static std::shared_ptr<Material> ColorMaterial(Color c);

private:
    std::vector<Part> parts_;
};

}  // namespace platform
