#pragma once
// The map tool's fish: a fish of the world with a selection marker, pointing
// at its record in the selected fish layer.
#include "maptool/map_tool_obj.h"
#include "world/fish_obj.h"

namespace Mewlark::MapTool {

class FishObj_MapTool : public FishObj, public IMapToolObj {
public:
    platform::GameObject* selectionObj = nullptr;
    FishData* data = nullptr;  // the document record (null for the placement cursor)
    int recordIndex = -1;

    void RemapReferences(const platform::Remapper& m) override;

    void Init(const FishData& fishData, int line) override;
    void SetPositionTemp(platform::Vector3 pos);

    void OnSelection(bool selected) override;
    platform::Vector3 GetPosData() const override;
    void Reposition(platform::Vector3 pos) override;
    int RecordIndex() const override { return recordIndex; }
    bool Selected() const;

    // No spinning or bonus look in the editor: the fish stands still where it is put.
    void Update() override {}
};

}  // namespace Mewlark::MapTool
