#pragma once
// A decoration on a tile's top (flowers, mushrooms, tufts): one of several meshes.
#include <vector>

#include "platform/core/game_object.h"
#include "platform/render/mesh.h"

namespace platform {
class MeshRenderer;
}

namespace Mewlark {

class TileDeco : public platform::Component {
public:
    platform::MeshRenderer* meshFilter = nullptr;
    std::vector<platform::MeshPtr> decoMeshList;

    void RemapReferences(const platform::Remapper& m) override;
    // Picks one decoration mesh uniformly.
    void Init();
};

}  // namespace Mewlark
