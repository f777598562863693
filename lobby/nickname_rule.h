#pragma once
// The nickname rule: one or more Latin letters, digits, Korean jamo
// (ㄱ-ㅎ) or Korean syllables (가-힣), and nothing else, matched over the
// whole text with PCRE2 in UTF mode. Text that is not valid UTF-8 does not
// match.
#include <string_view>

namespace Mewlark {

bool MatchesNicknameRule(std::string_view text);

}  // namespace Mewlark
