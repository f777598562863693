/*
 * Gives each non-null renderer the material at the chosen index; an index outside skinMatList
 * changes nothing, so the current skin and nowSkinIndex stay.
 */
#include "platform/render/mesh_renderer.h"
#include "world/dragon_skin_controller.h"

namespace Mewlark {

void DragonSkinController::RemapReferences(const platform::Remapper& m) { m.Remap(rendererList); }

void DragonSkinController::SetSkin(int index) {
    if (index < 0 || index >= static_cast<int>(skinMatList.size())) return;
    nowSkinIndex = index;
    for (platform::MeshRenderer* r : rendererList)
        if (r) r->material = skinMatList[static_cast<size_t>(index)];
}

}  // namespace Mewlark
