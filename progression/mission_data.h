#pragma once
// The mission chart records: "MissionData" (one row per mission) and
// "MissionGroup" (one row per group). A mission's type and reward kind are
// chart cells holding the member's name ("RUN_ACC") or its number; integer
// arrays are "|"-delimited cells. A malformed cell throws the JSON library's
// type_error naming the column, so one bad cell fails the whole chart read.
#include <optional>
#include <string>
#include <vector>

#include "platform/base/json.h"

namespace Mewlark::GlobalData {

enum class MissionType : int {
    RUN_ONCE = 0,
    RUN_ACC = 1,
    FISH = 2,
    BUY_CAT = 3,
    RESCUE_CAT = 4,
    SKILL_UPGRADE = 5,
};

enum class RewardItemType : int {
    FISH = 0,
    GOLD_FISH = 1,
    TICKET = 2,
};

const char* MissionTypeName(MissionType t);
const char* RewardItemTypeName(RewardItemType t);

struct MissionData {
    MissionType type = MissionType::RUN_ONCE;
    int mid = 0;
    RewardItemType rewardID = RewardItemType::FISH;
    int rewardCount = 0;
    std::string rewardDes;
    std::string title;
    std::string des;
    std::string completedMsg;
    std::optional<std::vector<int>> args;

    // args[0]; a mission without one is a content error (logged) with goal 0.
    int Goal() const;

    bool operator==(const MissionData&) const = default;
};

struct MissionGroupData {
    int gid = 0;
    int rewardID = 0;
    int rewardCount = 0;
    std::string title;
    std::string des;
    std::string completedMsg;
    std::optional<std::vector<int>> mids;
    std::string rewardTextureURL;

    bool operator==(const MissionGroupData&) const = default;
};

void from_json(const platform::Json& row, MissionData& data);
void to_json(platform::Json& row, const MissionData& data);
void from_json(const platform::Json& row, MissionGroupData& data);
void to_json(platform::Json& row, const MissionGroupData& data);

}  // namespace Mewlark::GlobalData
