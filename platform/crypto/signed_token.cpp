/*
 * Builds and checks three-part signed tokens, with OpenSSL doing the RSA work and the HMAC coming
 * from crypto.h. Signing encodes header and claims, joins them with a dot and signs exactly that
 * text. VerifyToken goes the other way: it splits and decodes, checks the algorithm and the
 * signature, and only then judges times, issuer and audience. The small deleter types tie OpenSSL
 * objects to unique_ptr, so the early returns free them.
 */
#include "platform/crypto/signed_token.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <chrono>
#include <memory>

#include "platform/crypto/crypto.h"

namespace platform::crypto {
namespace {
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// The BIO only reads from the caller's memory, so pem must stay alive during the call. Text that
// does not parse gives a null pointer, which callers must test.
PkeyPtr ReadKey(std::string_view pem, bool isPrivate) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return nullptr;
    EVP_PKEY* k = isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                            : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
    return PkeyPtr(k);
}

// No cipher or passphrase is passed, so a private key comes out as plain PEM text.
std::string WriteKey(EVP_PKEY* key, bool isPrivate) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    int ok = isPrivate ? PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)
                       : PEM_write_bio_PUBKEY(bio.get(), key);
    if (ok != 1) return "";
    char* data = nullptr;
    long len = BIO_get_mem_data(bio.get(), &data);
    // The data pointer belongs to the BIO, so the bytes are copied out before the BIO is freed on
    // return.
    return std::string(data, static_cast<size_t>(len));
}

std::string Encode(const Json& j) { return Base64UrlEncode(j.dump()); }

// Reads a numeric claim as whole seconds; a fraction is cut off, so 1000.9 becomes 1000. On false,
// out is left as it was.
bool ClaimNumber(const Json& claims, const char* name, int64_t& out) {
    auto it = claims.find(name);
    if (it == claims.end()) return false;
    if (!it->is_number()) return false;
    out = it->is_number_float() ? static_cast<int64_t>(it->get<double>()) : it->get<int64_t>();
    return true;
}
}  // namespace

const char* TokenErrorName(TokenError e) {
    switch (e) {
        case TokenError::None: return "None";
        case TokenError::Malformed: return "Malformed";
        case TokenError::UnsupportedAlgorithm: return "UnsupportedAlgorithm";
        case TokenError::BadSignature: return "BadSignature";
        case TokenError::Expired: return "Expired";
        case TokenError::NotYetValid: return "NotYetValid";
        case TokenError::WrongIssuer: return "WrongIssuer";
        case TokenError::WrongAudience: return "WrongAudience";
    }
    return "?";
}

int64_t UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string SignTokenHs256(const Json& claims, std::string_view key) {
    // This header is the same for each call, so it is encoded once and kept.
    static const std::string header = Encode(Json{{"alg", "HS256"}, {"typ", "JWT"}});
    std::string signingInput = header + "." + Encode(claims);
    return signingInput + "." + Base64UrlEncode(HmacSha256(key, signingInput));
}

std::optional<std::string> SignTokenRs256(const Json& claims, std::string_view privateKeyPem) {
    PkeyPtr key = ReadKey(privateKeyPem, true);
    if (!key) return std::nullopt;
    std::string signingInput = Encode(Json{{"alg", "RS256"}, {"typ", "JWT"}}) + "." + Encode(claims);
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    size_t len = 0;
    if (EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) return std::nullopt;
    // With a null buffer the call only reports the largest signature size in len; the second call
    // below does the signing.
    if (EVP_DigestSign(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(signingInput.data()),
                       signingInput.size()) != 1)
        return std::nullopt;
    std::string sig(len, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(signingInput.data()), signingInput.size()) != 1)
        return std::nullopt;
    // The second call sets len to the size really written, which may be below the reported
    // maximum.
    sig.resize(len);
    return signingInput + "." + Base64UrlEncode(sig);
}

// Since a new TokenCheck starts as Malformed, each bare "return out" below reports Malformed. The
// claims are handed over only when every check has passed, so a refused token gives its caller no
// claims to use.
TokenCheck VerifyToken(std::string_view token, const TokenRules& rules, int64_t now) {
    TokenCheck out;
    // Bounds the work of decoding and parsing before any signature has been checked.
    if (token.size() > 8192) return out;
    size_t d1 = token.find('.');
    if (d1 == std::string_view::npos) return out;
    size_t d2 = token.find('.', d1 + 1);
    // Exactly two dots are required. For "a.b.c", d1 is 1 and d2 is 3, so the claims part is
    // substr(2, 1), "b".
    if (d2 == std::string_view::npos || token.find('.', d2 + 1) != std::string_view::npos) return out;
    // The signature is checked over the text as received; dumping the parsed JSON again could give
    // other bytes.
    std::string_view signingInput = token.substr(0, d2);
    auto headerText = Base64UrlDecode(token.substr(0, d1));
    auto claimsText = Base64UrlDecode(token.substr(d1 + 1, d2 - d1 - 1));
    auto sig = Base64UrlDecode(token.substr(d2 + 1));
    if (!headerText || !claimsText || !sig) return out;
    // The last argument turns exceptions off: bad JSON gives a discarded value, which fails the
    // is_object test below.
    Json header = Json::parse(*headerText, nullptr, false);
    Json claims = Json::parse(*claimsText, nullptr, false);
    if (!header.is_object() || !claims.is_object()) return out;
    auto alg = header.find("alg");
    if (alg == header.end() || !alg->is_string()) return out;

    // The algorithm is fixed by the rules, never chosen by the token.
    bool usePublic = !rules.publicKeyPem.empty();
    std::string expected = usePublic ? "RS256" : "HS256";
    if (alg->get<std::string>() != expected) {
        out.error = TokenError::UnsupportedAlgorithm;
        return out;
    }
    if (usePublic) {
        PkeyPtr key = ReadKey(rules.publicKeyPem, false);
        std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
        // A key that cannot be read ends as BadSignature too, because good starts from the key
        // pointer.
        bool good = key && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
                    EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig->data()), sig->size(),
                                     reinterpret_cast<const unsigned char*>(signingInput.data()),
                                     signingInput.size()) == 1;
        if (!good) {
            out.error = TokenError::BadSignature;
            return out;
        }
    } else {
        // An empty shared key is refused outright; otherwise rules with no key at all would accept
        // a token signed with the empty key. The compare takes constant time, so its duration does
        // not tell how much of the signature matched.
        if (rules.hmacKey.empty() || !ConstantTimeEquals(HmacSha256(rules.hmacKey, signingInput), *sig)) {
            out.error = TokenError::BadSignature;
            return out;
        }
    }

    int64_t exp = 0, nbf = 0, iat = 0;
    if (!ClaimNumber(claims, "exp", exp)) return out;  // Malformed
    // The leeway allows for clocks that differ. With exp 1000 and a leeway of 30, the token still
    // passes at 1030 and is expired at 1031.
    if (now > exp + rules.leewaySeconds) {
        out.error = TokenError::Expired;
        return out;
    }
    // The same leeway in the other direction: with nbf 1000 and a leeway of 30, the token passes
    // from 970 on. Both claims may be absent.
    if ((ClaimNumber(claims, "nbf", nbf) && nbf > now + rules.leewaySeconds) ||
        (ClaimNumber(claims, "iat", iat) && iat > now + rules.leewaySeconds)) {
        out.error = TokenError::NotYetValid;
        return out;
    }
    if (!rules.issuer.empty()) {
        auto iss = claims.find("iss");
        if (iss == claims.end() || !iss->is_string() || iss->get<std::string>() != rules.issuer) {
            out.error = TokenError::WrongIssuer;
            return out;
        }
    }
    if (!rules.audience.empty()) {
        auto aud = claims.find("aud");
        bool match = false;
        if (aud != claims.end() && aud->is_string()) match = aud->get<std::string>() == rules.audience;
        // The audience may be one string or a list; in a list one matching entry is enough, and
        // entries that are not strings are passed over.
        if (aud != claims.end() && aud->is_array())
            for (auto& a : *aud)
                if (a.is_string() && a.get<std::string>() == rules.audience) match = true;
        if (!match) {
            out.error = TokenError::WrongAudience;
            return out;
        }
    }
    out.error = TokenError::None;
    out.claims = std::move(claims);
    return out;
}

std::optional<std::pair<std::string, std::string>> GenerateRsaKeyPair(int bits) {
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr));
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) != 1)
        return std::nullopt;
    EVP_PKEY* raw = nullptr;
    if (EVP_PKEY_keygen(ctx.get(), &raw) != 1) return std::nullopt;
    // Takes ownership at once, so the key is freed after both PEM texts are written.
    PkeyPtr key(raw);
    return std::make_pair(WriteKey(key.get(), true), WriteKey(key.get(), false));
}

}  // namespace platform::crypto
