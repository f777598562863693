#pragma once
// The "X-Auth" text the game sends with every command and page request: the
// UTC time "yyyyMMddHHmmss" encrypted with the shared text cipher
// (AES-128-CBC, PKCS#7 padding, the 16-byte key also serving as the IV,
// standard Base64). The service holds the same key as the game.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace donation {

// The cipher of the game's Util.Encrypt / Util.Decrypt, for a given key.
// Absent when the key is not 16 bytes, or (decrypting) for bad Base64 or a
// wrong padding.
std::optional<std::string> EncryptText(std::string_view key, std::string_view plain);
std::optional<std::string> DecryptText(std::string_view key, std::string_view base64);

// "yyyyMMddHHmmss" of a UTC time in seconds since 1970, and back (absent for
// text that is not exactly 14 digits of a real date and time).
std::string FormatUtc(int64_t unixSeconds);
std::optional<int64_t> ParseUtc(std::string_view text);

// The X-Auth text for a time, as the game makes it.
std::optional<std::string> MakeAuth(std::string_view key, int64_t unixSeconds);

enum class AuthError { None, Missing, Undecryptable, BadTime, Stale, Future, Replayed };
const char* AuthErrorName(AuthError e);

// Checks an X-Auth text against the service clock: it must decrypt to a time
// no more than windowSeconds before or after now. Replays are the storage's
// business (a used text is remembered with the add it paid for).
struct AuthCheck {
    AuthError error = AuthError::Missing;
    int64_t time = 0;  // the decrypted time when it parsed
    bool ok() const { return error == AuthError::None; }
};
AuthCheck CheckAuth(std::string_view key, std::string_view authText, int64_t now, int64_t windowSeconds);

}  // namespace donation
