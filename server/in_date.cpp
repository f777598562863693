/*
 * Makes and reads UTC timestamps counted in ticks of 100 ns, and hands out values that keep rising
 * within the process. NextInDate() and NextSequence() both pass the system clock through
 * Increasing(), each with its own last value, so neither repeats when calls coincide or the clock
 * steps back. Parsing and formatting use the same fixed-width text with seven decimals.
 */
#include "server/in_date.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace server {
namespace {
// The tick count at the start of 1970, which shifts between Unix time and ticks.
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
constexpr int64_t kTicksPerSecond = 10000000LL;

int64_t NowTicks() {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return kUnixEpochTicks + ns / 100;
}

// With last at 100, a clock reading of 150 gives 150, but 100 or 90 gives 101. If another thread
// gets in first, the exchange fails, reloads prev and the loop tries again.
int64_t Increasing(std::atomic<int64_t>& last, int64_t now) {
    int64_t prev = last.load(std::memory_order_relaxed);
    for (;;) {
        int64_t next = now > prev ? now : prev + 1;
        if (last.compare_exchange_weak(prev, next, std::memory_order_relaxed)) return next;
    }
}

std::atomic<int64_t> g_lastTicks{0};
std::atomic<int64_t> g_lastSeq{0};

// Days from civil date (proleptic Gregorian), days since 1970-01-01.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years start in March here, so a leap day comes last and shifts no later month.
    y -= m <= 2;
    // Rounds down for negative years too, where plain division would round toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days before the month, counted from March: April is month 1, and (153 + 2) / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 becomes era 4 and day 135080 of it: 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
}  // namespace

std::string FormatInDate(int64_t ticks) {
    int64_t unixTicks = ticks - kUnixEpochTicks;
    int64_t secs = unixTicks / kTicksPerSecond;
    int64_t frac = unixTicks % kTicksPerSecond;
    // Division rounds toward zero, so times before 1970 need a borrow: one tick before it becomes
    // second -1 with fraction 9999999.
    if (frac < 0) {
        frac += kTicksPerSecond;
        --secs;
    }
    std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%07lldZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long long>(frac));
    return buf;
}

// The length is tested first, which keeps every fixed position below in range.
std::optional<int64_t> ParseInDate(std::string_view s) {
    // yyyy-mm-ddThh:mm:ss.fffffffZ
    if (s.size() != 28 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' ||
        s[19] != '.' || s[27] != 'Z')
        return std::nullopt;
    auto num = [&](size_t pos, size_t len, int64_t& out) {
        out = 0;
        for (size_t i = pos; i < pos + len; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    int64_t y, mo, d, h, mi, se, f;
    if (!num(0, 4, y) || !num(5, 2, mo) || !num(8, 2, d) || !num(11, 2, h) || !num(14, 2, mi) || !num(17, 2, se) ||
        !num(20, 7, f))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return std::nullopt;
    int64_t days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    int64_t secs = days * 86400 + h * 3600 + mi * 60 + se;
    return kUnixEpochTicks + secs * kTicksPerSecond + f;
}

// Two calls within one tick still give different texts.
std::string NextInDate() { return FormatInDate(Increasing(g_lastTicks, NowTicks())); }

// Counts in microseconds, so its values do not compare with ticks.
int64_t NextSequence() {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return Increasing(g_lastSeq, us);
}

std::string UtcNowText() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

}  // namespace server
