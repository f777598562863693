#pragma once
// Meshes: vertex arrays shared by many renderers (held through shared_ptr),
// with builders for the low-poly primitives the game's models are made of.
//
// Winding: a triangle (a, b, c) faces the side that Cross(b - a, c - a)
// points to (clockwise when seen from the front, in the left-handed world).
// Every builder makes outward-facing, centred shapes with unit normals; the
// renderer culls back faces unless a material says it is double-sided.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/render/matrix.h"

namespace platform {

// Axis-aligned box: centre and half size.
struct Bounds {
    Vector3 center;
    Vector3 extents;
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2.f; }
    static Bounds FromMinMax(Vector3 lo, Vector3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
    bool Contains(Vector3 p) const {
        Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    void Encapsulate(Vector3 p);
    // The box holding this box after a transform.
    Bounds Transformed(const Matrix4x4& m) const;
};

enum class MeshTopology { Triangles, Lines };

class Mesh {
public:
    Mesh();
    explicit Mesh(std::string meshName) : Mesh() { name = std::move(meshName); }

    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;  // one per vertex (RecalculateNormals fills them)
    std::vector<Color> colors;     // one per vertex, or empty (white)
    std::vector<Vector2> uv;       // one per vertex, or empty
    std::vector<std::uint32_t> indices;
    MeshTopology topology = MeshTopology::Triangles;
    Bounds bounds;
    // The mesh is a solid that fills its bounds (a tile's slab or column):
    // when still renderers are merged, faces of other meshes pressed flat
    // against it are left out.
    bool fillsBounds = false;
    // Far away (past the draw planner's detail distance, well inside linear
    // fog) the mesh is drawn as `farVersion` (a simpler shape with the same
    // bounds) when it is merged, or not at all when `dropWhenFar` (a small
    // decoration, a blob shadow).
    std::shared_ptr<Mesh> farVersion;
    bool dropWhenFar = false;

    int vertexCount() const { return static_cast<int>(vertices.size()); }
    int triangleCount() const {
        return topology == MeshTopology::Triangles ? static_cast<int>(indices.size() / 3) : 0;
    }

    // Per-vertex normals from the faces (area-weighted), unit length.
    void RecalculateNormals();
    void RecalculateBounds();
    // Call after editing the arrays so the renderer uploads them again
    // (RecalculateBounds does it too).
    void MarkChanged() { ++version_; }
    void Clear();

    // Appends another mesh placed by `m` and tinted (its vertex colours, or
    // white, times tint). Normals follow the transform.
    void Append(const Mesh& other, const Matrix4x4& m, Color tint = Color::white());

    // Unique per mesh object (renderers group by it) and bumped on change.
    std::uint64_t id() const { return id_; }
    std::uint64_t version() const { return version_; }

    // --- builders (all centred on the origin) ---
    static std::shared_ptr<Mesh> Box(Vector3 size);
    // A box with edges rounded by radius (clamped to half the smallest side),
    // each rounding in `segments` steps.
    static std::shared_ptr<Mesh> RoundedBox(Vector3 size, float radius, int segments = 2);
    static std::shared_ptr<Mesh> Sphere(float radius, int segments = 12, int rings = 8);
    // Along y, from -height/2 to height/2, with caps.
    static std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments = 12);
    // Base at -height/2, apex at height/2.
    static std::shared_ptr<Mesh> Cone(float radius, float height, int segments = 12);
    // Along y; height is the whole length, caps included (at least 2 * radius).
    static std::shared_ptr<Mesh> Capsule(float radius, float height, int segments = 12, int rings = 8);
    // Flat, facing up (+y), width along x and depth along z.
    static std::shared_ptr<Mesh> Plane(float width, float depth, int xSegments = 1, int zSegments = 1);
    // Flat, facing -z (towards a camera that looks along +z), in the xy plane.
    static std::shared_ptr<Mesh> Quad(float width, float height);

private:
    std::uint64_t id_;
    std::uint64_t version_ = 1;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace platform
