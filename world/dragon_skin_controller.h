#pragma once
// Paints a dragon with one of its skins: material `index` of skinMatList on
// every renderer of rendererList.
#include <vector>

#include "platform/core/game_object.h"
#include "platform/render/material.h"

namespace platform {
class MeshRenderer;
}

namespace Mewlark {

class DragonSkinController : public platform::Component {
public:
    std::vector<platform::MeshRenderer*> rendererList;
    std::vector<platform::MaterialPtr> skinMatList;
    int nowSkinIndex = -1;

    void RemapReferences(const platform::Remapper& m) override;
    void SetSkin(int index);
};

}  // namespace Mewlark
