/*
 * Keeps a placed fish and its data record in step: Reposition writes both, SetPositionTemp moves
 * the fish alone, and the selection state is just the marker object's active flag.
 */
#include "maptool/fish_obj_map_tool.h"

namespace Mewlark::MapTool {
using platform::Vector3;

void FishObj_MapTool::RemapReferences(const platform::Remapper& m) {
    FishObj::RemapReferences(m);
    m.Remap(selectionObj);
}

void FishObj_MapTool::Init(const FishData& fishData, int line) {
    FishObj::Init(fishData, line);
    // Fish come from a pool, so a marker left on by an earlier use is hidden here.
    if (selectionObj) selectionObj->SetActive(false);
}

void FishObj_MapTool::SetPositionTemp(Vector3 pos) { SetPosition(pos, 0); }

void FishObj_MapTool::OnSelection(bool selected) {
    if (selectionObj) selectionObj->SetActive(selected);
}

bool FishObj_MapTool::Selected() const { return selectionObj && selectionObj->activeSelf(); }

Vector3 FishObj_MapTool::GetPosData() const { return data ? data->posVec3 : Vector3{}; }

void FishObj_MapTool::Reposition(Vector3 pos) {
    if (data) data->posVec3 = pos;
    SetPosition(pos, 0);
}

}  // namespace Mewlark::MapTool
