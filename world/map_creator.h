#pragma once
// World builders. MapCreator is shared with the map tool; MapCreator_InGame
// streams the run's world map by map ahead of the cat. Nothing is created or
// destroyed during play: tiles, fish and boxes come from pools.
#include <functional>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/game_object.h"
#include "run/object_pool.h"
#include "world/mapdata/map_list_data.h"

namespace Mewlark {

class TileObj;
class FishObj;
class BoxObj;

class MapCreator : public platform::Component {
public:
    // Scene references
    platform::Transform* tileParent = nullptr;
    platform::Transform* fishParent = nullptr;
    platform::GameObject* tileTemplate = nullptr;
    platform::GameObject* fishTemplate = nullptr;
    platform::GameObject* boxTemplate = nullptr;

    ComponentObjectPool<TileObj> mapTilePool;
    ComponentObjectPool<FishObj> fishPool;
    ComponentObjectPool<BoxObj> boxPool;

    MapCreator() = default;
    // Copies carry the scene references; pools start empty.
    MapCreator(const MapCreator& o)
        : platform::Component(o), tileParent(o.tileParent), fishParent(o.fishParent), tileTemplate(o.tileTemplate),
          fishTemplate(o.fishTemplate), boxTemplate(o.boxTemplate) {}
    void RemapReferences(const platform::Remapper& m) override;

    int NowMapStartPosition() const { return nowMapStartPosition_; }

    // Virtual operations
    virtual void Init(std::function<void()> endCallback);
    virtual void CreateMap(MapData* mapData, bool isCreateImmediately);
    virtual void CreateTileList(const std::vector<TileData>& tiles, bool isCreateImmediately, int mapLength,
                                int nowMapStartPos, int trapLayer);
    virtual void CreateFish(const std::vector<FishData>& fishList, bool isCreateImmediately, int nowMapStartPos);
    virtual bool CalcFishToBoxChance(platform::Vector3 fishPos) { return false; }
    virtual void AfterCreateBox() {}

    // Non-virtual operations
    TileObj* CreateTile(const TileData& tileData, int nowMapStartPos, int trapLayerId);
    void CreateFish(const FishData& fishData, int nowMapStartPos);  // one fish (or a box in its stead)
    void RemoveTile(TileObj* tile);
    void RemoveFish(FishObj* fish);
    void RemoveBox(BoxObj* box);
    void RemoveObjInArea(platform::Vector3 center, float width, float length);
    void CreateSafeArea(int nowPlayerZPos);

protected:
    int nowMapStartPosition_ = 0;
};

class MapCreator_InGame : public MapCreator {
public:
    // Six difficulty lists, by the distance below which each is used.
    static const std::vector<int> veryEasyMapIdList, easyMapIdList, normalMapIdList, hardMapIdList,
        veryHardMapIdList, superMapIdList;

    std::vector<int> nextMapIndex;
    int lastBoxCreatePos = 0;
    bool checkBoxCreated = false;
    struct DecoCell {
        int x, height, z, top;
    };
    std::vector<std::vector<DecoCell>> randomDecoTileList;

    void Init(std::function<void()> endCallback) override;
    void CreateMap(MapData* mapData, bool isCreateImmediately) override;
    void CreateTileList(const std::vector<TileData>& tiles, bool isCreateImmediately, int mapLength,
                        int nowMapStartPos, int trapLayer) override;
    void CreateFish(const std::vector<FishData>& fishList, bool isCreateImmediately, int nowMapStartPos) override;
    bool CalcFishToBoxChance(platform::Vector3 fishPos) override;
    void AfterCreateBox() override;

    void CreateBase(std::function<void()> callback);
    void CreateNextMap(bool isCreateImmediately);
    bool CreateMapByList(float distance, float maxDistance, const std::vector<int>& list);
    static int CalcHeight(platform::Vector4 slope, int relativeX, int relativeY, int originHeight);

    // Ids of the maps placed since Init, in order (the headless report lists them).
    std::vector<int> placedMapIds;
};

// Holds the loaded map list for the game scene.
class InGameMapDataManager : public platform::Component {
public:
    std::string mapTextData;  // the map-list document text (scene data)
    MapListData mapListData;

    bool Init();  // false (and an error in the log) if the document does not load
    MapData* GetMapData(int id);
    MapData* GetRandomMap();
};

}  // namespace Mewlark
