/*
 * Splits delimited text into 32-bit integers in two ways that share Piece for the check:
 * TryToIntArray stops at the first bad piece, while ToIntArray logs it and carries on.
 */
#include "playerdata/string_ext.h"

#include <climits>

#include "platform/base/log.h"
#include "platform/base/strings.h"

namespace Mewlark {
namespace {
std::optional<int> Piece(std::string_view piece) {
    auto v = platform::ParseInt(piece);
    // The parsed value is checked against the int limits before narrowing, so 2147483648 is
    // refused and does not wrap.
    if (!v || *v < INT_MIN || *v > INT_MAX) return std::nullopt;
    return static_cast<int>(*v);
}
}  // namespace

bool StringEXT::TryToIntArray(std::string_view value, char delimiter, std::vector<int>& out, std::string* error) {
    std::vector<int> result;
    if (!value.empty()) {
        for (const std::string& piece : platform::Split(value, delimiter)) {
            auto v = Piece(piece);
            if (!v) {
                if (error) *error = "\"" + piece + "\" is not a decimal integer";
                return false;
            }
            result.push_back(*v);
        }
    }
    // Assigned only after every piece has passed, which keeps out untouched on failure.
    out = std::move(result);
    return true;
}

std::vector<int> StringEXT::ToIntArray(std::string_view value, char delimiter, std::string_view what) {
    std::vector<int> result;
    if (value.empty()) return result;
    for (const std::string& piece : platform::Split(value, delimiter)) {
        if (auto v = Piece(piece)) {
            result.push_back(*v);
        } else {
            // Skipping a piece shifts the later ones: "3|x|12" gives {3, 12}, so positions may not
            // match the text.
            platform::Log::Error("ToIntArray" + (what.empty() ? std::string() : " (" + std::string(what) + ")") +
                                 ": \"" + piece + "\" is not a decimal integer; left out");
        }
    }
    return result;
}

}  // namespace Mewlark
