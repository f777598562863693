#pragma once
// UTF-8, decoded one way everywhere (the UI's text, the renderer's labels, the
// service's checks of names).
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point that starts at s[i]; i moves past it. A sequence that is
// malformed, cut off, overlong, a surrogate or above U+10FFFF gives U+FFFD,
// moves i on by one byte and sets *ok to false (*ok is left alone otherwise).
char32_t Utf8Next(std::string_view s, size_t& i, bool* ok = nullptr);
// True when all of `s` is well-formed UTF-8.
bool Utf8Valid(std::string_view s);
// Code points in `s` (a malformed byte counts as one).
size_t Utf8Length(std::string_view s);
void Utf8Append(std::string& out, char32_t cp);

}  // namespace platform
