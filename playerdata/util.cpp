/*
 * Implements the text cipher, the cache of wait objects, the Bezier point and the backend call
 * marker. Encrypt and Decrypt both fetch their key through CipherKey on each call and give no
 * result if any step fails. The wait cache and the call counter are process-wide state.
 */
#include "playerdata/util.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "platform/base/config.h"
#include "platform/base/log.h"
#include "platform/crypto/crypto.h"

namespace Mewlark {
namespace {

// The key bytes, or absent with the reason logged.
std::optional<std::string> CipherKey(const char* what) {
    std::optional<std::string> key = platform::Config::Find(Util::CipherKeySetting);
    if (!key || key->empty()) {
        // The first letter of what picks the verb, so callers must pass "Encrypt" or "Decrypt".
        platform::Log::Error(std::string("Util.") + what + ": the setting " + Util::CipherKeySetting +
                             " is missing; nothing is " + (what[0] == 'E' ? "encrypted" : "decrypted"));
        return std::nullopt;
    }
    if (key->size() != 16) {
        platform::Log::Error(std::string("Util.") + what + ": the setting " + Util::CipherKeySetting +
                             " must be 16 single-byte characters (it has " + std::to_string(key->size()) +
                             " bytes)");
        return std::nullopt;
    }
    return key;
}

// Built on first use, with room for 100 durations before the table has to rehash.
std::unordered_map<float, platform::WaitSeconds>& TimeInterval() {
    static std::unordered_map<float, platform::WaitSeconds> cache = [] {
        std::unordered_map<float, platform::WaitSeconds> m;
        m.reserve(100);
        return m;
    }();
    return cache;
}

std::atomic<long> backendCalls{0};

}  // namespace

std::optional<std::string> Util::Encrypt(std::string_view dataStr) {
    auto key = CipherKey("Encrypt");
    if (!key) return std::nullopt;
    // CipherKey has already checked for 16 bytes, so the substr that serves as the IV covers the
    // whole key.
    auto cipher = platform::crypto::Aes128CbcEncrypt(*key, std::string_view(*key).substr(0, 16), dataStr);
    if (!cipher) {
        platform::Log::Error("Util.Encrypt: the cipher refused the key");
        return std::nullopt;
    }
    return platform::crypto::Base64Encode(*cipher);
}

std::optional<std::string> Util::Decrypt(std::string_view dataStr) {
    auto key = CipherKey("Decrypt");
    if (!key) return std::nullopt;
    // Undoes Encrypt in reverse order: Base64 first, then the cipher.
    auto bytes = platform::crypto::Base64Decode(dataStr);
    if (!bytes) {
        platform::Log::Error("Util.Decrypt: the text is not Base64");
        return std::nullopt;
    }
    auto plain = platform::crypto::Aes128CbcDecrypt(*key, std::string_view(*key).substr(0, 16), *bytes);
    if (!plain) {
        platform::Log::Error("Util.Decrypt: the padding is wrong (another key, or damaged text)");
        return std::nullopt;
    }
    return plain;
}

const platform::WaitSeconds& Util::GetWaitForSecCache(float seconds) {
    auto& cache = TimeInterval();
    // The wait object is built only when the duration is new. References handed out earlier stay
    // valid as the cache grows, since a rehash does not move the elements of an unordered_map.
    return cache.try_emplace(seconds, seconds).first->second;
}

size_t Util::WaitCacheSize() { return TimeInterval().size(); }

// For a = (0,0), b = (2,4), c = (4,0) and t = 0.5, p1 is (1,2), p2 is (3,2) and the result is
// (2,2).
platform::Vector2 Util::GetBezierCurvePoint(platform::Vector2 a, platform::Vector2 b, platform::Vector2 c, float t) {
    t = std::clamp(t, 0.f, 1.f);
    platform::Vector2 p1 = a + (b - a) * t;
    platform::Vector2 p2 = b + (c - b) * t;
    return p1 + (p2 - p1) * t;
}

void Util::BackendCallCheck() {
    // Atomic, so calls from several threads are all counted.
    ++backendCalls;
    platform::Log::Info("BackendCallCheck");
}

long Util::BackendCallCount() { return backendCalls.load(); }

}  // namespace Mewlark
