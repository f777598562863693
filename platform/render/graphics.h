#pragma once
// Immediate drawing: lines and meshes asked for during a frame are drawn with
// that frame's scene and then forgotten (the queue empties when the next
// frame starts). Used by editors and debug views; headless runs keep the
// queue too, so tests can read what was asked for.
#include <memory>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/game_object.h"
#include "platform/render/material.h"
#include "platform/render/matrix.h"
#include "platform/render/mesh.h"

namespace platform {

struct LineSegment {
    Vector3 a, b;
    Color color;
};

class Lines {
public:
    static void Draw(Vector3 a, Vector3 b, Color color = Color::white());
    static const std::vector<LineSegment>& Pending();
    static void Clear();
};

struct DrawMeshCommand {
    std::shared_ptr<Mesh> mesh;
    Matrix4x4 matrix;
    std::shared_ptr<Material> material;
    std::shared_ptr<MaterialPropertyBlock> properties;
    int layer = 0;
};

// What the last rendered frame cost (written by the windowed renderer).
struct RenderStats {
    int drawCalls = 0;        // GL draw calls of the 3D scene
    int meshDrawCalls = 0;    // of them, those of meshes (the world and its models)
    int instances = 0;        // objects drawn by them
    int triangles = 0;
    int culled = 0;           // renderers (and chunks) outside every camera's view or past the fog
    int chunks = 0;           // merged chunk meshes drawn
    int chunkRebuilds = 0;    // chunk meshes merged again this frame
    int merged = 0;           // still renderers drawn through chunk meshes
    int particles = 0;
    int uiDrawCalls = 0;      // ImGui's draw commands
};

class Graphics {
public:
    static void DrawMesh(std::shared_ptr<Mesh> mesh, const Matrix4x4& matrix, std::shared_ptr<Material> material,
                         std::shared_ptr<MaterialPropertyBlock> properties = nullptr, int layer = 0);
    // At a transform's current placement (its position, rotation and scale).
    static void DrawMesh(std::shared_ptr<Mesh> mesh, const Transform* at, std::shared_ptr<Material> material,
                         std::shared_ptr<MaterialPropertyBlock> properties = nullptr, int layer = 0);
    static const std::vector<DrawMeshCommand>& Pending();
    static void Clear();
    static inline RenderStats lastFrameStats;
};

}  // namespace platform
