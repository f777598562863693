#pragma once
// Small helpers shared across the game:
//   - the text cipher shared with the donation web service and the event page
//     (AES-128-CBC, PKCS#7 padding, standard Base64). The 16-byte key is the
//     setting cipher.key; the IV is the same 16 bytes. Without a usable key
//     nothing is encrypted or decrypted (an error is logged).
//   - shared wait objects per duration, so repeating timers allocate nothing;
//   - the quadratic Bezier point of three control points;
//   - the flags splitter of a flags enumeration;
//   - the marker run before backend calls.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/routine.h"

namespace Mewlark {

// The declared values of a flags enumeration, in declaration order, for
// Util::GetFlags. The owner of the enumeration specialises it:
//   template <> struct FlagValues<BadgeType> {
//       static constexpr std::array values{BadgeType::MISSION, BadgeType::NOTICE};
//   };
template <typename T>
struct FlagValues;

class Util {
public:
    static constexpr const char* CipherKeySetting = "cipher.key";

    // UTF-8 text -> Base64 cipher text. Absent (and an error in the log) when
    // the key setting is missing or is not 16 bytes.
    static std::optional<std::string> Encrypt(std::string_view dataStr);
    // Base64 cipher text -> UTF-8 text. Absent (and an error in the log) for a
    // missing key, bad Base64 or a wrong padding (wrong key, damaged text).
    static std::optional<std::string> Decrypt(std::string_view dataStr);

    // One shared wait object per exact duration (scaled game time):
    //   co_await Util::GetWaitForSecCache(0.5f);
    static const platform::WaitSeconds& GetWaitForSecCache(float seconds);
    static size_t WaitCacheSize();

    // P1 = A + (B - A)t, P2 = B + (C - B)t, P1 + (P2 - P1)t, with t clamped to [0, 1].
    static platform::Vector2 GetBezierCurvePoint(platform::Vector2 pointA, platform::Vector2 pointB,
                                                 platform::Vector2 pointC, float t);

    // Every declared value v of T (FlagValues<T>), in declaration order, whose
    // bits are all set in e; a declared zero value is always included.
    template <typename T>
    static std::vector<T> GetFlags(T e) {
        using U = std::underlying_type_t<T>;
        std::vector<T> out;
        for (T v : FlagValues<T>::values)
            if ((static_cast<U>(e) & static_cast<U>(v)) == static_cast<U>(v)) out.push_back(v);
        return out;
    }

    // Marker before backend calls: one fixed debug line; no other effect.
    static void BackendCallCheck();
    static long BackendCallCount();
};

}  // namespace Mewlark
