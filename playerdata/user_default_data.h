#pragma once
// The "UserDefault" chart record: what a new player's "userdata" row starts
// with. The chart's first row is used.
#include <optional>
#include <string>
#include <vector>

#include "platform/base/json.h"

namespace Mewlark::GlobalData {

struct UserDefaultData {
    int FishCount = 0;
    int GoldFishCount = 0;
    std::optional<std::vector<int>> CharacterIDs;  // "|"-delimited cell; absent when empty

    bool operator==(const UserDefaultData&) const = default;
};

// Chart rows by column name. A malformed cell throws platform::Json::type_error
// naming the column; missing columns keep the defaults above.
void from_json(const platform::Json& row, UserDefaultData& data);
void to_json(platform::Json& row, const UserDefaultData& data);

}  // namespace Mewlark::GlobalData
