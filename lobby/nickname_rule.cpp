#include "lobby/nickname_rule.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "platform/base/log.h"

namespace Mewlark {

namespace {
constexpr const char* kPattern = "^[a-zA-Z0-9ㄱ-ㅎ가-힣]+$";

struct CodeDeleter {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};

// Compiled once. DOLLAR_ENDONLY: "$" is the very end, not before a final
// line feed, so the rule covers the whole text.
pcre2_code* Code() {
    static std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
        int err = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern), PCRE2_ZERO_TERMINATED,
                                      PCRE2_UTF | PCRE2_DOLLAR_ENDONLY, &err, &offset, nullptr);
        if (!c) {
            PCRE2_UCHAR msg[256];
            pcre2_get_error_message(err, msg, sizeof msg);
            platform::Log::Error(std::string("nickname rule does not compile: ") + reinterpret_cast<char*>(msg));
        }
        return std::unique_ptr<pcre2_code, CodeDeleter>(c);
    }();
    return code.get();
}
}  // namespace

bool MatchesNicknameRule(std::string_view text) {
    pcre2_code* code = Code();
    if (!code) return false;
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    if (!md) return false;
    // Invalid UTF-8 makes the match fail with an error (negative), not match.
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md, nullptr);
    pcre2_match_data_free(md);
    return rc > 0;
}

}  // namespace Mewlark
