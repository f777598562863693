#pragma once
// The map tool's tile: shows its type by a coloured cube over it, its
// continue marker in continue-tile mode and a selection marker. It keeps a
// pointer to its record in the document, so edits through it change the
// document.
#include <memory>

#include "maptool/map_tool_obj.h"
#include "platform/core/event.h"
#include "world/tile_obj.h"

namespace platform {
class MeshRenderer;
class MaterialPropertyBlock;
}  // namespace platform

namespace Mewlark::MapTool {

class TileObj_MapTool : public TileObj, public IMapToolObj {
public:
    platform::MeshRenderer* tileOptionCube = nullptr;
    platform::MeshRenderer* saveCube = nullptr;
    platform::GameObject* selectionObj = nullptr;
    std::shared_ptr<platform::MaterialPropertyBlock> materialPropertyBlock;

    // The document record this tile shows (null for the placement cursor) and its position in the list.
    TileData* record = nullptr;
    int recordIndex = -1;

    void RemapReferences(const platform::Remapper& m) override;

    void Init() override;
    void SetData(const TileData& data, int line, int trapLayerId) override;
    void InitTileType(TileType type) override;
    // SetData again from the record, for the current trap layer.
    void Refresh();
    void SetPositionTemp(platform::Vector3Int cell);
    void SetTileTypeTemp(TileType type);

    void OnSelection(bool selected) override;
    platform::Vector3 GetPosData() const override;
    void Reposition(platform::Vector3 pos) override;
    int RecordIndex() const override { return recordIndex; }

    // The option cube's colour as last set (alpha 0.5), and whether it shows.
    platform::Color OptionColor() const { return optionColor_; }
    bool OptionShown() const;
    bool ContinueMarkerShown() const;
    bool Selected() const;

    void Start() override;
    void OnDestroy() override;

private:
    platform::Color optionColor_{0, 0, 0, 0};
    platform::EventHandle trapHandle_ = 0;
    platform::EventHandle modeHandle_ = 0;
    bool subscribed_ = false;
};

}  // namespace Mewlark::MapTool
