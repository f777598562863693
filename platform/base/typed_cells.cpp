/*
 * Converts JSON values to and from typed cells by mutual recursion: the row functions walk an
 * object's members, the cell functions handle one value and call back into the row functions for
 * nested objects. A row {"coins": 12} becomes {"coins": {"N": "12"}} and flattens back to the
 * start.
 */
#include "platform/base/typed_cells.h"

namespace platform {

Json ToTypedCell(const Json& v) {
    switch (v.type()) {
        case Json::value_t::string: return Json{{"S", v}};
        case Json::value_t::boolean: return Json{{"BOOL", v}};
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return Json{{"N", v.dump()}};
        case Json::value_t::array: {
            Json l = Json::array();
            for (auto& e : v) l.push_back(ToTypedCell(e));
            return Json{{"L", std::move(l)}};
        }
        case Json::value_t::object: return Json{{"M", ToTypedRow(v)}};
        // Null lands here, along with any JSON kind not listed above.
        default: return Json{{"NULL", true}};
    }
}

Json FromTypedCell(const Json& cell) {
    // What does not look like a cell is returned unchanged, so plain values survive flattening.
    if (!cell.is_object() || cell.size() != 1) return cell;
    auto it = cell.begin();
    const std::string& k = it.key();
    const Json& v = it.value();
    if (k == "S" && v.is_string()) return v;
    if (k == "BOOL" && v.is_boolean()) return v;
    if (k == "NULL") return nullptr;
    if (k == "N" && v.is_string()) {
        // Parsing without exceptions gives a discarded value on bad text; the original string is
        // then returned instead.
        Json n = Json::parse(v.get<std::string>(), nullptr, false);
        return n.is_number() ? n : Json(v);
    }
    if (k == "L" && v.is_array()) {
        Json out = Json::array();
        for (auto& e : v) out.push_back(FromTypedCell(e));
        return out;
    }
    if (k == "M" && v.is_object()) return FlattenRow(v);
    return cell;
}

Json ToTypedRow(const Json& row) {
    Json out = Json::object();
    // A non-object becomes an empty row here, while FlattenRow hands it back as it is.
    if (!row.is_object()) return out;
    for (auto it = row.begin(); it != row.end(); ++it) out[it.key()] = ToTypedCell(it.value());
    return out;
}

Json FlattenRow(const Json& typedRow) {
    if (!typedRow.is_object()) return typedRow;
    Json out = Json::object();
    for (auto it = typedRow.begin(); it != typedRow.end(); ++it) out[it.key()] = FromTypedCell(it.value());
    return out;
}

Json FlattenResult(const Json& result) {
    // Work is done on a copy, so the caller's result keeps its typed rows.
    Json out = result;
    if (out.is_object()) {
        auto rows = out.find("rows");
        if (rows != out.end() && rows->is_array())
            for (auto& r : *rows) r = FlattenRow(r);
    }
    return out;
}

}  // namespace platform
