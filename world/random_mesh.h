#pragma once
// Puts one mesh of a list, drawn uniformly, on a renderer (nothing for an
// empty list or no renderer).
#include <vector>

#include "platform/core/random.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace Mewlark {

inline void PickRandomMesh(platform::MeshRenderer* renderer, const std::vector<platform::MeshPtr>& meshes) {
    if (!renderer || meshes.empty()) return;
    renderer->mesh = meshes[static_cast<size_t>(platform::Random::Range(0, static_cast<int>(meshes.size()) - 1))];
}

}  // namespace Mewlark
