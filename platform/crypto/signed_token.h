#pragma once
// Signed tokens in the compact JWS form (header.claims.signature, URL-safe
// Base64), signed with HS256 (shared key) or RS256 (RSA key pair, PEM).
// Used for the service's access tokens and for sign-in provider ID tokens.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/json.h"

namespace platform::crypto {

enum class TokenError {
    None,
    Malformed,
    UnsupportedAlgorithm,
    BadSignature,
    Expired,
    NotYetValid,
    WrongIssuer,
    WrongAudience,
};
const char* TokenErrorName(TokenError e);

std::string SignTokenHs256(const Json& claims, std::string_view key);
// nullopt when the PEM private key cannot be read.
std::optional<std::string> SignTokenRs256(const Json& claims, std::string_view privateKeyPem);

// What a token must satisfy. Exactly one of hmacKey / publicKeyPem is used:
// the public key when it is set, else the shared key. An empty issuer or
// audience is not checked. "exp" is always required; "nbf" and "iat" in the
// future beyond the leeway are refused.
struct TokenRules {
    std::string hmacKey;
    std::string publicKeyPem;
    std::string issuer;
    std::string audience;
    int64_t leewaySeconds = 30;
};

struct TokenCheck {
    TokenError error = TokenError::Malformed;
    Json claims;
    bool ok() const { return error == TokenError::None; }
};

TokenCheck VerifyToken(std::string_view token, const TokenRules& rules, int64_t nowSeconds);

// RSA key pair generation for tests and tools: {private PEM, public PEM}.
std::optional<std::pair<std::string, std::string>> GenerateRsaKeyPair(int bits = 2048);

int64_t UnixNow();

}  // namespace platform::crypto
