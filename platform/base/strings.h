#pragma once
// Small text helpers used across the game and the services.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <sstream>

namespace platform {

// Composite formatting in the "{0}" style the game's keys and messages use
// ("PlayerUpgrade_{0}", "M{0}"). Arguments are streamed; "{{" and "}}" escape.
namespace detail {
template <typename T>
std::string ToText(const T& v) {
    if constexpr (std::is_convertible_v<T, std::string_view>) {
        return std::string(std::string_view(v));
    } else {
        std::ostringstream os;
        os << v;
        return os.str();
    }
}
std::string FormatImpl(std::string_view fmt, const std::vector<std::string>& args);
}  // namespace detail

template <typename... Args>
std::string Format(std::string_view fmt, const Args&... args) {
    return detail::FormatImpl(fmt, {detail::ToText(args)...});
}

std::vector<std::string> Split(std::string_view text, char sep);
std::string Trim(std::string_view text);
bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);

// Whole-text integer parse: optional sign, digits, surrounding spaces allowed.
std::optional<long long> ParseInt(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);

// "N0" display format: thousands separators, no decimals (1234567 -> "1,234,567").
std::string FormatN0(long long value);
// "N" / "N2" display format: thousands separators, two decimals.
std::string FormatN2(double value);

std::string ReadTextFile(const std::string& path, bool* ok = nullptr);
// Saves text so that a crash leaves either the old file or the new one:
// written to a temporary file beside the target, synced, renamed over it, and
// the folder synced. A symbolic link is followed (the file it names is
// replaced; the link stays). A target that is not a regular file (a device,
// a FIFO) is written in place, never replaced. An existing file keeps its
// mode (and its owner where the process may set it); a new one gets 0666
// less the umask. False, with the old file left as it was, on any failure.
bool WriteTextFileAtomic(const std::string& path, std::string_view text);

}  // namespace platform
