#pragma once
// Byte-level crypto on OpenSSL. Byte strings are std::string (binary safe).
//   Base64 (standard and URL-safe), AES-128-CBC with PKCS#7 padding,
//   SHA-1/SHA-256, HMAC-SHA256, random bytes, constant-time compare,
//   PBKDF2-HMAC-SHA256 password hashing with a self-describing stored form.
#include <optional>
#include <string>
#include <string_view>

namespace platform::crypto {

std::string Base64Encode(std::string_view bytes);
// Accepts padded input; whitespace is not allowed. nullopt on bad input.
std::optional<std::string> Base64Decode(std::string_view text);
// URL-safe alphabet without padding (the token form).
std::string Base64UrlEncode(std::string_view bytes);
std::optional<std::string> Base64UrlDecode(std::string_view text);

// key and iv must be 16 bytes each; nullopt otherwise. Decrypt returns nullopt
// when the padding is wrong (wrong key or damaged text).
std::optional<std::string> Aes128CbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain);
std::optional<std::string> Aes128CbcDecrypt(std::string_view key, std::string_view iv, std::string_view cipher);

std::string Sha1(std::string_view data);    // 20 raw bytes
std::string Sha256(std::string_view data);  // 32 raw bytes
std::string HmacSha256(std::string_view key, std::string_view data);  // 32 raw bytes
std::string ToHex(std::string_view bytes);

// Cryptographically strong random bytes (aborts if the generator fails).
std::string RandomBytes(size_t n);
// n random bytes as URL-safe Base64 text.
std::string RandomToken(size_t n = 32);

bool ConstantTimeEquals(std::string_view a, std::string_view b);

// Stored form: "pbkdf2-sha256$<iterations>$<salt b64>$<hash b64>".
// Secrets with high entropy (random guest secrets) need few iterations; the
// count is kept in the stored form so it can change without a migration.
std::string HashPassword(std::string_view secret, int iterations);
// False for a wrong secret and for a stored form that does not parse.
bool VerifyPassword(std::string_view secret, std::string_view stored);

}  // namespace platform::crypto
