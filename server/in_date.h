#pragma once
// In-dates: the service's row keys and creation times, as UTC date-time text
// with 100 ns resolution ("2024-05-01T10:20:30.1234567Z"). Text order is time
// order. One process never hands out the same in-date twice; rows written
// by several processes at once are kept unique by the database (a clash is
// retried with a fresh in-date).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

std::string NextInDate();
std::string FormatInDate(int64_t ticks);  // ticks: 100 ns units since 0001-01-01
std::optional<int64_t> ParseInDate(std::string_view text);
// The current UTC time to the second ("2024-05-01T10:20:30Z").
std::string UtcNowText();
// Unix microseconds, strictly increasing within the process.
int64_t NextSequence();

}  // namespace server
