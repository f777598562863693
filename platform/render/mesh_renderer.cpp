/*
 * Ties a mesh and material to a transform: enabling puts the renderer on the shared list,
 * disabling or destroying takes it off, and bounds() builds on the world matrix that
 * localToWorldMatrix() caches.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/render/render_system.h"

namespace platform {

MeshRenderer::MeshRenderer() { RenderSystem::Install(); }

MeshRenderer::MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat)
    : mesh(std::move(m)), material(std::move(mat)) {
    RenderSystem::Install();
}

// The copy shares mesh, material and block with its source, but starts with its own unlinked list
// entry and an empty matrix cache.
MeshRenderer::MeshRenderer(const MeshRenderer& o)
    : Component(o), mesh(o.mesh), material(o.material), block_(o.block_) {}

MeshRenderer::~MeshRenderer() { RenderList<MeshRenderer>::Remove(this); }

Color MeshRenderer::color() const {
    if (block_ && block_->mainColor()) return *block_->mainColor();
    return material ? material->color : Color::white();
}

const Matrix4x4& MeshRenderer::localToWorldMatrix() const {
    const Transform* t = transform();
    // The flag forces the first build, as a transform's version could happen to equal the initial
    // matrixVersion_.
    if (!matrixValid_ || t->version() != matrixVersion_) {
        matrix_ = Matrix4x4::TRS(t->position(), t->rotation(), t->lossyScale());
        matrixVersion_ = t->version();
        matrixValid_ = true;
    }
    return matrix_;
}

Bounds MeshRenderer::bounds() const {
    if (!mesh) return {transform()->position(), {}};
    return mesh->bounds.Transformed(localToWorldMatrix());
}

void MeshRenderer::OnEnable() {
    stillSince_ = -1;
    RenderList<MeshRenderer>::Add(this);
}
void MeshRenderer::OnDisable() { RenderList<MeshRenderer>::Remove(this); }

}  // namespace platform
