/*
 * Decodes and encodes UTF-8 one code point at a time. Validation and counting both step through
 * the text with the same decoder, so they agree on what is malformed.
 */
#include "platform/base/utf8.h"

namespace platform {

// The caller must keep i below s.size(), as the first byte is read unchecked. For C3 A9 the lead
// byte gives 3, and (3 << 6) | 0x29 is U+00E9.
char32_t Utf8Next(std::string_view s, size_t& i, bool* ok) {
    auto bad = [&] {
        ++i;
        if (ok) *ok = false;
        return kReplacementCharacter;
    };
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    size_t extra;
    char32_t cp, least;
    if ((c >> 5) == 0x6) {
        extra = 1, cp = c & 0x1F, least = 0x80;
    } else if ((c >> 4) == 0xE) {
        extra = 2, cp = c & 0x0F, least = 0x800;
    } else if ((c >> 3) == 0x1E) {
        extra = 3, cp = c & 0x07, least = 0x10000;
    } else {
        // A stray continuation byte or a lead byte of F8 and above ends up here.
        return bad();
    }
    if (i + extra >= s.size()) return bad();  // cut off
    for (size_t k = 1; k <= extra; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        // i has not moved yet, so a failure skips just the lead byte and decoding resumes at the
        // next one.
        if ((d & 0xC0) != 0x80) return bad();
        cp = (cp << 6) | (d & 0x3F);
    }
    // least catches overlong forms: C0 80 decodes to 0, below 0x80.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return bad();
    i += extra + 1;
    return cp;
}

bool Utf8Valid(std::string_view s) {
    bool ok = true;
    for (size_t i = 0; i < s.size() && ok;) Utf8Next(s, i, &ok);
    return ok;
}

size_t Utf8Length(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++n) Utf8Next(s, i);
    return n;
}

void Utf8Append(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementCharacter;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC is written as E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace platform
