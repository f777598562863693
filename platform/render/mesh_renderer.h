#pragma once
// Draws a mesh with a material at its object's transform, while the object is
// active and the renderer enabled.
#include <cstdint>
#include <memory>

#include "platform/core/game_object.h"
#include "platform/render/material.h"
#include "platform/render/matrix.h"
#include "platform/render/mesh.h"
#include "platform/render/render_list.h"

namespace platform {

class DrawPlanner;

class MeshRenderer : public Component {
public:
    MeshRenderer();
    MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> mat);
    MeshRenderer(const MeshRenderer& o);
    ~MeshRenderer() override;

    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;

    // The colour override ("_Color"); many renderers may share one block.
    // Null: the material's own colour.
    void SetPropertyBlock(std::shared_ptr<MaterialPropertyBlock> block) { block_ = std::move(block); }
    const std::shared_ptr<MaterialPropertyBlock>& GetPropertyBlock() const { return block_; }
    bool HasPropertyBlock() const { return block_ != nullptr; }

    // The colour this renderer is drawn with: the override's "_Color" if it has
    // one, else the material's colour.
    Color color() const;

    // Placement (cached until the transform moves).
    const Matrix4x4& localToWorldMatrix() const;
    // World-space box around the mesh.
    Bounds bounds() const;

    void OnEnable() override;
    void OnDisable() override;

    // Every active, enabled renderer.
    static const std::vector<MeshRenderer*>& All() { return RenderList<MeshRenderer>::All(); }

private:
    friend class RenderList<MeshRenderer>;
    friend class DrawPlanner;
    RenderListLink renderLink_;
    std::shared_ptr<MaterialPropertyBlock> block_;
    mutable Matrix4x4 matrix_;
    mutable std::uint32_t matrixVersion_ = 0;
    mutable bool matrixValid_ = false;
    // The draw planner's: the transform version it last saw, and the frame
    // since which the placement has stayed the same (-1: not seen yet).
    mutable std::uint32_t plannedVersion_ = 0;
    mutable long long stillSince_ = -1;
};

}  // namespace platform
