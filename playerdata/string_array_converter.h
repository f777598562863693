#pragma once
// The array-cell converter of the chart records: an integer-array field is
// stored in a chart (and written back) as one text cell of decimal integers
// joined by a delimiter, "|" by default: "3|7|12".
//
// Reading: a null, missing or empty cell is absent; otherwise the cell's text
// (a number cell is taken as its decimal text, so 5 reads as [5]) is split at
// the delimiter and every piece must be a decimal integer that fits the
// element type (spaces around a piece are allowed). Anything else is an
// error: TryReadJson reports it, ReadJson and ReadMember throw the JSON
// library's type_error (as every from_json does), so one bad cell fails the
// whole chart read.
// Writing is the inverse: absent is null, an array is the joined text (an
// empty array writes "", which reads back as absent).
//
// In a record's from_json / to_json:
//   Quillon::StringArrayConverter().ReadMember(row, "CharacterIDs", rec.CharacterIDs);
//   Quillon::StringArrayConverter().WriteMember(row, "CharacterIDs", rec.CharacterIDs);
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/base/json.h"

namespace Quillon {

namespace detail {
template <typename T>
struct IntArrayTraits : std::false_type {};
template <typename E, typename A>
struct IntArrayTraits<std::vector<E, A>> : std::bool_constant<std::is_integral_v<E> && !std::is_same_v<E, bool>> {
    using Element = E;
};

// Splits a cell's text into integers within [lo, hi]; false and a message on
// the first bad piece.
bool ParseIntCell(std::string_view text, char delimiter, long long lo, unsigned long long hi,
                  std::vector<long long>& out, std::string* error);
// The cell as text: strings as they are, integral numbers in decimal. False
// (and a message) for other kinds; `absent` for null and "".
bool CellText(const platform::Json& cell, std::string& text, bool& absent, std::string* error);
}  // namespace detail

class StringArrayConverter {
public:
    StringArrayConverter() = default;
    explicit StringArrayConverter(char delimiter) : _delimiter(delimiter) {}

    // The converter is declared on the fields it applies to, whatever their type.
    template <typename T>
    static constexpr bool CanConvert() {
        return true;
    }

    // Reads one cell. True with `out` set (absent for a null or empty cell, or
    // when T is not an integer array); false with a message for a malformed
    // cell, leaving `out` unchanged.
    template <typename T = std::vector<int>>
    bool TryReadJson(const platform::Json& cell, std::optional<T>& out, std::string* error = nullptr) const {
        if constexpr (!detail::IntArrayTraits<T>::value) {
            out.reset();
            return true;
        } else {
            using E = typename detail::IntArrayTraits<T>::Element;
            std::string text;
            bool absent = false;
            if (!detail::CellText(cell, text, absent, error)) return false;
            if (absent) {
                out.reset();
                return true;
            }
            std::vector<long long> values;
            if (!detail::ParseIntCell(text, _delimiter, static_cast<long long>(std::numeric_limits<E>::min()),
                                      static_cast<unsigned long long>(std::numeric_limits<E>::max()), values,
                                      error)) {
                return false;
            }
            T result;
            result.reserve(values.size());
            for (long long v : values) result.push_back(static_cast<E>(v));
            out = std::move(result);
            return true;
        }
    }

    // Reads one cell; a malformed cell throws platform::Json::type_error.
    template <typename T = std::vector<int>>
    std::optional<T> ReadJson(const platform::Json& cell) const {
        std::optional<T> out;
        std::string error;
        if (!TryReadJson<T>(cell, out, &error)) throw platform::Json::type_error::create(302, error, &cell);
        return out;
    }

    template <typename T>
    platform::Json WriteJson(const std::optional<T>& value) const {
        if (!value) return nullptr;
        std::string text;
        bool first = true;
        for (const auto& v : *value) {
            if (!first) text += _delimiter;
            first = false;
            text += std::to_string(v);
        }
        return text;
    }

    // Member `name` of a chart row into an array field (a missing member is
    // absent). A malformed cell throws platform::Json::type_error naming it.
    template <typename T>
    void ReadMember(const platform::Json& row, const char* name, std::optional<T>& field) const {
        if (!row.is_object()) throw platform::Json::type_error::create(302, "a chart row must be an object", &row);
        auto it = row.find(name);
        if (it == row.end()) {
            field.reset();
            return;
        }
        std::string error;
        if (!TryReadJson<T>(*it, field, &error)) {
            throw platform::Json::type_error::create(302, std::string(name) + ": " + error, &*it);
        }
    }
    template <typename T>
    void WriteMember(platform::Json& row, const char* name, const std::optional<T>& field) const {
        row[name] = WriteJson(field);
    }

    char _delimiter = '|';
};

}  // namespace Quillon
