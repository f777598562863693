/*
 * Does the type-independent half of reading an array cell: CellText turns a JSON value into text,
 * then ParseIntCell splits that text into range-checked integers. The converter template calls
 * them in this order, skips the second for an absent cell, and narrows the results to its element
 * type. Both report failure by returning false, with a message if the caller gave a place for one.
 */
#include "playerdata/string_array_converter.h"

#include <charconv>
#include <cmath>

namespace Quillon::detail {
namespace {

// Cuts the text to 40 bytes so that a long cell cannot flood the message.
std::string Quoted(std::string_view text) {
    std::string s(text.substr(0, 40));
    if (text.size() > 40) s += "...";
    return "\"" + s + "\"";
}

std::string_view TrimSpaces(std::string_view t) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!t.empty() && space(t.front())) t.remove_prefix(1);
    while (!t.empty() && space(t.back())) t.remove_suffix(1);
    return t;
}

}  // namespace

bool ParseIntCell(std::string_view text, char delimiter, long long lo, unsigned long long hi,
                  std::vector<long long>& out, std::string* error) {
    out.clear();
    size_t start = 0;
    int index = 0;
    while (true) {
        size_t end = text.find(delimiter, start);
        std::string_view piece =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::string_view t = TrimSpaces(piece);
        // from_chars does not accept a leading plus, so "+5" loses it here. A lone "+" and "+-5"
        // keep theirs and fail.
        if (t.size() > 1 && t.front() == '+' && t[1] != '-') t.remove_prefix(1);
        long long v = 0;
        auto [stop, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // All of the piece must be consumed: "12a" converts to 12 but stops early, so it is
        // refused.
        bool whole = !t.empty() && ec == std::errc() && stop == t.data() + t.size();
        // The upper bound is compared as unsigned, and only for v >= 0, because a negative value
        // would turn into a huge one.
        if (!whole || v < lo || (v >= 0 && static_cast<unsigned long long>(v) > hi)) {
            if (error) {
                *error = "array cell " + Quoted(text) + ": piece " + std::to_string(index) + " " + Quoted(piece) +
                         (whole || ec == std::errc::result_out_of_range ? " is out of range" : " is not an integer");
            }
            return false;
        }
        out.push_back(v);
        // The last piece has no delimiter after it. In "3|" that piece is empty, which is an
        // error.
        if (end == std::string_view::npos) return true;
        start = end + 1;
        ++index;
    }
}

bool CellText(const platform::Json& cell, std::string& text, bool& absent, std::string* error) {
    absent = false;
    if (cell.is_null()) {
        absent = true;
        return true;
    }
    if (cell.is_string()) {
        text = cell.get_ref<const std::string&>();
        absent = text.empty();
        return true;
    }
    if (cell.is_number_integer()) {
        // Unsigned values have their own branch so that those above the long long range keep their
        // true digits.
        text = cell.is_number_unsigned() ? std::to_string(cell.get<unsigned long long>())
                                         : std::to_string(cell.get<long long>());
        return true;
    }
    if (cell.is_number_float()) {
        double d = cell.get<double>();
        // A whole float such as 5.0 reads as "5", while 5.5 falls through to the error. The limit
        // stays below 2^53, where doubles still hold every integer exactly, and keeps the cast in
        // range.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) {
            text = std::to_string(static_cast<long long>(d));
            return true;
        }
    }
    if (error) {
        std::string shown = cell.dump();
        if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
        *error = "array cell " + shown + " is not a delimited integer list";
    }
    return false;
}

}  // namespace Quillon::detail
