// The shared helpers: the text cipher and its key setting, the Bezier point,
// the flags splitter, the wait cache, text to integer arrays and the
// date-time text form.
#include <gtest/gtest.h>

#include "platform/base/config.h"
#include "platform/base/log.h"
#include "playerdata/date_time.h"
#include "playerdata/string_ext.h"
#include "playerdata/util.h"

using Mewlark::DateTime;
using Mewlark::StringEXT;
using Mewlark::Util;
using platform::Config;
using platform::Vector2;

namespace {

enum class Flags : int { NONE = 0, A = 2, B = 4, AB = 6, C = 8 };
}  // namespace
// A specialization has to stand in a namespace that encloses the template, so the anonymous
// namespace is closed around it, and it has to come before the first GetFlags call on Flags. The
// results expected below follow the order of this list.
template <>
struct Mewlark::FlagValues<Flags> {
    static constexpr std::array values{Flags::NONE, Flags::A, Flags::B, Flags::AB, Flags::C};
};

namespace {

class CipherTest : public ::testing::Test {
protected:
    void SetUp() override {
        Config::Clear();
        Config::Set(Util::CipherKeySetting, "0123456789abcdef");
    }
    void TearDown() override { Config::Clear(); }
};

TEST_F(CipherTest, EncryptThenDecryptGivesBackTheText) {
    for (const std::string& text : std::vector<std::string>{"", "20240102030405", "고양이 구조 25마리 🐟", std::string(1000, 'x')}) {
        auto cipher = Util::Encrypt(text);
        ASSERT_TRUE(cipher.has_value());
        EXPECT_NE(*cipher, text);
        EXPECT_EQ(Util::Decrypt(*cipher), text);
    }
}

TEST_F(CipherTest, TheCipherIsAesCbcWithTheKeyAsIvInBase64) {
    // openssl enc -aes-128-cbc -K 30313233343536373839616263646566 -iv 30313233343536373839616263646566 -base64
    EXPECT_EQ(Util::Encrypt("hello"), "MOfLtxzZ0YgS4+5cPylFYw==");
}

TEST_F(CipherTest, BadTextAndMissingOrWrongKeysAreRefused) {
    // Log counts run on across tests, so only the difference is compared. The four refusals below
    // add four errors together.
    long errors = platform::Log::Count(platform::LogLevel::Error);
    EXPECT_EQ(Util::Decrypt("not base64!"), std::nullopt);
    EXPECT_EQ(Util::Decrypt("AAAAAAAAAAAAAAAAAAAAAA=="), std::nullopt);  // wrong padding
    Config::Set(Util::CipherKeySetting, "short");
    EXPECT_EQ(Util::Encrypt("hello"), std::nullopt);
    Config::Clear();
    EXPECT_EQ(Util::Encrypt("hello"), std::nullopt);
    EXPECT_NE(platform::Log::LastMessage(platform::LogLevel::Error).find("cipher.key"), std::string::npos);
    EXPECT_EQ(platform::Log::Count(platform::LogLevel::Error), errors + 4);
}

TEST(UtilTest, BezierPointClampsT) {
    Vector2 a{0, 0}, b{10, 20}, c{20, 0};
    EXPECT_EQ(Util::GetBezierCurvePoint(a, b, c, 0), a);
    EXPECT_EQ(Util::GetBezierCurvePoint(a, b, c, 1.7f), c);
    EXPECT_EQ(Util::GetBezierCurvePoint(a, b, c, -1), a);
    // A quarter of a, half of b and a quarter of c: (0 + 5 + 5, 0 + 10 + 0).
    EXPECT_EQ(Util::GetBezierCurvePoint(a, b, c, 0.5f), Vector2(10, 10));
}

TEST(UtilTest, FlagsAreTheDeclaredValuesWhoseBitsAreAllSet) {
    EXPECT_EQ(Util::GetFlags(Flags::AB), (std::vector<Flags>{Flags::NONE, Flags::A, Flags::B, Flags::AB}));
    // 10 is 8 + 2, so C and A match, while AB also needs the bit of B. NONE has no bits to miss,
    // so it is in each result.
    EXPECT_EQ(Util::GetFlags(static_cast<Flags>(10)), (std::vector<Flags>{Flags::NONE, Flags::A, Flags::C}));
    EXPECT_EQ(Util::GetFlags(Flags::NONE), (std::vector<Flags>{Flags::NONE}));
}

TEST(UtilTest, WaitObjectsAreSharedPerDuration) {
    size_t before = Util::WaitCacheSize();
    const auto& half = Util::GetWaitForSecCache(0.5f);
    EXPECT_EQ(&half, &Util::GetWaitForSecCache(0.5f));
    // half is read again after this call adds an entry, so cached objects must keep their address
    // as the cache grows.
    EXPECT_NE(&half, &Util::GetWaitForSecCache(0.25f));
    EXPECT_FLOAT_EQ(half.seconds, 0.5f);
    // Three calls, two durations. The count holds as long as neither was cached earlier in the
    // process.
    EXPECT_EQ(Util::WaitCacheSize(), before + 2);
}

TEST(StringExtTest, TextToIntegerArray) {
    struct Case {
        const char* text;
        char delimiter;
        std::vector<int> expected;
        bool ok;
    } cases[] = {
        {"3|7|12", '|', {3, 7, 12}, true}, {"", '|', {}, true},          {"-4, 5", ',', {-4, 5}, true},
        {"1|x|3", '|', {1, 3}, false},     {"1||3", '|', {1, 3}, false}, {"99999999999", '|', {}, false},
    };
    for (const Case& c : cases) {
        long errors = platform::Log::Count(platform::LogLevel::Error);
        // ToIntArray skips a bad piece and keeps the rest, so "1|x|3" gives {1, 3} and an error in
        // the log. TryToIntArray below takes all or nothing and leaves out as it was.
        EXPECT_EQ(StringEXT::ToIntArray(c.text, c.delimiter, "test"), c.expected) << c.text;
        EXPECT_EQ(platform::Log::Count(platform::LogLevel::Error) == errors, c.ok) << c.text;
        std::vector<int> out{42};
        EXPECT_EQ(StringEXT::TryToIntArray(c.text, c.delimiter, out), c.ok) << c.text;
        if (!c.ok) EXPECT_EQ(out, std::vector<int>{42});
    }
}

TEST(DateTimeTest, TextFormRoundTrips) {
    EXPECT_EQ(DateTime::MinValue().ToString(), "0001-01-01 00:00:00");
    DateTime t = DateTime::FromCivil(2024, 2, 29, 23, 59, 58);
    EXPECT_EQ(t.ToString(), "2024-02-29 23:59:58");
    EXPECT_EQ(DateTime::Parse(t.ToString()), t);
    EXPECT_EQ(DateTime::Parse(DateTime::MinValue().ToString()), DateTime::MinValue());
    // 2024 is a leap year, so two seconds carry from February 29 into March.
    EXPECT_EQ(t.AddSeconds(2).ToString(), "2024-03-01 00:00:00");
    // Out-of-range parts such as month 13, hour 24 or February 29 in 2023 are refused, not rolled
    // over.
    for (const char* bad : {"", "2023-02-29 00:00:00", "2024-13-01 00:00:00", "2024-01-01T00:00:00", " 024-01-01 00:00:00",
                            "2024-01-01 24:00:00", "yesterday"})
        EXPECT_EQ(DateTime::Parse(bad), std::nullopt) << bad;
}

}  // namespace
