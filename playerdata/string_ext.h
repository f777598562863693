#pragma once
// Text to integer array: "3|7|12" split at the delimiter, each piece a
// decimal integer (spaces around a piece allowed).
#include <string>
#include <string_view>
#include <vector>

namespace Mewlark {

class StringEXT {
public:
    // The integers in order. The empty text is the empty array. A piece that
    // is not a 32-bit decimal integer is left out and logged as an error
    // naming the piece and `what` (the key or chart the text came from).
    static std::vector<int> ToIntArray(std::string_view value, char delimiter, std::string_view what = "");
    // The same without logging: false (and a message) on the first bad piece,
    // `out` untouched.
    static bool TryToIntArray(std::string_view value, char delimiter, std::vector<int>& out,
                              std::string* error = nullptr);
};

}  // namespace Mewlark
