/*
 * Turns one comma-separated line of the old map tables into tiles or fish. Both parsers split the
 * line, check field after field with ToInt and GridPoint, and collect into local variables. The
 * first bad field ends the work with nullopt and a message built by LineErrors. The caller's id
 * and next-map variables are written at the very end, so a failed line leaves them as they were.
 */
#include "world/mapdata/legacy_map_text.h"

#include <climits>

#include "platform/base/strings.h"
#include "world/mapdata/map_list_data_extensions.h"

namespace Mewlark {

namespace {

// Builds the failure message of one line.
class LineErrors {
public:
    LineErrors(std::string* out, int lineNumber) : out_(out), line_(lineNumber) {}

    // Field numbers count from 0. The field text is cut to 40 characters plus dots so that a long
    // field cannot swamp the message. The result is always false; the parsers ignore it and return
    // nullopt themselves.
    bool Fail(size_t field, std::string_view fieldText, const std::string& what) {
        if (out_) {
            std::string where = line_ > 0 ? "line " + std::to_string(line_) + ", " : std::string();
            std::string shown(fieldText.substr(0, 40));
            if (fieldText.size() > 40) shown += "...";
            *out_ = where + "field " + std::to_string(field) + " (\"" + shown + "\"): " + what;
        }
        return false;
    }

private:
    std::string* out_;
    int line_;
};

// Checks the range in long long before narrowing, so 3000000000 is refused rather than cut to a
// wrong int. On failure out keeps its old value.
bool ToInt(std::string_view text, int& out) {
    std::optional<long long> v = platform::ParseInt(text);
    if (!v || *v < INT_MIN || *v > INT_MAX) return false;
    out = static_cast<int>(*v);
    return true;
}

// "col|row" of a grid point.
bool GridPoint(std::string_view text, int& column, int& row, std::string& what) {
    // Parts after the second are ignored: 3|5|9 reads as column 3, row 5. When the row fails,
    // column has already been written, so it means nothing after a false result.
    std::vector<std::string> parts = platform::Split(text, '|');
    if (parts.size() < 2) {
        what = "expected column|row";
        return false;
    }
    if (!ToInt(parts[0], column)) {
        what = "the column \"" + parts[0] + "\" is not an integer";
        return false;
    }
    // The tile parser subtracts 4 from the column in int, which would overflow for anything below
    // INT_MIN + 4.
    if (column < INT_MIN + 4) {
        what = "the column \"" + parts[0] + "\" is out of range";
        return false;
    }
    if (!ToInt(parts[1], row)) {
        what = "the row \"" + parts[1] + "\" is not an integer";
        return false;
    }
    return true;
}

}  // namespace

std::optional<TileMapData> TileMapDataParser::ParseString(std::string_view strData, int& mapIdx,
                                                          std::vector<int>& nextMap, std::string* error,
                                                          int lineNumber) {
    LineErrors errors(error, lineNumber);
    std::vector<std::string> fields = platform::Split(strData, ',');
    int id = 0;
    // Split has to give at least one part here, because fields[0] is read before the number of
    // fields is tested.
    if (!ToInt(fields[0], id)) {
        errors.Fail(0, fields[0], "the map id is not an integer");
        return std::nullopt;
    }
    if (fields.size() < 2) {
        errors.Fail(1, "", "the next map ids are missing");
        return std::nullopt;
    }
    std::vector<int> next;
    for (const std::string& part : platform::Split(fields[1], '/')) {
        int v = 0;
        if (!ToInt(part, v)) {
            errors.Fail(1, fields[1], "the next map id \"" + part + "\" is not an integer");
            return std::nullopt;
        }
        next.push_back(v);
    }

    TileMapData tiles;
    for (size_t f = 2; f < fields.size(); ++f) {
        std::vector<std::string> parts = platform::Split(fields[f], '/');
        if (parts.size() < 3) {
            errors.Fail(f, fields[f], "a tile needs column|row/height/kind");
            return std::nullopt;
        }
        int column = 0, row = 0, height = 0, kind = 0;
        std::string what;
        if (!GridPoint(parts[0], column, row, what)) {
            errors.Fail(f, fields[f], what);
            return std::nullopt;
        }
        if (!ToInt(parts[1], height)) {
            errors.Fail(f, fields[f], "the height \"" + parts[1] + "\" is not an integer");
            return std::nullopt;
        }
        if (!ToInt(parts[2], kind)) {
            errors.Fail(f, fields[f], "the tile kind \"" + parts[2] + "\" is not an integer");
            return std::nullopt;
        }
        // Comes after the column, row and height checks, so a bad number in an empty tile still
        // fails the whole line.
        if (kind == static_cast<int>(TileType_Legacy::Empty)) continue;
        TileData tile;
        // The row goes to z and the height to y: 6|12/1/1 gives (2, 1, 12).
        tile.posVec3 = platform::Vector3Int{column - 4, height, row};
        tile.tileType = TileDataExtensions::ConvertType(static_cast<TileType_Legacy>(kind));
        tiles.tileDataList.push_back(std::move(tile));
    }
    mapIdx = id;
    nextMap = std::move(next);
    return tiles;
}

std::optional<FishMapData> FishMapDataParser::ParseString(std::string_view strData, int& targetMapId,
                                                          std::string* error, int lineNumber) {
    LineErrors errors(error, lineNumber);
    std::vector<std::string> fields = platform::Split(strData, ',');
    int index = 0, mapId = 0;
    if (!ToInt(fields[0], index)) {
        errors.Fail(0, fields[0], "the layer index is not an integer");
        return std::nullopt;
    }
    if (fields.size() < 2) {
        errors.Fail(1, "", "the map id is missing");
        return std::nullopt;
    }
    if (!ToInt(fields[1], mapId)) {
        errors.Fail(1, fields[1], "the map id is not an integer");
        return std::nullopt;
    }
    // Wider than int so that the differences and sums of two points below cannot overflow, even
    // near the ends of the int range.
    struct Point {
        long long column, row;
    };
    std::vector<Point> points;
    for (size_t f = 2; f < fields.size(); ++f) {
        int column = 0, row = 0;
        std::string what;
        if (!GridPoint(fields[f], column, row, what)) {
            errors.Fail(f, fields[f], what);
            return std::nullopt;
        }
        points.push_back({column, row});
    }

    FishMapData layer;
    layer.index = index;
    layer.genProbability = 1;
    for (const Point& p : points) {
        FishData fish;
        fish.posVec3 = platform::Vector3{static_cast<float>(p.column - 4), 1.f, static_cast<float>(p.row)};
        layer.fishDataList.push_back(fish);
    }
    // Starting j after i visits each pair once. Three points in one row at columns 2, 3 and 4 pair
    // up as 2-3 and 3-4 but not 2-4, so the layer ends up with five fish.
    for (size_t i = 0; i < points.size(); ++i) {
        for (size_t j = i + 1; j < points.size(); ++j) {
            // Squared grid distance at most 2: side or diagonal neighbours, or the same point.
            long long dc = points[i].column - points[j].column;
            long long dr = points[i].row - points[j].row;
            if (dc < -1 || dc > 1 || dr < -1 || dr > 1) continue;
            FishData fish;
            // The 8 is the lane shift of 4 taken off for both points: 4|2 and 5|3 give x = (4 + 5
            // - 8) * 0.5 = 0.5 and z = (2 + 3) * 0.5 = 2.5.
            fish.posVec3 = platform::Vector3{static_cast<float>(points[i].column + points[j].column - 8) * 0.5f, 1.f,
                                             static_cast<float>(points[i].row + points[j].row) * 0.5f};
            layer.fishDataList.push_back(fish);
        }
    }
    targetMapId = mapId;
    return layer;
}

}  // namespace Mewlark
