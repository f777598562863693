/*
 * Offers Base64 coding, AES-128-CBC, digests, HMAC, random bytes and password hashing, mostly on
 * top of OpenSSL. Bytes travel in std::string and string_view, and a decoding or cipher failure
 * comes back as nullopt. HashPassword combines the random, PBKDF2 and Base64 helpers into one
 * text, which VerifyPassword takes apart again to repeat the derivation.
 */
#include "platform/crypto/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdlib>
#include <memory>

#include "platform/base/strings.h"

namespace platform::crypto {
namespace {
const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kB64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Turns each 3 bytes into 4 characters of 6 bits: "Man" becomes "TWFu". The alphabet must have 64
// entries.
std::string Encode(std::string_view in, const char* alphabet, bool pad) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    // char may be signed, and a byte of 0x80 or more would then spread sign bits over its
    // neighbours in v.
    auto b = [&](size_t k) { return static_cast<unsigned char>(in[k]); };
    for (; i + 3 <= in.size(); i += 3) {
        unsigned v = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    size_t rest = in.size() - i;
    // One byte fills two characters, the second with four zero bits at its end: "M" gives "TQ==",
    // or "TQ" without padding.
    if (rest == 1) {
        unsigned v = b(i) << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        if (pad) out += "==";
    } else if (rest == 2) {
        unsigned v = (b(i) << 16) | (b(i + 1) << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        if (pad) out += '=';
    }
    return out;
}

// Returns -1 for a character outside the chosen alphabet. That includes '=', so the URL form
// rejects padded text.
int Value(char c, bool url) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (!url && c == '+') return 62;
    if (!url && c == '/') return 63;
    if (url && c == '-') return 62;
    if (url && c == '_') return 63;
    return -1;
}

std::optional<std::string> Decode(std::string_view in, bool url) {
    if (!url) {
        // The standard form must carry its padding; at most two '=' are stripped, and a further
        // one fails in Value.
        if (in.size() % 4 != 0) return std::nullopt;
        size_t padCount = 0;
        while (padCount < 2 && padCount < in.size() && in[in.size() - 1 - padCount] == '=') ++padCount;
        in = in.substr(0, in.size() - padCount);
    }
    // A single leftover character holds 6 bits, too few for a byte.
    if (in.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(in.size() * 3 / 4);
    unsigned acc = 0;
    int bits = 0;
    for (char c : in) {
        int v = Value(c, url);
        if (v < 0) return std::nullopt;
        // Old high bits may shift out of acc, since only the lowest ones are read. For "TQ", 19
        // and 16 give 1232 with 12 bits; shifting by 4 yields 77, 'M', and leaves four zero bits.
        // "TR" would leave a 1 and be refused.
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    // Leftover bits must be zero (canonical encoding).
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

// Lets unique_ptr free the context on every early return in Aes.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Serves both directions; the key and the IV must each be exactly 16 bytes.
std::optional<std::string> Aes(std::string_view key, std::string_view iv, std::string_view in, bool encrypt) {
    if (key.size() != 16 || iv.size() != 16) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    auto k = reinterpret_cast<const unsigned char*>(key.data());
    auto v = reinterpret_cast<const unsigned char*>(iv.data());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1) return std::nullopt;
    // Padding adds 1 to 16 bytes, so 5 bytes encrypt to 16 and 16 bytes to 32; one extra block is
    // always enough.
    std::string out(in.size() + 16, '\0');
    int len1 = 0, len2 = 0;
    auto o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &len1, reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size())) != 1)
        return std::nullopt;
    // Encrypting, this writes the padded last block; decrypting, it checks and strips the padding,
    // and bad padding gives nullopt. The data itself isn't authenticated, so a wrong key can
    // occasionally pass.
    if (EVP_CipherFinal_ex(ctx.get(), o + len1, &len2) != 1) return std::nullopt;
    out.resize(static_cast<size_t>(len1 + len2));
    return out;
}

// Returns raw bytes, 20 for SHA-1 and 32 for SHA-256; ToHex makes them printable.
std::string Digest(const EVP_MD* md, std::string_view data) {
    unsigned char buf[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), buf, &len, md, nullptr);
    return std::string(reinterpret_cast<char*>(buf), len);
}
}  // namespace

std::string Base64Encode(std::string_view bytes) { return Encode(bytes, kB64, true); }
std::optional<std::string> Base64Decode(std::string_view text) { return Decode(text, false); }
std::string Base64UrlEncode(std::string_view bytes) { return Encode(bytes, kB64Url, false); }
std::optional<std::string> Base64UrlDecode(std::string_view text) { return Decode(text, true); }

std::optional<std::string> Aes128CbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain) {
    return Aes(key, iv, plain, true);
}
std::optional<std::string> Aes128CbcDecrypt(std::string_view key, std::string_view iv, std::string_view cipher) {
    // Padded output is never empty and fills whole blocks, so other lengths can't be valid input.
    if (cipher.empty() || cipher.size() % 16 != 0) return std::nullopt;
    return Aes(key, iv, cipher, false);
}

std::string Sha1(std::string_view data) { return Digest(EVP_sha1(), data); }
std::string Sha256(std::string_view data) { return Digest(EVP_sha256(), data); }

// The result is the raw 32-byte code, not hex.
std::string HmacSha256(std::string_view key, std::string_view data) {
    unsigned char buf[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), buf, &len);
    return std::string(reinterpret_cast<char*>(buf), len);
}

std::string ToHex(std::string_view bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Reading as unsigned keeps c >> 4 within 0 to 15; 0xAF gives "af".
    for (unsigned char c : bytes) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

std::string RandomBytes(size_t n) {
    std::string out(n, '\0');
    // Stops the process if the generator fails, so a caller never receives the zero-filled buffer
    // as random data.
    if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1) std::abort();
    return out;
}

// The argument counts random bytes, not characters: 16 bytes give 22 characters.
std::string RandomToken(size_t n) { return Base64UrlEncode(RandomBytes(n)); }

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    // Unequal lengths return at once, so timing can show the length but not where the contents
    // differ.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

namespace {
std::string Pbkdf2(std::string_view secret, std::string_view salt, int iterations) {
    unsigned char out[32];
    PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                      static_cast<int>(salt.size()), iterations, EVP_sha256(), sizeof out, out);
    return std::string(reinterpret_cast<char*>(out), sizeof out);
}
}  // namespace

// Makes "pbkdf2-sha256$iterations$salt$hash". The salt is new on each call, so equal secrets give
// different texts. Keep iterations at or below 10,000,000, the most VerifyPassword accepts.
std::string HashPassword(std::string_view secret, int iterations) {
    if (iterations < 1) iterations = 1;
    std::string salt = RandomBytes(16);
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + Base64Encode(salt) + "$" +
           Base64Encode(Pbkdf2(secret, salt, iterations));
}

bool VerifyPassword(std::string_view secret, std::string_view stored) {
    auto parts = Split(stored, '$');
    // Base64 has no '$', so a well-formed text splits into exactly four parts.
    if (parts.size() != 4 || parts[0] != "pbkdf2-sha256") return false;
    auto iterations = ParseInt(parts[1]);
    // The upper limit bounds the work a stored text can demand and keeps the cast to int in range.
    if (!iterations || *iterations < 1 || *iterations > 10'000'000) return false;
    auto salt = Base64Decode(parts[2]);
    auto hash = Base64Decode(parts[3]);
    if (!salt || !hash || hash->size() != 32) return false;
    // Uses the stored salt and count, so texts made with another iteration count still verify.
    return ConstantTimeEquals(Pbkdf2(secret, *salt, static_cast<int>(*iterations)), *hash);
}

}  // namespace platform::crypto
