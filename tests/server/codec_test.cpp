// Byte codecs and parsers the service depends on: Base64, AES-CBC, digests,
// password hashing, signed tokens, in-dates, typed cells and CSV.
#include <gtest/gtest.h>

#include <string>
using namespace std::string_literals;

#include "platform/crypto/crypto.h"
#include "platform/crypto/signed_token.h"
#include "server/csv.h"
#include "server/in_date.h"
#include "platform/base/typed_cells.h"

namespace crypto = platform::crypto;
using platform::Json;

namespace {
// Turns each pair of hex digits into one byte, so "2b" gives 0x2b. An odd digit at the end is
// dropped, and std::stoi throws when a pair doesn't begin with a number it can read.
std::string Unhex(const std::string& h) {
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    return out;
}
}  // namespace

// Input lengths of zero to six bytes cover every remainder modulo three, and so all the endings an
// encoding can have: two padding signs, one, or none.
TEST(Base64, KnownVectorsRoundTrip) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}};
    for (auto& [plain, enc] : cases) {
        EXPECT_EQ(crypto::Base64Encode(plain), enc);
        // The fallback must differ from every plain text here: the first case decodes to an empty
        // string, which an empty fallback would confuse with a refusal.
        EXPECT_EQ(crypto::Base64Decode(enc).value_or("<none>"), plain);
    }
    // The s suffix keeps the zero byte. As a plain C string the value would end after its first
    // two bytes.
    std::string bytes = "\xfb\xff\x00\x10"s;
    // Standard Base64 gives "+/8AEA==" for these four bytes. The URL form swaps + and / for - and
    // _ and drops the padding.
    EXPECT_EQ(crypto::Base64UrlEncode(bytes), "-_8AEA");
    EXPECT_EQ(crypto::Base64UrlDecode("-_8AEA").value_or(""), bytes);
}

TEST(Base64, MalformedInputIsRefused) {
    // In order: a length that is no multiple of four, a foreign character, a space, spare bits
    // that aren't zero, and padding in front. "Zh==" matters because a lenient decoder would read
    // it as "f", giving one value two spellings.
    for (const char* bad : {"Zg=", "Zm9v!", "Zm 9v", "Zh==", "=Zg="}) EXPECT_FALSE(crypto::Base64Decode(bad)) << bad;
    EXPECT_FALSE(crypto::Base64UrlDecode("a+b/"));
    // Five characters leave one over after a group of four, and its six bits can't fill a byte.
    EXPECT_FALSE(crypto::Base64UrlDecode("abcde"));
}

TEST(Aes128Cbc, MatchesTheStandardVectorAndRoundTrips) {
    std::string key = Unhex("2b7e151628aed2a6abf7158809cf4f3c");
    std::string iv = Unhex("000102030405060708090a0b0c0d0e0f");
    std::string plain = Unhex("6bc1bee22e409f96e93d7e117393172a");
    auto cipher = crypto::Aes128CbcEncrypt(key, iv, plain);
    ASSERT_TRUE(cipher);
    ASSERT_EQ(cipher->size(), 32u);  // one block of data, one of PKCS#7 padding
    // In CBC the first cipher block depends only on the key, the IV and the first plain block, so
    // the padding block that follows doesn't disturb the comparison with the standard vector.
    EXPECT_EQ(crypto::ToHex(cipher->substr(0, 16)), "7649abac8119b246cee98e9b12e9197d");
    EXPECT_EQ(crypto::Aes128CbcDecrypt(key, iv, *cipher).value_or(""), plain);

    // The text takes 26 bytes in UTF-8, so six bytes of padding follow. Its own last byte, 0x01,
    // is also a valid padding value and must survive when the padding is removed.
    std::string text = "2024년 고양이 구조 \x01";
    auto c2 = crypto::Aes128CbcEncrypt(key, iv, text);
    ASSERT_TRUE(c2);
    EXPECT_EQ(c2->size() % 16, 0u);
    EXPECT_EQ(crypto::Aes128CbcDecrypt(key, iv, *c2).value_or(""), text);
}

TEST(Aes128Cbc, WrongKeyOrBadInputGivesNothing) {
    std::string key(16, 'k'), iv(16, 'i');
    auto c = crypto::Aes128CbcEncrypt(key, iv, "hello");
    ASSERT_TRUE(c);
    std::string other(16, 'x');
    // CBC has no integrity check: a wrong key yields garbage that may happen to end in valid
    // padding. Both a refusal and a different text are therefore accepted.
    auto wrong = crypto::Aes128CbcDecrypt(other, iv, *c);
    EXPECT_TRUE(!wrong || *wrong != "hello");
    EXPECT_FALSE(crypto::Aes128CbcDecrypt(key, iv, c->substr(0, 15)));
    // Padding always adds at least one byte, so even an empty text encrypts to a full block and an
    // empty cipher text can't be genuine.
    EXPECT_FALSE(crypto::Aes128CbcDecrypt(key, iv, ""));
    EXPECT_FALSE(crypto::Aes128CbcEncrypt("short", iv, "x"));
    EXPECT_FALSE(crypto::Aes128CbcEncrypt(key, "short", "x"));
}

TEST(Digest, KnownVectors) {
    EXPECT_EQ(crypto::ToHex(crypto::Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(crypto::ToHex(crypto::Sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(crypto::ToHex(crypto::HmacSha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_NE(crypto::RandomBytes(32), crypto::RandomBytes(32));
    EXPECT_EQ(crypto::RandomBytes(7).size(), 7u);
}

TEST(PasswordHash, VerifiesOnlyTheRightSecret) {
    std::string stored = crypto::HashPassword("guest-secret", 10);
    // rfind with position 0 looks only at the start, which makes this a prefix test. The iteration
    // count is stored in the string because VerifyPassword receives nothing but the secret and
    // that string.
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$10$", 0), 0u);
    EXPECT_EQ(stored.find("guest-secret"), std::string::npos);
    EXPECT_TRUE(crypto::VerifyPassword("guest-secret", stored));
    EXPECT_FALSE(crypto::VerifyPassword("guest-secreT", stored));
    EXPECT_FALSE(crypto::VerifyPassword("", stored));
    // Two hashes of one secret differ (random salt) and both verify.
    std::string again = crypto::HashPassword("guest-secret", 10);
    EXPECT_NE(again, stored);
    EXPECT_TRUE(crypto::VerifyPassword("guest-secret", again));
    // Damaged records must give false and not throw: empty, no separators, a count that is no
    // number, a field that is not Base64, and another scheme's name.
    for (const char* bad : {"", "plain", "pbkdf2-sha256$x$AAAA$AAAA", "pbkdf2-sha256$10$!!$AAAA", "md5$1$a$b"})
        EXPECT_FALSE(crypto::VerifyPassword("guest-secret", bad)) << bad;
}

TEST(SignedToken, AcceptsAValidTokenAndRefusesEveryFault) {
    const std::string key = "token-key-for-tests-0123456789abcdef";
    const int64_t now = 1'700'000'000;
    crypto::TokenRules rules;
    rules.hmacKey = key;
    rules.issuer = "iss-a";
    rules.audience = "aud-a";
    // With no leeway, an expiry just one second in the past already counts as expired.
    rules.leewaySeconds = 0;
    Json good{{"iss", "iss-a"}, {"aud", "aud-a"}, {"sub", "42"}, {"iat", now}, {"exp", now + 60}};
    auto ok = crypto::VerifyToken(crypto::SignTokenHs256(good, key), rules, now);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.claims["sub"], "42");

    // Changes one claim and signs again with the right key, so the signature holds and only that
    // claim can cause the refusal.
    auto with = [&](const char* k, Json v) {
        Json c = good;
        c[k] = std::move(v);
        return crypto::SignTokenHs256(c, key);
    };
    std::string valid = crypto::SignTokenHs256(good, key);
    std::string tampered = valid;
    // Flips the lowest bit of the payload's third character. In a payload that starts with "eyJh"
    // the J becomes K, while the signature stays as it was.
    tampered[tampered.find('.') + 3] ^= 1;
    // The trailing dot leaves an empty signature but still makes three parts, so the refusal comes
    // from the algorithm and not from the token's shape.
    std::string noneAlg = crypto::Base64UrlEncode(R"({"alg":"none"})") + "." +
                          crypto::Base64UrlEncode(good.dump()) + ".";
    // A token without an expiry is refused as malformed; it doesn't count as valid forever.
    Json noExp = good;
    noExp.erase("exp");
    struct Case {
        const char* name;
        std::string token;
        crypto::TokenError expected;
    } cases[] = {
        {"expired", with("exp", now - 1), crypto::TokenError::Expired},
        {"not yet valid", with("nbf", now + 600), crypto::TokenError::NotYetValid},
        {"wrong issuer", with("iss", "iss-b"), crypto::TokenError::WrongIssuer},
        {"wrong audience", with("aud", "aud-b"), crypto::TokenError::WrongAudience},
        {"other key", crypto::SignTokenHs256(good, "another-key"), crypto::TokenError::BadSignature},
        {"alg none", noneAlg, crypto::TokenError::UnsupportedAlgorithm},
        {"no exp", crypto::SignTokenHs256(noExp, key), crypto::TokenError::Malformed},
        {"two parts", "abc.def", crypto::TokenError::Malformed},
        {"empty", "", crypto::TokenError::Malformed},
    };
    for (auto& c : cases) {
        auto r = crypto::VerifyToken(c.token, rules, now);
        EXPECT_EQ(r.error, c.expected) << c.name << ": " << crypto::TokenErrorName(r.error);
    }
    // A changed claim either breaks the encoding or the signature.
    auto t = crypto::VerifyToken(tampered, rules, now);
    EXPECT_TRUE(t.error == crypto::TokenError::BadSignature || t.error == crypto::TokenError::Malformed);
}

TEST(SignedToken, Rs256TokensNeedTheMatchingPublicKey) {
    auto pair = crypto::GenerateRsaKeyPair(2048);
    auto other = crypto::GenerateRsaKeyPair(2048);
    ASSERT_TRUE(pair && other);
    const int64_t now = crypto::UnixNow();
    Json claims{{"iss", "idp"}, {"aud", "game"}, {"sub", "u1"}, {"exp", now + 60}};
    auto token = crypto::SignTokenRs256(claims, pair->first);
    ASSERT_TRUE(token);
    crypto::TokenRules rules;
    rules.publicKeyPem = pair->second;
    rules.issuer = "idp";
    rules.audience = "game";
    EXPECT_TRUE(crypto::VerifyToken(*token, rules, now).ok());
    // Only the public key changes, so the issuer, audience and expiry still pass and the signature
    // alone decides.
    rules.publicKeyPem = other->second;
    EXPECT_EQ(crypto::VerifyToken(*token, rules, now).error, crypto::TokenError::BadSignature);
    // A token signed with HS256 using the public key as the shared secret is
    // refused: the rules, not the token, choose the algorithm.
    rules.publicKeyPem = pair->second;
    std::string confused = crypto::SignTokenHs256(claims, pair->second);
    EXPECT_EQ(crypto::VerifyToken(confused, rules, now).error, crypto::TokenError::UnsupportedAlgorithm);
}

TEST(InDate, FormatsParsesAndIncreases) {
    // 2024-05-01T10:20:30.1234567Z
    auto ticks = server::ParseInDate("2024-05-01T10:20:30.1234567Z");
    ASSERT_TRUE(ticks);
    EXPECT_EQ(server::FormatInDate(*ticks), "2024-05-01T10:20:30.1234567Z");
    EXPECT_EQ(*server::ParseInDate("0001-01-01T00:00:00.0000000Z"), 0);
    // Ticks are 100 ns long and count from year 1: the first number is the Unix epoch in ticks,
    // and one second adds 10,000,000.
    EXPECT_EQ(*server::ParseInDate("1970-01-01T00:00:01.0000000Z"), 621355968000000000LL + 10000000);
    // Refused in order: no time of day, month 13, three fraction digits where seven are needed, a
    // space in place of the T, and a letter in the year.
    for (const char* bad : {"2024-05-01", "2024-13-01T00:00:00.0000000Z", "2024-05-01T10:20:30.123Z",
                            "2024-05-01 10:20:30.1234567Z", "x024-05-01T10:20:30.1234567Z"})
        EXPECT_FALSE(server::ParseInDate(bad)) << bad;
    std::string prev = server::NextInDate();
    for (int i = 0; i < 1000; ++i) {
        std::string next = server::NextInDate();
        // The fields have fixed widths and run from year to fraction, so comparing the text
        // compares the times. The order is strict: calls within the same tick must still give
        // different values.
        ASSERT_LT(prev, next);
        ASSERT_TRUE(server::ParseInDate(next));
        prev = next;
    }
}

TEST(TypedCells, RoundTripEveryValueKind) {
    // Two values are traps. 9007199254740993 is 2^53 + 1, which a double would round to ...992,
    // and "looksTyped" holds a plain object shaped like a typed cell, which must come back as that
    // object and not as the string "x".
    Json row{{"i", 2000},        {"f", 1.5},   {"b", true},         {"s", "고양이"}, {"n", nullptr},
             {"a", {1, 2, 3}},   {"o", {{"id", "7"}, {"isRead", false}}}, {"big", 9007199254740993LL},
             {"looksTyped", {{"S", "x"}}}};
    Json typed = platform::ToTypedRow(row);
    EXPECT_EQ(typed["i"], Json({{"N", "2000"}}));
    EXPECT_EQ(typed["s"], Json({{"S", "고양이"}}));
    EXPECT_EQ(typed["b"], Json({{"BOOL", true}}));
    EXPECT_EQ(typed["n"], Json({{"NULL", true}}));
    EXPECT_EQ(typed["a"]["L"][2], Json({{"N", "3"}}));
    EXPECT_EQ(platform::FlattenRow(typed), row);
    // The key beside the rows is a bare string, not a typed cell, and has to pass through
    // flattening unchanged.
    Json result{{"rows", {typed}}, {"LastEvaluatedKey", "k"}};
    Json flat = platform::FlattenResult(result);
    EXPECT_EQ(flat["rows"][0], row);
    EXPECT_EQ(flat["LastEvaluatedKey"], "k");
}

TEST(Csv, ParsesQuotingAndLineEnds) {
    // The literal is split after the byte order mark because the "a" would otherwise be read as
    // one more hex digit of \xBF.
    auto r = server::ParseCsv("\xEF\xBB\xBF" "a,b,c\r\n1,\"x,y\",\"say \"\"hi\"\"\"\n\n2,,\"line\nbreak\"\n3,4,5");
    ASSERT_TRUE(r.ok) << r.error;
    // Four records: the blank line yields none, the line break inside quotes doesn't end its
    // record, and the last one counts without a final newline.
    ASSERT_EQ(r.records.size(), 4u);
    EXPECT_EQ(r.records[0], (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(r.records[1], (std::vector<std::string>{"1", "x,y", "say \"hi\""}));
    EXPECT_EQ(r.records[2], (std::vector<std::string>{"2", "", "line\nbreak"}));
    EXPECT_EQ(r.records[3], (std::vector<std::string>{"3", "4", "5"}));
    // A quote never closed, a quote inside an unquoted field, and text after a closing quote.
    const char* bad[] = {"a,\"open", "a,b\"c\n", "\"x\"y,1"};
    for (const char* b : bad) {
        auto e = server::ParseCsv(b);
        EXPECT_FALSE(e.ok) << b;
        EXPECT_NE(e.error.find("line"), std::string::npos);
    }
}
