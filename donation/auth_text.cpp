/*
 * Makes and checks short-lived tokens that carry nothing but a time. MakeAuth formats a UTC second
 * and encrypts it; CheckAuth goes the other way, decrypting, parsing and comparing with the clock,
 * and stops at the first step that fails. The helpers report failure as an empty optional, which
 * CheckAuth turns into an AuthError. No state is kept between calls.
 */
#include "donation/auth_text.h"

#include <ctime>

#include "platform/crypto/crypto.h"

namespace donation {

std::optional<std::string> EncryptText(std::string_view key, std::string_view plain) {
    if (key.size() != 16) return std::nullopt;
    auto bytes = platform::crypto::Aes128CbcEncrypt(key, key, plain);
    if (!bytes) return std::nullopt;
    return platform::crypto::Base64Encode(*bytes);
}

std::optional<std::string> DecryptText(std::string_view key, std::string_view base64) {
    if (key.size() != 16) return std::nullopt;
    auto bytes = platform::crypto::Base64Decode(base64);
    if (!bytes) return std::nullopt;
    return platform::crypto::Aes128CbcDecrypt(key, key, *bytes);
}

std::string FormatUtc(int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    return buf;
}

std::optional<int64_t> ParseUtc(std::string_view text) {
    if (text.size() != 14) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    auto num = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so "20240131120000" gives year 124, month
    // 0, day 31.
    tm.tm_year = num(0, 4) - 1900;
    tm.tm_mon = num(4, 2) - 1;
    tm.tm_mday = num(6, 2);
    tm.tm_hour = num(8, 2);
    tm.tm_min = num(10, 2);
    tm.tm_sec = num(12, 2);
    // Month "00" becomes -1 and is caught here. The day has no upper limit yet, since that depends
    // on the month; the comparison after timegm settles it.
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59)
        return std::nullopt;
    // timegm writes the normalised date back into tm, so the fields as read are kept for
    // comparison: 31 February 2024 comes back as 2 March.
    std::tm asked = tm;
    int64_t t = timegm(&tm);
    // timegm normalises 31 February into March; such a text is not a time.
    if (tm.tm_mday != asked.tm_mday || tm.tm_mon != asked.tm_mon) return std::nullopt;
    return t;
}

std::optional<std::string> MakeAuth(std::string_view key, int64_t unixSeconds) {
    return EncryptText(key, FormatUtc(unixSeconds));
}

const char* AuthErrorName(AuthError e) {
    switch (e) {
        case AuthError::None: return "none";
        case AuthError::Missing: return "missing";
        case AuthError::Undecryptable: return "undecryptable";
        case AuthError::BadTime: return "bad time";
        case AuthError::Stale: return "stale";
        case AuthError::Future: return "future";
        case AuthError::Replayed: return "replayed";
    }
    return "?";
}

AuthCheck CheckAuth(std::string_view key, std::string_view authText, int64_t now, int64_t windowSeconds) {
    AuthCheck out;
    // A fresh AuthCheck already says Missing, which is the answer for an empty text.
    if (authText.empty()) return out;
    auto plain = DecryptText(key, authText);
    if (!plain) {
        out.error = AuthError::Undecryptable;
        return out;
    }
    auto t = ParseUtc(*plain);
    if (!t) {
        out.error = AuthError::BadTime;
        return out;
    }
    out.time = *t;
    // Both edges count as valid: with now 1000 and a window of 300, times 700 to 1300 pass, 699 is
    // Stale and 1301 is Future.
    if (*t < now - windowSeconds)
        out.error = AuthError::Stale;
    else if (*t > now + windowSeconds)
        out.error = AuthError::Future;
    else
        out.error = AuthError::None;
    return out;
}

}  // namespace donation
