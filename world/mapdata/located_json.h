#pragma once
// A read-only JSON tree whose values remember where they stand in the text, so
// a reader that finds a value of the wrong kind can say where it is. Parsing
// is nlohmann-json's (SAX); the tree is a flat arena of nodes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Mewlark {

class LocatedJson {
public:
    enum class Kind : std::uint8_t { Null, Bool, Integer, Unsigned, Float, String, Array, Object };

    struct Node {
        Kind kind = Kind::Null;
        bool boolean = false;
        union {
            std::int64_t integer = 0;       // Kind::Integer
            std::uint64_t unsignedInteger;  // Kind::Unsigned (the parser's kind for non-negative integers)
            double number;                  // Kind::Float
        };
        std::uint32_t offset = 0;       // byte offset of the value's first character
        std::uint32_t key = 0;          // member name (index into keys) when inside an object
        std::uint32_t text = 0;         // string value (index into strings)
        std::uint32_t firstChild = kNone;
        std::uint32_t nextSibling = kNone;
        std::uint32_t childCount = 0;
    };
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    struct ParseError {
        std::size_t offset = 0;
        std::string member;     // path of the member being read ("a.b[2].c")
        std::string message;
    };

    // Parses `text`; false (and `error`) if it is not valid JSON or nests deeper
    // than maxDepth. The tree refers to `text`, which must outlive it.
    bool Parse(std::string_view text, ParseError* error, int maxDepth = 256);

    std::uint32_t Root() const { return nodes_.empty() ? kNone : 0; }
    const Node& At(std::uint32_t index) const { return nodes_[index]; }
    const std::string& KeyOf(std::uint32_t index) const { return keys_[nodes_[index].key]; }
    const std::string& StringOf(std::uint32_t index) const { return strings_[nodes_[index].text]; }

    // 1-based line and column (bytes) of a byte offset in the parsed text.
    void LineColumn(std::size_t offset, int* line, int* column) const;

    static const char* KindName(Kind kind);

private:
    friend class LocatedJsonBuilder;
    std::string_view text_;
    std::vector<Node> nodes_;
    std::vector<std::string> keys_;
    std::vector<std::string> strings_;
};

}  // namespace Mewlark
