/*
 * Converts between calendar fields, a count of seconds and the fixed 19-character text. Now,
 * MinValue and Parse all build their value through FromCivil, which checks nothing, so Parse
 * validates every field before calling it.
 */
#include "playerdata/date_time.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace Mewlark {

using namespace std::chrono;

DateTime DateTime::FromCivil(int y, int mo, int d, int h, int mi, int s) {
    // An hour, minute or second out of range is not refused but carries over: hour 24 becomes
    // 00:00 of the next day.
    sys_days day = sys_days(year_month_day{year(y), month(static_cast<unsigned>(mo)), std::chrono::day(static_cast<unsigned>(d))});
    return DateTime{day + hours(h) + minutes(mi) + seconds(s)};
}

DateTime DateTime::Now() {
    std::time_t t = std::time(nullptr);
    std::tm lt{};
    localtime_r(&t, &lt);
    return FromCivil(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
}

DateTime DateTime::MinValue() { return FromCivil(1, 1, 1); }

std::string DateTime::ToString() const {
    // Rounding down keeps the time of day positive before 1970: -3600 seconds gives the day
    // 1969-12-31 and 23:00, not a negative hour.
    sys_days day = floor<days>(value);
    year_month_day ymd(day);
    hh_mm_ss<seconds> tod(value - day);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<int>(tod.hours().count()),
                  static_cast<int>(tod.minutes().count()), static_cast<int>(tod.seconds().count()));
    return buf;
}

std::optional<DateTime> DateTime::Parse(std::string_view text) {
    if (text.size() != 19) return std::nullopt;
    char s[20];  // a terminated copy, on the stack: read every lobby frame
    std::memcpy(s, text.data(), 19);
    s[19] = '\0';
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, used = 0;
    // %n is not counted in the result, hence 6 and not 7.
    if (std::sscanf(s, "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &sec, &used) != 6 || used != 19)
        return std::nullopt;
    // sscanf alone is too lenient: it skips blanks and takes signs, so "2024- 1-05 10:00:00" gets
    // this far and is refused by the pattern.
    static const char pattern[] = "dddd-dd-dd dd:dd:dd";
    for (size_t i = 0; i < 19; ++i) {
        bool ok = pattern[i] == 'd' ? (s[i] >= '0' && s[i] <= '9') : s[i] == pattern[i];
        if (!ok) return std::nullopt;
    }
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 59)
        return std::nullopt;
    year_month_day ymd{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    // Catches days the month does not have: 2023-02-29 is refused, 2024-02-29 passes.
    if (!ymd.ok()) return std::nullopt;
    return FromCivil(y, mo, d, h, mi, sec);
}

}  // namespace Mewlark
