#pragma once
// The "Operations" chart record (its first row): which mission groups are in
// play, in the order the player clears them.
#include <optional>
#include <vector>

#include "platform/base/json.h"

namespace Mewlark::GlobalData {

struct OperationsData {
    std::optional<std::vector<int>> MissionGroupIDs;  // "|"-delimited cell; absent when empty

    bool operator==(const OperationsData&) const = default;
};

// A malformed cell throws platform::Json::type_error naming the column.
void from_json(const platform::Json& row, OperationsData& data);
void to_json(platform::Json& row, const OperationsData& data);

}  // namespace Mewlark::GlobalData
