/*
 * Collects coloured, placed meshes in a list and turns that list into something drawable. Add and
 * AddModel only record parts, so nothing is merged or created until a Build method runs. BuildMesh
 * bakes placements and colours into one vertex array, while BuildObject keeps a child object per
 * part. The materials come from function-level caches shared by all builders.
 */
#include "platform/render/model_builder.h"

#include <cmath>
#include <map>
#include <tuple>

#include "platform/render/matrix.h"
#include "platform/render/mesh_renderer.h"

namespace platform {

ModelBuilder& ModelBuilder::Add(std::shared_ptr<Mesh> mesh, Color color, Vector3 position, Vector3 eulerDegrees,
                                Vector3 scale, std::string name) {
    if (!mesh) return *this;
    Part p;
    // The name has to be read before the next line moves the mesh pointer away.
    p.name = name.empty() ? mesh->name : std::move(name);
    p.mesh = std::move(mesh);
    p.color = color;
    p.position = position;
    p.rotation = Quaternion::Euler(eulerDegrees);
    p.scale = scale;
    parts_.push_back(std::move(p));
    return *this;
}

ModelBuilder& ModelBuilder::AddModel(const ModelBuilder& other, Vector3 position, Vector3 eulerDegrees, Vector3 scale) {
    Quaternion r = Quaternion::Euler(eulerDegrees);
    for (const Part& src : other.parts_) {
        Part p = src;
        // Scale first, then rotate, then shift. With scale 2, no rotation and position (0, 1, 0),
        // a part at (1, 0, 0) lands at (2, 1, 0).
        p.position = position + r * Vector3::Scale(scale, src.position);
        p.rotation = (r * src.rotation).Normalized();
        p.scale = Vector3::Scale(scale, src.scale);
        parts_.push_back(std::move(p));
    }
    return *this;
}

std::shared_ptr<Mesh> ModelBuilder::BuildMesh(const std::string& name) const {
    auto m = std::make_shared<Mesh>(name);
    for (const Part& p : parts_) m->Append(*p.mesh, Matrix4x4::TRS(p.position, p.rotation, p.scale), p.color);
    m->RecalculateBounds();
    return m;
}

GameObject* ModelBuilder::BuildMergedObject(const std::string& name, Transform* parent,
                                            std::shared_ptr<Material> material) const {
    GameObject* go = GameObject::Create(name, parent);
    // Each call merges the parts again, so every object gets a mesh of its own. The default
    // material is white because the part colours are already in the vertices.
    go->AddComponent<MeshRenderer>(BuildMesh(name), material ? std::move(material) : VertexColorMaterial());
    return go;
}

GameObject* ModelBuilder::BuildObject(const std::string& name, Transform* parent) const {
    GameObject* root = GameObject::Create(name, parent);
    for (const Part& p : parts_) {
        GameObject* child = GameObject::Create(p.name, root->transform());
        child->transform()->SetLocalPosition(p.position);
        child->transform()->SetLocalRotation(p.rotation);
        child->transform()->SetLocalScale(p.scale);
        // The mesh is shared with the builder, not copied, so editing it later shows in every
        // object built from it.
        child->AddComponent<MeshRenderer>(p.mesh, ColorMaterial(p.color));
    }
    return root;
}

GameObject* ModelBuilder::BuildPart(Transform* parent, const std::string& name, std::shared_ptr<Mesh> mesh, Color color,
                                    Vector3 position, Vector3 eulerDegrees, Vector3 scale) {
    GameObject* g = GameObject::Create(name, parent);
    g->transform()->SetLocalPosition(position);
    g->transform()->SetLocalEulerAngles(eulerDegrees);
    g->transform()->SetLocalScale(scale);
    g->AddComponent<MeshRenderer>(std::move(mesh), ColorMaterial(color));
    return g;
}

std::shared_ptr<Material> ModelBuilder::VertexColorMaterial() {
    static std::shared_ptr<Material> m = Material::Create("VertexColor", Color::white());
    return m;
}

std::shared_ptr<Material> ModelBuilder::ColorMaterial(Color c) {
    static std::map<std::tuple<long, long, long, long>, std::shared_ptr<Material>> cache;
    // Rounding to thousandths gives the map whole numbers to compare. Red values of 0.5 and 0.5001
    // both become 500, and the colour asked for first sets the material.
    auto q = [](float v) { return std::lround(v * 1000.f); };
    auto key = std::make_tuple(q(c.r), q(c.g), q(c.b), q(c.a));
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    auto m = Material::Create("Color", c);
    m->transparent = c.a < 0.999f;
    // The cache keeps its own reference, so a material outlives the renderers using it. Changing a
    // returned material affects everything drawn in that colour.
    cache.emplace(key, m);
    return m;
}

}  // namespace platform
