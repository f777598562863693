#pragma once
// World builders. MapCreator is shared with the map tool; MapCreator_InGame
// streams the run's world map by map ahead of the cat. Nothing is created or
// destroyed during play: tiles, fish and boxes come from pools.
#include <functional>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/game_object.h"
#include "run/object_pool.h"
#include "world/mapdata/map_difficulty.h"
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
    // What Init warms the fish pool to; the game builder sizes it from its
    // map list (FishPoolCapacityFor) so that no fish is made during a run.
    int fishPoolCapacity = 100;

    // The most fish the world can hold at once with this map list: the
    // densest fish layer of any map over every row that can be in the world
    // together (100 rows ahead, the longest map, the rows behind the cat
    // before fish go back), and a whole layer more at each end.
    static int FishPoolCapacityFor(const MapListData& list);

    MapCreator() = default;
    // Copies carry the scene references; pools start empty.
    MapCreator(const MapCreator& o)
        : platform::Component(o), tileParent(o.tileParent), fishParent(o.fishParent), tileTemplate(o.tileTemplate),
          fishTemplate(o.fishTemplate), boxTemplate(o.boxTemplate), fishPoolCapacity(o.fishPoolCapacity) {}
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

    // Id of the trap layer chosen by weight (0 when the map has none), and the
    // fish layer chosen by weight (null when the map has none).
    static int ChooseTrapLayer(const MapData& map);
    static const FishMapData* ChooseFishLayer(const MapData& map);
    // Rows the world advances by after `map`: its mapLength, measured from the
    // tile rows (and stored in the record) when 0 or less; a map that still
    // has no length is logged and counts as one row, so the world moves on.
    static int MeasureMapLength(MapData& map);

protected:
    // The placing routines behind the virtual operations; derived builders
    // wait on them.
    platform::Routine CreateTileListRoutine(const std::vector<TileData>* tiles, bool isCreateImmediately,
                                            int nowMapStartPos, int trapLayer);
    platform::Routine CreateFishRoutine(const std::vector<FishData>* fishList, bool isCreateImmediately,
                                        int nowMapStartPos);
    // One fish or a box in its stead; true if a fish was placed.
    bool PlaceFishOrBox(const FishData& fishData, int nowMapStartPos);
    platform::Routine WarmUpPools(std::function<void()> endCallback);

    int nowMapStartPosition_ = 0;
};

class MapCreator_InGame : public MapCreator {
public:
    // Six difficulty lists, by the distance below which each is used (the
    // lists of MapDifficulty).
    static inline const std::vector<int>& veryEasyMapIdList = MapDifficulty::veryEasyMapIdList;
    static inline const std::vector<int>& easyMapIdList = MapDifficulty::easyMapIdList;
    static inline const std::vector<int>& normalMapIdList = MapDifficulty::normalMapIdList;
    static inline const std::vector<int>& hardMapIdList = MapDifficulty::hardMapIdList;
    static inline const std::vector<int>& veryHardMapIdList = MapDifficulty::veryHardMapIdList;
    static inline const std::vector<int>& superMapIdList = MapDifficulty::superMapIdList;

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
    static constexpr size_t kPlacedMapRoom = 4096;
    std::vector<int> placedMapIds;
    // Where each placed map begins (its row 0 as a world row) and the trap
    // layer it was placed with, in the same order.
    struct PlacedMap {
        int id = 0;
        int startRow = 0;
        int trapLayer = 0;
    };
    std::vector<PlacedMap> placedMaps;

private:
    // Places the next map; false if no map could be found at all.
    bool PlaceNextMap(bool isCreateImmediately);
    bool CreateMapByList(float distance, float maxDistance, const std::vector<int>& list, bool isCreateImmediately);
    // A map for the distance run: the first difficulty list whose limit the
    // distance is below; a drawn id the document lacks falls back to the other
    // ids of that list, then to any map.
    MapData* MapForDistance(float distance);
    MapData* LookUpMap(int id) const;
    float DistanceRun() const;
    platform::Routine CreateBaseRoutine(std::function<void()> callback);
    platform::Routine CreateTileListInGame(const std::vector<TileData>* tiles, bool isCreateImmediately,
                                           int mapLength, int nowMapStartPos, int trapLayer);
    platform::Routine CreateFishInGame(const std::vector<FishData>* fishList, bool isCreateImmediately,
                                       int nowMapStartPos);
    void BuildDecoCluster();
};

// Holds the loaded map list for the game scene.
class InGameMapDataManager : public platform::Component {
public:
    std::string mapTextData;  // the map-list document text (scene data)
    MapListData mapListData;

    // Loads mapTextData (the shipped "maps/MapList" text when it is empty).
    // False, an error in the log and an empty list if the document does not load.
    bool Init();
    MapData* GetMapData(int id);
    MapData* GetRandomMap();

private:
    std::vector<int> randomIds_;  // every id but 1
};

}  // namespace Mewlark
