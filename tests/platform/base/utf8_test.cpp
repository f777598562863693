// The one UTF-8 decoder: what it gives for well-formed text and for each kind
// of malformed sequence, and what the UI, the renderer and the service make
// of that.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/utf8.h"

using platform::Utf8Next;

namespace {
// Drives Utf8Next over whole strings and holds Utf8Valid, Utf8Length and Utf8Append to the same
// results. Decode leaves the stepping to Utf8Next, which moves i forward by reference, so the loop
// relies on each call consuming at least one byte. The ok flag is set once per string, and a bad
// sequence must leave it false even when good characters follow.
std::vector<char32_t> Decode(std::string_view s, bool* ok) {
    std::vector<char32_t> out;
    *ok = true;
    for (size_t i = 0; i < s.size();) out.push_back(Utf8Next(s, i, ok));
    return out;
}
constexpr char32_t R = platform::kReplacementCharacter;
}  // namespace

TEST(Utf8, WellFormedAndMalformedSequences) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<char32_t> cps;
        bool ok;
    };
    // Each rejected byte gives one R: the cut-off E2 82 gives two, while C3 before 'A' gives one
    // and the 'A' survives. Literals such as "\xC3" "A" are split because the hex escape would
    // otherwise take the A as a digit.
    const Case cases[] = {
        {"ascii", "Go!", {'G', 'o', '!'}, true},
        {"korean", "물고기", {0xBB3C, 0xACE0, 0xAE30}, true},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x90\x9F", {0xE9, 0x20AC, 0x1F41F}, true},
        {"highest code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}, true},
        {"lone continuation byte", "a\x80" "b", {'a', R, 'b'}, false},
        {"cut off at the end", "a\xE2\x82", {'a', R, R}, false},
        {"lead byte then ascii", "\xC3" "A", {R, 'A'}, false},
        {"overlong slash", "\xC0\xAF", {R, R}, false},
        {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}, false},
        {"surrogate", "\xED\xA0\x80", {R, R, R}, false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}, false},
        {"invalid lead bytes", "\xFF\xFE", {R, R}, false},
    };
    for (const Case& c : cases) {
        bool ok = true;
        EXPECT_EQ(Decode(c.bytes, &ok), c.cps) << c.name;
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(platform::Utf8Valid(c.bytes), c.ok) << c.name;
        // Replacements count towards the length, so "a\xE2\x82" has length 3.
        EXPECT_EQ(platform::Utf8Length(c.bytes), c.cps.size()) << c.name;
    }
}

TEST(Utf8, AppendWritesWhatNextReadsBack) {
    // The values sit on both sides of each change in encoded length: 7F/80, 7FF/800 and
    // FFFF/10000.
    for (char32_t cp : {U'\0', U'A', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'물', U'\xFFFF', U'\x10000', U'\x10FFFF'}) {
        std::string s;
        platform::Utf8Append(s, cp);
        size_t i = 0;
        bool ok = true;
        EXPECT_EQ(Utf8Next(s, i, &ok), cp);
        EXPECT_TRUE(ok);
        EXPECT_EQ(i, s.size());
    }
    std::string s;
    platform::Utf8Append(s, 0xD800);  // a surrogate cannot be written
    // These three bytes are U+FFFD in UTF-8.
    EXPECT_EQ(s, "\xEF\xBF\xBD");
}
