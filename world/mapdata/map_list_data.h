#pragma once
// In-memory form of the map-list document: every map the world is assembled
// from, its tiles, its alternative trap layers and fish layers.
//
// A map is a grid of cells: x is the lane across the run (-4..4 playable),
// y the height level of a tile (or the height of a fish), z the row along the
// run counted from the map's first row. All members are plain data; the
// records belong to the MapListData that holds them.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"

namespace Mewlark {

enum class TileType : int {
    Normal = 0,
    Trap = 1,
    DecoTile = 2,
    DecoTileTop = 3,
};

// Tile kinds of documents up to version 2 (and of the legacy map text).
enum class TileType_Legacy : int {
    Empty = 0,
    Normal = 1,
    Trap_Blocker = 2,
    Trap_Air_Dragon = 3,
    Trap_Ground_Dragon = 4,
    Trap_Move_Dragon_Start = 5,
    Trap_Move_Dragon_End = 6,
    Trap_DestroyTile_Dragon = 7,
    Trap_DestroyTile_Drop = 8,
    DecoTile = 9,
    DecoTileTop = 10,
};

// Flag set of the trap kinds a tile may carry on one trap layer.
enum class TrapFlag : int {
    None = 0,
    Blocker = 1,
    Air_Dragon = 2,
    Ground_Dragon = 4,
    Move_Dragon_Point = 8,
    DestroyTile_Dragon = 16,
    DestroyTile_Drop = 32,
    All = -1,
};

// Flag set of a tile's side walls.
enum class WallFlag : int {
    None = 0,
    LeftOn = 1,
    RightOn = 2,
    BackOn = 4,
};

constexpr TrapFlag operator|(TrapFlag a, TrapFlag b) { return TrapFlag(int(a) | int(b)); }
constexpr TrapFlag operator&(TrapFlag a, TrapFlag b) { return TrapFlag(int(a) & int(b)); }
constexpr TrapFlag operator~(TrapFlag a) { return TrapFlag(~int(a)); }
constexpr bool HasFlag(TrapFlag set, TrapFlag kind) { return (int(set) & int(kind)) != 0; }
constexpr WallFlag operator|(WallFlag a, WallFlag b) { return WallFlag(int(a) | int(b)); }
constexpr WallFlag operator&(WallFlag a, WallFlag b) { return WallFlag(int(a) & int(b)); }
constexpr bool HasFlag(WallFlag set, WallFlag kind) { return (int(set) & int(kind)) != 0; }

// Integer (x, y) vector of the legacy tile position (lane, row).
struct Vector2Int {
    int x = 0, y = 0;
    constexpr bool operator==(const Vector2Int&) const = default;
};

struct TileData {
    platform::Vector3Int posVec3;           // lane, height level, row
    TileType tileType = TileType::Normal;
    std::map<int, TrapFlag> trapFlag;       // trap layer id -> kinds allowed on that layer
    WallFlag wallFlag = WallFlag::None;
    bool isContinueTile = false;
    int areaIndex = -1;
    // Legacy members (documents up to version 2); read only by the migration.
    Vector2Int pos;                         // lane in x, row in y
    int height = 0;
    TileType_Legacy type = TileType_Legacy::Empty;

    bool operator==(const TileData&) const = default;
};

struct TileMapData {
    std::vector<TileData> tileDataList;
    std::vector<std::vector<TileData>> combineTileList;  // always written empty; nothing reads it

    bool operator==(const TileMapData&) const = default;
};

struct FishData {
    platform::Vector3 posVec3;   // lane, height, row; x and z may be halves
    // Legacy members; read only by the migration.
    platform::Vector2 pos;       // lane in x, row in y
    float height = 0;

    bool operator==(const FishData&) const = default;
};

struct FishMapData {
    int index = 0;
    int genProbability = 1;
    std::vector<FishData> fishDataList;

    bool operator==(const FishMapData&) const = default;
};

struct TrapMapData {
    int id = 0;
    int genProbability = 1;

    bool operator==(const TrapMapData&) const = default;
};

struct MapData {
    int id = 0;
    TileMapData tileMapData;
    std::vector<FishMapData> fishMapDataList;
    std::vector<TrapMapData> trapMapDataList;
    // Rows by which the world advances after this map; 0 or less: not yet known.
    int mapLength = 0;
    // Candidates for the next map; 0 means "chosen by the distance run".
    std::vector<int> nextMapList{0};

    bool operator==(const MapData&) const = default;
};

// Where and why a document could not be read. line and column are 1-based
// (column counted in bytes); member is the path of the member being read,
// such as "mapDataList.7.tileMapData.tileDataList[2].tileType".
struct MapDocumentError {
    int line = 0;
    int column = 0;
    std::string member;
    std::string message;

    std::string ToString() const;
};

struct MapListData {
    static constexpr int Version = 3;

    int version = Version;
    std::map<int, MapData> mapDataList;

    // Reads a document and brings it up to version 3 (a version above 3 is
    // refused). Text that is not JSON or
    // whose values do not fit the members gives nullopt (nothing partial) and,
    // if `error` is given, where and why.
    static std::optional<MapListData> Load(std::string_view text, MapDocumentError* error = nullptr);

    // The document as JSON text (version 3 layout; one tile, fish or trap layer
    // per line).
    std::string ToJson() const;

    bool operator==(const MapListData&) const = default;
};

}  // namespace Mewlark
