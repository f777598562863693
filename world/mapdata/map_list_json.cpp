// Index of this file:
// [SECTION] Field tables
// [SECTION] Reader
// [SECTION] Writer
// [SECTION] The tables

#include "world/mapdata/map_list_json.h"

#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <iterator>
#include <type_traits>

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

// [SECTION] Field tables
// One table per record: each member's name in the document and the member
// itself. The reader and the writer both walk these tables, so a member is
// named once. Records written one member after another on one line are
// "compact"; the others put each member on a line of its own.

class RecordReader;

template <typename R>
struct Field {
    // Written between quotes without escaping, so it must hold no quote, backslash or control
    // character.
    const char* name;
    // False means the reader has already recorded the error.
    bool (*read)(RecordReader& reader, NodeId n, R& record);
    void (*write)(std::string& out, const R& record, int depth);
};

// Splits a pointer-to-member type into its record and its member type. The primary template stays
// undefined, so anything else given to Member fails to compile.
template <typename M>
struct MemberOf;
template <typename R, typename T>
struct MemberOf<T R::*> {
    using Record = R;
    using Type = T;
};

// Declared here and defined near the end, because its body needs the reader's Value and the
// writer's WriteValue overloads.
template <auto M>
constexpr Field<typename MemberOf<decltype(M)>::Record> Member(const char* name);

template <typename R>
struct Fields;  // static constexpr table, and whether the record is compact

// True for types with a Fields specialization. For others Fields is incomplete, the requires
// expression is false, and the record overloads drop out.
template <typename T>
constexpr bool IsRecord = requires { Fields<T>::table; };

template <>
struct Fields<TileData> {
    static constexpr bool compact = true;
    // The size is stated here so that the writer can use std::size before the table is defined. It
    // must match the entries: too small does not compile, too large leaves null names and
    // functions at the end that both walks would use.
    static const Field<TileData> table[9];
};
template <>
struct Fields<TileMapData> {
    static constexpr bool compact = false;
    static const Field<TileMapData> table[2];
};
template <>
struct Fields<FishData> {
    static constexpr bool compact = true;
    static const Field<FishData> table[3];
};
template <>
struct Fields<FishMapData> {
    static constexpr bool compact = false;
    static const Field<FishMapData> table[3];
};
template <>
struct Fields<TrapMapData> {
    static constexpr bool compact = true;
    static const Field<TrapMapData> table[2];
};
template <>
struct Fields<MapData> {
    static constexpr bool compact = false;
    static const Field<MapData> table[6];
};

// [SECTION] Reader
// Fills records from a LocatedJson tree, keeping the path of the member being
// read for the error message.
class RecordReader {
public:
    // Keeps a reference, so the tree must outlive the reader.
    explicit RecordReader(const LocatedJson& json) : json_(json) {}

    // Filled only once a read has returned false.
    const MapDocumentError& Error() const { return error_; }

    // Written by hand and not from a table, because the version needs a check and the maps are
    // keyed by number. Members with other names leave ok true and are skipped.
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
            // Returning without Pop does no harm: Fail has already copied the path, and ReadWith
            // drops the reader after a failure.
            if (!ok) return false;
            Pop();
        }
        return true;
    }

    // A record: each member named in its table is read; others are ignored.
    template <typename R>
    bool Record(NodeId n, R& out) {
        // Children are applied in tree order. Should a name occur twice, the later number replaces
        // the earlier one, while a list receives both sets of entries.
        if (!Expect(n, Kind::Object)) return false;
        for (NodeId c = First(n); c != LocatedJson::kNone; c = Next(c)) {
            const std::string& key = json_.KeyOf(c);
            for (const Field<R>& f : Fields<R>::table) {
                if (key != f.name) continue;
                Push(key);
                if (!f.read(*this, c, out)) return false;
                Pop();
                // A key matches one field at most, so the rest of the table need not be searched.
                break;
            }
        }
        return true;
    }

    // Map and FishMap give ReadWith plain member functions whose address has the one signature it
    // takes.
    bool Map(NodeId n, MapData& out) { return Record(n, out); }
    bool FishMap(NodeId n, FishMapData& out) { return Record(n, out); }

    // One member's value, by its type.
    bool Value(NodeId n, int& v) { return Int(n, v); }
    bool Value(NodeId n, float& v) { return Float(n, v); }
    bool Value(NodeId n, bool& v) { return Bool(n, v); }
    template <typename E>
        requires std::is_enum_v<E>
    bool Value(NodeId n, E& v) {
        return Enum(n, v);
    }
    bool Value(NodeId n, platform::Vector3Int& v) { return Vec3Int(n, v); }
    bool Value(NodeId n, Vector2Int& v) { return Vec2Int(n, v); }
    bool Value(NodeId n, platform::Vector3& v) { return Vec3(n, v); }
    bool Value(NodeId n, platform::Vector2& v) { return Vec2(n, v); }
    bool Value(NodeId n, std::map<int, TrapFlag>& v) { return TrapFlags(n, v); }
    template <typename R>
        requires IsRecord<R>
    bool Value(NodeId n, R& v) {
        return Record(n, v);
    }
    // Lists append to what the record already holds.
    template <typename T>
    bool Value(NodeId n, std::vector<T>& out) {
        // Also reads lists of lists: the element is then a vector and this overload is chosen
        // again, giving paths such as tileMapData.combineTileList[1][0].
        if (!Expect(n, Kind::Array)) return false;
        int i = 0;
        out.reserve(out.size() + json_.At(n).childCount);
        for (NodeId c = First(n); c != LocatedJson::kNone; c = Next(c), ++i) {
            Push(i);
            // A fresh value for each entry, so members missing from one entry do not carry over
            // from the one before.
            T value{};
            if (!Value(c, value)) return false;
            out.push_back(std::move(value));
            Pop();
        }
        return true;
    }

private:
    // One step of the path: a member name, or a list index when key is null. The name is pointed
    // to and not copied, so the string must live as long as the segment.
    struct Segment {
        const std::string* key;
        int index;
    };

    NodeId First(NodeId n) const { return json_.At(n).firstChild; }
    NodeId Next(NodeId n) const { return json_.At(n).nextSibling; }
    void Push(const std::string& key) { path_.push_back({&key, -1}); }
    void Push(int index) { path_.push_back({nullptr, index}); }
    void Pop() { path_.pop_back(); }

    // Names are joined by dots and indexes are attached directly, as in
    // fishMapDataList[1].fishDataList[0].pos.x.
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

    // Records where and why the read failed. It returns false so that callers can return its
    // result directly, and it must run before any Pop, since the path is taken at this moment.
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

    // Accepts each of the parser's three number kinds, as long as the value is whole and fits an
    // int; the range is checked before the cast in each case.
    bool Int(NodeId n, int& out) {
        const LocatedJson::Node& v = json_.At(n);
        switch (v.kind) {
            case Kind::Integer:
                if (v.integer < INT_MIN || v.integer > INT_MAX)
                    return Fail(n, "integer " + std::to_string(v.integer) + " is out of range");
                out = static_cast<int>(v.integer);
                return true;
            case Kind::Unsigned:  // the parser's kind for every non-negative integer
                // Compared as unsigned 64-bit numbers, so 2147483648 and anything larger is
                // refused and does not wrap to a negative int.
                if (v.unsignedInteger > static_cast<std::uint64_t>(INT_MAX))
                    return Fail(n, "integer " + std::to_string(v.unsignedInteger) + " is out of range");
                out = static_cast<int>(v.unsignedInteger);
                return true;
            case Kind::Float:
                // 3.0 is accepted as 3 and 3.5 is refused. A NaN differs from itself, so the first
                // test refuses it too.
                if (std::floor(v.number) != v.number || v.number < INT_MIN || v.number > INT_MAX)
                    return Fail(n, "expected an integer, found " + platform::Format("{0}", v.number));
                out = static_cast<int>(v.number);
                return true;
            default:
                return Fail(n, std::string("expected an integer, found ") + LocatedJson::KindName(v.kind));
        }
    }

    // Takes whole numbers as well, so a stored 1 fills a float member just as 1.0 does.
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
        // Checked as a double, before narrowing: 1e39 is refused. The negated comparison also
        // turns away NaN, for which every ordered comparison is false.
        if (!(std::fabs(d) <= FLT_MAX)) return Fail(n, "number is out of the range of a float");
        out = static_cast<float>(d);
        return true;
    }

    // Only true and false will do; the numbers 0 and 1 fail the read.
    bool Bool(NodeId n, bool& out) {
        if (!Expect(n, Kind::Bool)) return false;
        out = json_.At(n).boolean;
        return true;
    }

    template <typename E>
    bool Enum(NodeId n, E& out) {
        // The number is not compared with the enumerators, so an unknown one reaches the record.
        // Code that switches on such a value needs a fallback, as ConvertType has.
        int v = 0;
        if (!Int(n, v)) return false;
        out = static_cast<E>(v);
        return true;
    }

    // JSON member names are strings, so dictionaries with int keys store the key as text, and it
    // is parsed back here.
    bool Key(NodeId n, int& out) {
        std::optional<long long> k = platform::ParseInt(json_.KeyOf(n));
        if (!k || *k < INT_MIN || *k > INT_MAX)
            return Fail(n, "member name \"" + json_.KeyOf(n) + "\" is not an integer key");
        out = static_cast<int>(*k);
        return true;
    }

    // The member name alone decides the key in the result. The map's own id is an ordinary member
    // read through its table, and the two are not compared.
    bool MapDictionary(NodeId n, std::map<int, MapData>& out) {
        if (!Expect(n, Kind::Object)) return false;
        for (NodeId c = First(n); c != LocatedJson::kNone; c = Next(c)) {
            // Pushed before the key is parsed, so that a bad name appears in the error path as
            // well.
            Push(json_.KeyOf(c));
            int id = 0;
            if (!Key(c, id)) return false;
            // Each entry starts from a new MapData and is assigned whole, so a second entry with
            // the same id replaces the first and its lists are not appended to.
            MapData map;
            if (!Map(c, map)) return false;
            out[id] = std::move(map);
            Pop();
        }
        return true;
    }

    // Reads an object such as {"0":3}, layer number to flag value. Layers already in the map stay
    // unless the document names them.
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

    // Vectors: x, y (and z) are read; any other member is ignored.
    template <typename C>
    bool Components(NodeId n, C* x, C* y, C* z, bool (RecordReader::*read)(NodeId, C&)) {
        // Shared by the int and float vectors: the pointers say where each component goes and read
        // says how to convert it. Components missing from the object keep their values.
        if (!Expect(n, Kind::Object)) return false;
        for (NodeId c = First(n); c != LocatedJson::kNone; c = Next(c)) {
            const std::string& key = json_.KeyOf(c);
            // Two-component vectors pass a null z, so a stored z is skipped there like any unknown
            // member.
            C* target = key == "x" ? x : key == "y" ? y : key == "z" ? z : nullptr;
            if (!target) continue;
            Push(key);
            if (!(this->*read)(c, *target)) return false;
            Pop();
        }
        return true;
    }

    bool Vec3Int(NodeId n, platform::Vector3Int& v) { return Components(n, &v.x, &v.y, &v.z, &RecordReader::Int); }
    // The type argument is spelled out because C cannot be deduced from a nullptr passed for z.
    bool Vec2Int(NodeId n, Vector2Int& v) { return Components<int>(n, &v.x, &v.y, nullptr, &RecordReader::Int); }
    bool Vec3(NodeId n, platform::Vector3& v) { return Components(n, &v.x, &v.y, &v.z, &RecordReader::Float); }
    bool Vec2(NodeId n, platform::Vector2& v) {
        return Components<float>(n, &v.x, &v.y, nullptr, &RecordReader::Float);
    }

    const LocatedJson& json_;
    // Steps from the root to the value being read. Each successful read pops what it pushed, so
    // the path is back to its former length afterwards.
    std::vector<Segment> path_;
    MapDocumentError error_;
};

// Common body of the three public readers: parse the text, then let the given member function fill
// a default record from the root. Syntax errors and errors of content both end up in the same
// MapDocumentError. On success *error is left untouched, so callers must go by the returned
// optional.
template <typename T>
std::optional<T> ReadWith(std::string_view text, MapDocumentError* error,
                          bool (RecordReader::*read)(std::uint32_t, T&)) {
    LocatedJson json;
    LocatedJson::ParseError parseError;
    if (!json.Parse(text, &parseError)) {
        if (error) {
            // The parser reports an offset into the text, which is turned into line and column
            // here just as Fail does for nodes.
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

// [SECTION] Writer

void Number(std::string& out, int v) { out += std::to_string(v); }

// to_chars yields the shortest text that identifies the float, 0.1 and not 0.10000000149, and
// ignores the locale, which could otherwise put a comma for the point.
void Number(std::string& out, float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars adds no terminating zero; r.ptr marks the end of the text.
    out.append(buf, r.ptr);
}

// Vectors go out without spaces or line breaks, as in {"x":3,"y":2,"z":5}, so they fit inside a
// compact record.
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

// One member's value, by its type; `depth` is the indent of the line it is on.
void WriteValue(std::string& out, int v, int) { Number(out, v); }
void WriteValue(std::string& out, float v, int) { Number(out, v); }
void WriteValue(std::string& out, bool v, int) { out += v ? "true" : "false"; }
// Enums are stored as their numbers, the form the reader expects. Renumbering an enumerator
// therefore changes the meaning of documents already saved.
template <typename E>
    requires std::is_enum_v<E>
void WriteValue(std::string& out, E v, int) {
    Number(out, static_cast<int>(v));
}
void WriteValue(std::string& out, const platform::Vector3Int& v, int) { Vec(out, v); }
void WriteValue(std::string& out, const Vector2Int& v, int) { Vec(out, v); }
void WriteValue(std::string& out, const platform::Vector3& v, int) { Vec(out, v); }
void WriteValue(std::string& out, const platform::Vector2& v, int) { Vec(out, v); }

// The layer numbers are quoted because JSON names must be strings. std::map iterates in ascending
// order, so equal maps give equal text; an empty one gives {}.
void WriteValue(std::string& out, const std::map<int, TrapFlag>& flags, int) {
    out += '{';
    bool first = true;
    for (const auto& [layer, flag] : flags) {
        if (!first) out += ',';
        first = false;
        out += '"';
        Number(out, layer);
        out += "\":";
        Number(out, static_cast<int>(flag));
    }
    out += '}';
}

// Writes every member in its table, even one at its default value, in table order. The opening
// brace goes where the text stands, so the caller indents the first line.
template <typename R>
    requires IsRecord<R>
void WriteValue(std::string& out, const R& record, int depth) {
    constexpr size_t n = std::size(Fields<R>::table);
    // Decided at compile time for each record type by its compact flag.
    if constexpr (Fields<R>::compact) {
        out += '{';
        for (size_t i = 0; i < n; ++i) {
            const Field<R>& f = Fields<R>::table[i];
            if (i) out += ',';
            out += '"';
            out += f.name;
            out += "\":";
            f.write(out, record, depth);
        }
        out += '}';
    } else {
        out += "{\n";
        for (size_t i = 0; i < n; ++i) {
            const Field<R>& f = Fields<R>::table[i];
            Indent(out, depth + 1);
            out += '"';
            out += f.name;
            out += "\": ";
            // The member's line is one level deeper than the record, and a nested record or list
            // closes its bracket at that level.
            f.write(out, record, depth + 1);
            // JSON allows no comma after the last member.
            out += i + 1 < n ? ",\n" : "\n";
        }
        Indent(out, depth);
        out += '}';
    }
}

// A list of numbers on one line.
void WriteValue(std::string& out, const std::vector<int>& items, int) {
    // As a plain function this wins over the vector template below for vector<int>; the template
    // would treat each int as a group and fail to compile.
    out += '[';
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        Number(out, items[i]);
    }
    out += ']';
}

// A list of records (or of tile groups), one a line; "[]" when empty.
template <typename T>
void WriteValue(std::string& out, const std::vector<T>& items, int depth) {
    if (items.empty()) {
        out += "[]";
        return;
    }
    out += "[\n";
    for (size_t i = 0; i < items.size(); ++i) {
        Indent(out, depth + 1);
        // Must be if constexpr: the other branch calls size() on the item, which a record does not
        // have.
        if constexpr (IsRecord<T>) {
            WriteValue(out, items[i], depth + 1);
        } else {  // a group of compact records, on its line
            out += '[';
            for (size_t k = 0; k < items[i].size(); ++k) {
                if (k) out += ',';
                // The depth has no visible effect while the group's records are compact, since
                // they break no lines.
                WriteValue(out, items[i][k], depth + 1);
            }
            out += ']';
        }
        if (i + 1 < items.size()) out += ',';
        out += '\n';
    }
    Indent(out, depth);
    out += ']';
}

void WriteMap(std::string& out, const MapData& m, int depth) { WriteValue(out, m, depth); }
void WriteFishLayer(std::string& out, const FishMapData& layer, int depth) { WriteValue(out, layer, depth); }

// [SECTION] The tables

template <auto M>
constexpr Field<typename MemberOf<decltype(M)>::Record> Member(const char* name) {
    using R = typename MemberOf<decltype(M)>::Record;
    // The member pointer is a template argument, so the lambdas capture nothing and convert to the
    // plain function pointers of Field. The member's type selects the overloads of Value and
    // WriteValue, so a new member type needs one of each.
    return Field<R>{
        name, [](RecordReader& reader, NodeId n, R& record) { return reader.Value(n, record.*M); },
        [](std::string& out, const R& record, int depth) { WriteValue(out, record.*M, depth); }};
}

// The order here is the order in the written text; reading goes by name and does not depend on it.
// Changing a name makes the reader skip that member in documents saved under the old one. The
// legacy pos, height and type have to stay, as DataSynchronization computes posVec3 and tileType
// from them.
const Field<TileData> Fields<TileData>::table[9] = {
    Member<&TileData::posVec3>("posVec3"),
    Member<&TileData::tileType>("tileType"),
    Member<&TileData::trapFlag>("trapFlag"),
    Member<&TileData::wallFlag>("wallFlag"),
    Member<&TileData::isContinueTile>("isContinueTile"),
    Member<&TileData::areaIndex>("areaIndex"),
    Member<&TileData::pos>("pos"),
    Member<&TileData::height>("height"),
    Member<&TileData::type>("type"),
};
const Field<TileMapData> Fields<TileMapData>::table[2] = {
    Member<&TileMapData::tileDataList>("tileDataList"),
    Member<&TileMapData::combineTileList>("combineTileList"),
};
// pos and height are the source from which migration computes posVec3, so they are kept here too.
const Field<FishData> Fields<FishData>::table[3] = {
    Member<&FishData::posVec3>("posVec3"),
    Member<&FishData::pos>("pos"),
    Member<&FishData::height>("height"),
};
const Field<FishMapData> Fields<FishMapData>::table[3] = {
    Member<&FishMapData::index>("index"),
    Member<&FishMapData::genProbability>("genProbability"),
    Member<&FishMapData::fishDataList>("fishDataList"),
};
const Field<TrapMapData> Fields<TrapMapData>::table[2] = {
    Member<&TrapMapData::id>("id"),
    Member<&TrapMapData::genProbability>("genProbability"),
};
// nextMapList is a list and its default is not empty, so each write and read lengthens it by the
// default entry: [0, 5] comes back as [0, 0, 5].
const Field<MapData> Fields<MapData>::table[6] = {
    Member<&MapData::id>("id"),
    Member<&MapData::tileMapData>("tileMapData"),
    Member<&MapData::fishMapDataList>("fishMapDataList"),
    Member<&MapData::trapMapDataList>("trapMapDataList"),
    Member<&MapData::mapLength>("mapLength"),
    Member<&MapData::nextMapList>("nextMapList"),
};

}  // namespace

// Accepts versions up to MapListData::Version and returns the records as stored.
std::optional<MapListData> ReadDocument(std::string_view text, MapDocumentError* error) {
    return ReadWith<MapListData>(text, error, &RecordReader::MapList);
}

std::optional<MapData> ReadMapData(std::string_view text, MapDocumentError* error) {
    return ReadWith<MapData>(text, error, &RecordReader::Map);
}

std::optional<FishMapData> ReadFishMapData(std::string_view text, MapDocumentError* error) {
    return ReadWith<FishMapData>(text, error, &RecordReader::FishMap);
}

// The outer object is laid out by hand, the counterpart of RecordReader::MapList. Maps come out in
// ascending id order, and the version is written as the list holds it.
std::string WriteDocument(const MapListData& list) {
    std::string out;
    out += "{\n  \"version\": ";
    Number(out, list.version);
    out += ",\n  \"mapDataList\": {";
    bool first = true;
    for (const auto& [id, map] : list.mapDataList) {
        // The separator goes in front of each entry, so none is left after the last one.
        out += first ? "\n" : ",\n";
        first = false;
        out += "    \"";
        Number(out, id);
        out += "\": ";
        // Depth 2 matches the four spaces before the id, so the map's closing brace lines up with
        // its key.
        WriteMap(out, map, 2);
    }
    // first is still true when there were no maps; the dictionary then closes on its own line as
    // {}.
    out += first ? "}\n}\n" : "\n  }\n}\n";
    return out;
}

// Starts at depth 0, so the text is a document of its own that ReadMapData can take.
std::string WriteMapData(const MapData& map) {
    std::string out;
    WriteMap(out, map, 0);
    out += '\n';
    return out;
}

// The same for one fish layer, read back by ReadFishMapData.
std::string WriteFishMapData(const FishMapData& layer) {
    std::string out;
    WriteFishLayer(out, layer, 0);
    out += '\n';
    return out;
}

}  // namespace MapListJson

}  // namespace Mewlark
