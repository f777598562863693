#pragma once
// A date-time as the player data stores it: the local wall-clock time to the
// second, written as "yyyy-MM-dd HH:mm:ss" and parsed back from exactly that
// form. The minimum is 0001-01-01 00:00:00.
#include <chrono>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace Mewlark {

struct DateTime {
    // Wall-clock time counted as if it were UTC (no zone attached).
    std::chrono::sys_seconds value{};

    static DateTime Now();
    static DateTime MinValue();
    static DateTime FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    std::string ToString() const;
    // Absent for any other text (or an impossible date).
    static std::optional<DateTime> Parse(std::string_view text);

    DateTime AddSeconds(long long seconds) const { return DateTime{value + std::chrono::seconds(seconds)}; }
    auto operator<=>(const DateTime&) const = default;
};

}  // namespace Mewlark
