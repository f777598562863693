/*
 * Reads one integer cell of a JSON chart row, whichever of the accepted forms it arrives in.
 * ReadInt finds the cell through Member, brings it to a 64-bit value and narrows it only after a
 * range check. Every refused cell goes through Fail, which throws, so the field keeps its old
 * value on failure.
 */
#include "playerdata/chart_cell.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace Mewlark::GlobalData {
namespace {

[[noreturn]] void Fail(const platform::Json& cell, const char* name, const std::string& what) {
    std::string shown = cell.dump();
    if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
    throw platform::Json::type_error::create(302, std::string(name) + ": " + shown + " " + what, &cell);
}

// The pointer refers into the row, so it is good only while the row lives unchanged.
const platform::Json* Member(const platform::Json& row, const char* name) {
    if (!row.is_object()) throw platform::Json::type_error::create(302, "a chart row must be an object", &row);
    auto it = row.find(name);
    if (it == row.end() || it->is_null()) return nullptr;
    return &*it;
}

}  // namespace

void ChartCell::ReadInt(const platform::Json& row, const char* name, int& field) {
    const platform::Json* cell = Member(row, name);
    if (!cell) return;
    long long v = 0;
    // Tested before is_number_integer, which is also true for unsigned values; a huge one would
    // turn negative in a signed read.
    if (cell->is_number_unsigned()) {
        unsigned long long u = cell->get<unsigned long long>();
        if (u > static_cast<unsigned long long>(INT_MAX)) Fail(*cell, name, "does not fit a 32-bit integer");
        v = static_cast<long long>(u);
    } else if (cell->is_number_integer()) {
        v = cell->get<long long>();
    } else if (cell->is_number_float()) {
        double d = cell->get<double>();
        // The 1e12 limit keeps the cast to long long defined. 5.0 reads as 5 and 5.5 fails, while
        // 3e9 passes here and is refused by the final range check.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e12) Fail(*cell, name, "is not an integer");
        v = static_cast<long long>(d);
    } else if (cell->is_string()) {
        const std::string& s = cell->get_ref<const std::string&>();
        size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
        if (b == std::string::npos) Fail(*cell, name, "is not an integer");
        // from_chars takes a minus but no plus, so "+7" is read from the 7. "+-7" keeps its plus
        // and fails.
        if (s[b] == '+' && b < e && s[b + 1] != '-') ++b;
        if (b > e) Fail(*cell, name, "is not an integer");
        auto [stop, ec] = std::from_chars(s.data() + b, s.data() + e + 1, v);
        if (ec != std::errc() || stop != s.data() + e + 1) Fail(*cell, name, "is not an integer");
    } else {
        Fail(*cell, name, "is not an integer");
    }
    if (v < INT_MIN || v > INT_MAX) Fail(*cell, name, "does not fit a 32-bit integer");
    field = static_cast<int>(v);
}

}  // namespace Mewlark::GlobalData
