/*
 * Collects the lines and meshes asked for during a frame in two process-wide queues, read through
 * Pending and emptied through Clear. An accepted request first runs RenderSystem::Install. Nothing
 * here takes a lock, so a queue must not be used from several threads at once.
 */
#include "platform/render/graphics.h"

#include "platform/render/render_system.h"

namespace platform {

namespace {
std::vector<LineSegment>& LineQueue() {
    static std::vector<LineSegment> q;
    return q;
}
std::vector<DrawMeshCommand>& MeshQueue() {
    static std::vector<DrawMeshCommand> q;
    return q;
}
}  // namespace

void Lines::Draw(Vector3 a, Vector3 b, Color color) {
    RenderSystem::Install();
    LineQueue().push_back({a, b, color});
}
// This is the live queue, not a snapshot: a Draw made while walking it can reallocate the vector
// and invalidate iterators.
const std::vector<LineSegment>& Lines::Pending() { return LineQueue(); }
void Lines::Clear() { LineQueue().clear(); }

void Graphics::DrawMesh(std::shared_ptr<Mesh> mesh, const Matrix4x4& matrix, std::shared_ptr<Material> material,
                        std::shared_ptr<MaterialPropertyBlock> properties, int layer) {
    if (!mesh || !material) return;
    RenderSystem::Install();
    MeshQueue().push_back({std::move(mesh), matrix, std::move(material), std::move(properties), layer});
}
void Graphics::DrawMesh(std::shared_ptr<Mesh> mesh, const Transform* at, std::shared_ptr<Material> material,
                        std::shared_ptr<MaterialPropertyBlock> properties, int layer) {
    // The matrix is worked out right below, so moving the transform later leaves the queued copy
    // where it was.
    if (!at) return;
    DrawMesh(std::move(mesh), Matrix4x4::TRS(at->position(), at->rotation(), at->lossyScale()), std::move(material),
             std::move(properties), layer);
}
const std::vector<DrawMeshCommand>& Graphics::Pending() { return MeshQueue(); }
void Graphics::Clear() { MeshQueue().clear(); }

}  // namespace platform
