#pragma once
// The two server rankings and their entries.
#include <optional>
#include <string>

#include "platform/base/json.h"

namespace Quillon {

// One ranking: the per-user table holding the player's score row, its score
// column, the service's ranking identifier (a setting) and the in-date of the
// player's own row (empty until found or created).
struct RankingConfigure {
    std::string TableName;
    std::string ColumnName;
    std::string UUID;
    std::string UserInDate;
};

// One ranking entry as the service returns it.
struct RankingData {
    std::optional<std::string> nickname;
    int score = 0;
    int rank = 0;  // 1 = first; 0 = no place
};

// A missing nickname stays absent; score and rank must be whole numbers
// (a number or its decimal text); anything else throws type_error.
void from_json(const platform::Json& j, RankingData& data);

}  // namespace Quillon
