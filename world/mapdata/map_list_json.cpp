#include "world/mapdata/map_list_json.h"

#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>

#include "platform/base/strings.h"
#include "world/mapdata/located_json.h"

namespace Mewlark {

std::string MapDocumentError::ToString() const {
    std::string where = "line " + std::to_string(line) + ", column " + std::to_string(column);
    if (!member.empty()) where += ", member " + member;
    return where + ": " + message;
}

namespace MapListJson {

namespace {

using Kind = LocatedJson::Kind;
using NodeId = std::uint32_t;

// Fills records from a LocatedJson tree, keeping the path of the member being
// read for the error message.
class RecordReader {
public:
    explicit RecordReader(const LocatedJson& json) : json_(json) {}

    const MapDocumentError& Error() const { return error_; }

    bool MapList(NodeId n, MapListData& out) {
        if (!Expect(n, Kind::Object)) return false;
        for (NodeId c = First(n); c != LocatedJson::kNone; c = Next(c)) {
            const std::string& key = json_.KeyOf(c);
            Push(key);
            bool ok = true;
            if (key == "version") {
                // A newer layout would be taken for a legacy one by the
                // migration and lose its tile positions: refuse it.
                ok = Int(c, out.version) &&
                     (out.version <= MapListData::Version ||
                      Fail(c, "version " + std::to_string(out.version) + " is newer than this reader (" +
                                  std::to_string(MapListData::Version) + ")"));
            } else if (key == "mapDataList") {
                ok = MapDictionary(c, out.mapDataList);
            }
            if (!ok) return false;
            Pop();
        }
        return true;
    }

    bool Map(NodeId n, MapData& out) {
        if (!Expect(n, Kind::Object)) return false;
        for (NodeId c = First(n); c != LocatedJson::kNone; c = Next(c)) {
            const std::string& key = json_.KeyOf(c);
            Push(key);
            bool ok = true;
            if (key == "id") {
                ok = Int(c, out.id);
            } else if (key == "tileMapData") {
                ok = TileMap(c, out.tileMapData);
            } else if (key == "fishMapDataList") {
                ok = List(c, out.fishMapDataList, &RecordReader::FishMap);
            } else if (key == "trapMapDataList") {
                ok = List(c, out.trapMapDataList, &RecordReader::TrapMap);
            } else if (key == "mapLength") {
                ok = Int(c, out.mapLength);
            } else if (key == "nextMapList") {
                ok = List(c, out.nextMapList, &RecordReader::Int);
            }
            if (!ok) return false;
            Pop();
        }
        return true;
    }

    bool FishMap(NodeId n, FishMapData& out) {
        if (!Expect(n, Kind::Object)) return false;
        for (NodeId c = First(n); c != LocatedJson::kNone; c = Next(c)) {
            const std::string& key = json_.KeyOf(c);
            Push(key);
            bool ok = true;
            if (key == "index") {
                ok = Int(c, out.index);
            } else if (key == "genProbability") {
                ok = Int(c, out.genProbability);
            } else if (key == "fishDataList") {
                ok = List(c, out.fishDataList, &RecordReader::Fish);
            }
            if (!ok) return false;
            Pop();
        }
        return true;
    }

private:
    struct Segment {
        const std::string* key;
        int index;
    };

    NodeId First(NodeId n) const { return json_.At(n).firstChild; }
    NodeId Next(NodeId n) const { return json_.At(n).nextSibling; }
    void Push(const std::string& key) { path_.push_back({&key, -1}); }
    void Push(int index) { path_.push_back({nullptr, index}); }
    void Pop() { path_.pop_back(); }

    std::string Path() const {
        std::string p;
        for (const Segment& s : path_) {
            if (s.key) {
                if (!p.empty()) p += '.';
                p += *s.key;
            } else {
                p += '[' + std::to_string(s.index) + ']';
            }
        }
        return p;
    }

    bool Fail(NodeId n, const std::string& message) {
        json_.LineColumn(json_.At(n).offset, &error_.line, &error_.column);
        error_.member = Path();
        error_.message = message;
        return false;
    }

    bool Expect(NodeId n, Kind kind) {
        Kind k = json_.At(n).kind;
        if (k == kind) return true;
        return Fail(n, std::string("expected ") + LocatedJson::KindName(kind) + ", found " +
                           LocatedJson::KindName(k));
    }

    bool Int(NodeId n, int& out) {
        const LocatedJson::Node& v = json_.At(n);
        switch (v.kind) {
            case Kind::Integer:
                if (v.integer < INT_MIN || v.integer > INT_MAX)
                    return Fail(n, "integer " + std::to_string(v.integer) + " is out of range");
                out = static_cast<int>(v.integer);
                return true;
            case Kind::Unsigned:  // the parser's kind for every non-negative integer
                if (v.unsignedInteger > static_cast<std::uint64_t>(INT_MAX))
                    return Fail(n, "integer " + std::to_string(v.unsignedInteger) + " is out of range");
                out = static_cast<int>(v.unsignedInteger);
                return true;
            case Kind::Float:
                if (std::floor(v.number) != v.number || v.number < INT_MIN || v.number > INT_MAX)
                    return Fail(n, "expected an integer, found " + platform::Format("{0}", v.number));
                out = static_cast<int>(v.number);
                return true;
            default:
                return Fail(n, std::string("expected an integer, found ") + LocatedJson::KindName(v.kind));
        }
    }

    bool Float(NodeId n, float& out) {
        const LocatedJson::Node& v = json_.At(n);
        double d = 0;
        switch (v.kind) {
            case Kind::Integer: d = static_cast<double>(v.integer); break;
            case Kind::Unsigned: d = static_cast<double>(v.unsignedInteger); break;
            case Kind::Float: d = v.number; break;
            default:
                return Fail(n, std::string("expected a number, found ") + LocatedJson::KindName(v.kind));
        }
        if (!(std::fabs(d) <= FLT_MAX)) return Fail(n, "number is out of the range of a float");
        out = static_cast<float>(d);
        return true;
    }

    bool Bool(NodeId n, bool& out) {
        if (!Expect(n, Kind::Bool)) return false;
        out = json_.At(n).boolean;
        return true;
    }

    template <typename E>
    bool Enum(NodeId n, E& out) {
        int v = 0;
        if (!Int(n, v)) return false;
        out = static_cast<E>(v);
        return true;
    }

    bool Key(NodeId n, int& out) {
        std::optional<long long> k = platform::ParseInt(json_.KeyOf(n));
        if (!k || *k < INT_MIN || *k > INT_MAX)
            return Fail(n, "member name \"" + json_.KeyOf(n) + "\" is not an integer key");
        out = static_cast<int>(*k);
        return true;
    }

    // Lists append to what the record already holds.
    template <typename T>
    bool List(NodeId n, std::vector<T>& out, bool (RecordReader::*item)(NodeId, T&)) {
        if (!Expect(n, Kind::Array)) return false;
        int i = 0;
        out.reserve(out.size() + json_.At(n).childCount);
        for (NodeId c = First(n); c != LocatedJson::kNone; c = Next(c), ++i) {
            Push(i);
            T value{};
            if (!(this->*item)(c, value)) return false;
            out.push_back(std::move(value));
            Pop();
        }
        return true;
    }

    bool MapDictionary(NodeId n, std::map<int, MapData>& out) {
        if (!Expect(n, Kind::Object)) return false;
        for (NodeId c = First(n); c != LocatedJson::kNone; c = Next(c)) {
            Push(json_.KeyOf(c));
            int id = 0;
            if (!Key(c, id)) return false;
            MapData map;
            if (!Map(c, map)) return false;
            out[id] = std::move(map);
            Pop();
        }
        return true;
    }

    bool TrapFlags(NodeId n, std::map<int, TrapFlag>& out) {
        if (!Expect(n, Kind::Object)) return false;
        for (NodeId c = First(n); c != LocatedJson::kNone; c = Next(c)) {
            Push(json_.KeyOf(c));
            int layer = 0;
            TrapFlag flag = TrapFlag::None;
            if (!Key(c, layer) || !Enum(c, flag)) return false;
            out[layer] = flag;
            Pop();
        }
        return true;
    }

    bool TileMap(NodeId n, TileMapData& out) {
        if (!Expect(n, Kind::Object)) return false;
        for (NodeId c = First(n); c != LocatedJson::kNone; c = Next(c)) {
            const std::string& key = json_.KeyOf(c);
            Push(key);
            bool ok = true;
            if (key == "tileDataList") {
                ok = List(c, out.tileDataList, &RecordReader::Tile);
            } else if (key == "combineTileList") {
                ok = List(c, out.combineTileList, &RecordReader::TileGroup);
            }
            if (!ok) return false;
            Pop();
        }
        return true;
    }

    bool TileGroup(NodeId n, std::vector<TileData>& out) { return List(n, out, &RecordReader::Tile); }

    bool Tile(NodeId n, TileData& out) {
        if (!Expect(n, Kind::Object)) return false;
        for (NodeId c = First(n); c != LocatedJson::kNone; c = Next(c)) {
            const std::string& key = json_.KeyOf(c);
            Push(key);
            bool ok = true;
            if (key == "posVec3") {
                ok = Vec3Int(c, out.posVec3);
            } else if (key == "tileType") {
                ok = Enum(c, out.tileType);
            } else if (key == "trapFlag") {
                ok = TrapFlags(c, out.trapFlag);
            } else if (key == "wallFlag") {
                ok = Enum(c, out.wallFlag);
            } else if (key == "isContinueTile") {
                ok = Bool(c, out.isContinueTile);
            } else if (key == "areaIndex") {
                ok = Int(c, out.areaIndex);
            } else if (key == "pos") {
                ok = Vec2Int(c, out.pos);
            } else if (key == "height") {
                ok = Int(c, out.height);
            } else if (key == "type") {
                ok = Enum(c, out.type);
            }
            if (!ok) return false;
            Pop();
        }
        return true;
    }

    bool Fish(NodeId n, FishData& out) {
        if (!Expect(n, Kind::Object)) return false;
        for (NodeId c = First(n); c != LocatedJson::kNone; c = Next(c)) {
            const std::string& key = json_.KeyOf(c);
            Push(key);
            bool ok = true;
            if (key == "posVec3") {
                ok = Vec3(c, out.posVec3);
            } else if (key == "pos") {
                ok = Vec2(c, out.pos);
            } else if (key == "height") {
                ok = Float(c, out.height);
            }
            if (!ok) return false;
            Pop();
        }
        return true;
    }

    bool TrapMap(NodeId n, TrapMapData& out) {
        if (!Expect(n, Kind::Object)) return false;
        for (NodeId c = First(n); c != LocatedJson::kNone; c = Next(c)) {
            const std::string& key = json_.KeyOf(c);
            Push(key);
            bool ok = true;
            if (key == "id") {
                ok = Int(c, out.id);
            } else if (key == "genProbability") {
                ok = Int(c, out.genProbability);
            }
            if (!ok) return false;
            Pop();
        }
        return true;
    }

    // Vectors: x, y (and z) are read; any other member is ignored.
    template <typename C>
    bool Components(NodeId n, C* x, C* y, C* z, bool (RecordReader::*read)(NodeId, C&)) {
        if (!Expect(n, Kind::Object)) return false;
        for (NodeId c = First(n); c != LocatedJson::kNone; c = Next(c)) {
            const std::string& key = json_.KeyOf(c);
            C* target = key == "x" ? x : key == "y" ? y : key == "z" ? z : nullptr;
            if (!target) continue;
            Push(key);
            if (!(this->*read)(c, *target)) return false;
            Pop();
        }
        return true;
    }

    bool Vec3Int(NodeId n, platform::Vector3Int& v) { return Components(n, &v.x, &v.y, &v.z, &RecordReader::Int); }
    bool Vec2Int(NodeId n, Vector2Int& v) { return Components<int>(n, &v.x, &v.y, nullptr, &RecordReader::Int); }
    bool Vec3(NodeId n, platform::Vector3& v) { return Components(n, &v.x, &v.y, &v.z, &RecordReader::Float); }
    bool Vec2(NodeId n, platform::Vector2& v) {
        return Components<float>(n, &v.x, &v.y, nullptr, &RecordReader::Float);
    }

    const LocatedJson& json_;
    std::vector<Segment> path_;
    MapDocumentError error_;
};

template <typename T>
std::optional<T> ReadWith(std::string_view text, MapDocumentError* error,
                          bool (RecordReader::*read)(std::uint32_t, T&)) {
    LocatedJson json;
    LocatedJson::ParseError parseError;
    if (!json.Parse(text, &parseError)) {
        if (error) {
            json.LineColumn(parseError.offset, &error->line, &error->column);
            error->member = parseError.member;
            error->message = parseError.message;
        }
        return std::nullopt;
    }
    RecordReader reader(json);
    T value{};
    if (!(reader.*read)(json.Root(), value)) {
        if (error) *error = reader.Error();
        return std::nullopt;
    }
    return value;
}

// ---- writer ---------------------------------------------------------------

void Number(std::string& out, int v) { out += std::to_string(v); }

void Number(std::string& out, float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void Vec(std::string& out, const platform::Vector3Int& v) {
    out += "{\"x\":";
    Number(out, v.x);
    out += ",\"y\":";
    Number(out, v.y);
    out += ",\"z\":";
    Number(out, v.z);
    out += '}';
}
void Vec(std::string& out, const Vector2Int& v) {
    out += "{\"x\":";
    Number(out, v.x);
    out += ",\"y\":";
    Number(out, v.y);
    out += '}';
}
void Vec(std::string& out, const platform::Vector3& v) {
    out += "{\"x\":";
    Number(out, v.x);
    out += ",\"y\":";
    Number(out, v.y);
    out += ",\"z\":";
    Number(out, v.z);
    out += '}';
}
void Vec(std::string& out, const platform::Vector2& v) {
    out += "{\"x\":";
    Number(out, v.x);
    out += ",\"y\":";
    Number(out, v.y);
    out += '}';
}

void Indent(std::string& out, int depth) { out.append(static_cast<size_t>(depth) * 2, ' '); }

void WriteTile(std::string& out, const TileData& t) {
    out += "{\"posVec3\":";
    Vec(out, t.posVec3);
    out += ",\"tileType\":";
    Number(out, static_cast<int>(t.tileType));
    out += ",\"trapFlag\":{";
    bool first = true;
    for (const auto& [layer, flag] : t.trapFlag) {
        if (!first) out += ',';
        first = false;
        out += '"';
        Number(out, layer);
        out += "\":";
        Number(out, static_cast<int>(flag));
    }
    out += "},\"wallFlag\":";
    Number(out, static_cast<int>(t.wallFlag));
    out += ",\"isContinueTile\":";
    out += t.isContinueTile ? "true" : "false";
    out += ",\"areaIndex\":";
    Number(out, t.areaIndex);
    out += ",\"pos\":";
    Vec(out, t.pos);
    out += ",\"height\":";
    Number(out, t.height);
    out += ",\"type\":";
    Number(out, static_cast<int>(t.type));
    out += '}';
}

void WriteFish(std::string& out, const FishData& f) {
    out += "{\"posVec3\":";
    Vec(out, f.posVec3);
    out += ",\"pos\":";
    Vec(out, f.pos);
    out += ",\"height\":";
    Number(out, f.height);
    out += '}';
}

// Writes an array whose items each take one line (or "[]" when empty).
template <typename T, typename F>
void LineArray(std::string& out, const std::vector<T>& items, int depth, F&& item) {
    if (items.empty()) {
        out += "[]";
        return;
    }
    out += "[\n";
    for (size_t i = 0; i < items.size(); ++i) {
        Indent(out, depth + 1);
        item(items[i]);
        if (i + 1 < items.size()) out += ',';
        out += '\n';
    }
    Indent(out, depth);
    out += ']';
}

void WriteFishLayer(std::string& out, const FishMapData& layer, int depth) {
    out += "{\n";
    Indent(out, depth + 1);
    out += "\"index\": ";
    Number(out, layer.index);
    out += ",\n";
    Indent(out, depth + 1);
    out += "\"genProbability\": ";
    Number(out, layer.genProbability);
    out += ",\n";
    Indent(out, depth + 1);
    out += "\"fishDataList\": ";
    LineArray(out, layer.fishDataList, depth + 1, [&](const FishData& f) { WriteFish(out, f); });
    out += '\n';
    Indent(out, depth);
    out += '}';
}

void WriteMap(std::string& out, const MapData& m, int depth) {
    const int d1 = depth + 1, d2 = depth + 2;
    out += "{\n";
    Indent(out, d1);
    out += "\"id\": ";
    Number(out, m.id);
    out += ",\n";
    Indent(out, d1);
    out += "\"tileMapData\": {\n";
    Indent(out, d2);
    out += "\"tileDataList\": ";
    LineArray(out, m.tileMapData.tileDataList, d2, [&](const TileData& t) { WriteTile(out, t); });
    out += ",\n";
    Indent(out, d2);
    out += "\"combineTileList\": ";
    LineArray(out, m.tileMapData.combineTileList, d2, [&](const std::vector<TileData>& group) {
        out += '[';
        for (size_t i = 0; i < group.size(); ++i) {
            if (i) out += ',';
            WriteTile(out, group[i]);
        }
        out += ']';
    });
    out += '\n';
    Indent(out, d1);
    out += "},\n";
    Indent(out, d1);
    out += "\"fishMapDataList\": ";
    if (m.fishMapDataList.empty()) {
        out += "[]";
    } else {
        out += "[\n";
        for (size_t i = 0; i < m.fishMapDataList.size(); ++i) {
            Indent(out, d2);
            WriteFishLayer(out, m.fishMapDataList[i], d2);
            if (i + 1 < m.fishMapDataList.size()) out += ',';
            out += '\n';
        }
        Indent(out, d1);
        out += ']';
    }
    out += ",\n";
    Indent(out, d1);
    out += "\"trapMapDataList\": ";
    LineArray(out, m.trapMapDataList, d1, [&](const TrapMapData& t) {
        out += "{\"id\":";
        Number(out, t.id);
        out += ",\"genProbability\":";
        Number(out, t.genProbability);
        out += '}';
    });
    out += ",\n";
    Indent(out, d1);
    out += "\"mapLength\": ";
    Number(out, m.mapLength);
    out += ",\n";
    Indent(out, d1);
    out += "\"nextMapList\": [";
    for (size_t i = 0; i < m.nextMapList.size(); ++i) {
        if (i) out += ", ";
        Number(out, m.nextMapList[i]);
    }
    out += "]\n";
    Indent(out, depth);
    out += '}';
}

}  // namespace

std::optional<MapListData> ReadDocument(std::string_view text, MapDocumentError* error) {
    return ReadWith<MapListData>(text, error, &RecordReader::MapList);
}

std::optional<MapData> ReadMapData(std::string_view text, MapDocumentError* error) {
    return ReadWith<MapData>(text, error, &RecordReader::Map);
}

std::optional<FishMapData> ReadFishMapData(std::string_view text, MapDocumentError* error) {
    return ReadWith<FishMapData>(text, error, &RecordReader::FishMap);
}

std::string WriteDocument(const MapListData& list) {
    std::string out;
    out += "{\n  \"version\": ";
    Number(out, list.version);
    out += ",\n  \"mapDataList\": {";
    bool first = true;
    for (const auto& [id, map] : list.mapDataList) {
        out += first ? "\n" : ",\n";
        first = false;
        out += "    \"";
        Number(out, id);
        out += "\": ";
        WriteMap(out, map, 2);
    }
    out += first ? "}\n}\n" : "\n  }\n}\n";
    return out;
}

std::string WriteMapData(const MapData& map) {
    std::string out;
    WriteMap(out, map, 0);
    out += '\n';
    return out;
}

std::string WriteFishMapData(const FishMapData& layer) {
    std::string out;
    WriteFishLayer(out, layer, 0);
    out += '\n';
    return out;
}

}  // namespace MapListJson

}  // namespace Mewlark
