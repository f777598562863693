#pragma once
// The skill table: what each skill does at each upgrade level and what the
// upgrades cost. Shipped as the text resource "Data/SkillData".
//
// Format: one row per line, no header. Lines may end with LF or CR LF; one
// line break after the last row is allowed, any other empty line is an error.
// A leading UTF-8 byte order mark is skipped (here and in the price lists).
// Columns, separated by ",":
//   0 skill type number (1 INVINCIBLE, 2 FISH_MAGNET, 3 FISH_BOX, 4 FISH_BONUS)
//   1 StartValue  value at level 0 (seconds; fish for FISH_BOX), "." decimals
//   2 AddValue    value added per level
//   3 up_price_fish       fish price of the upgrade from level i, at index i ("|"-separated)
//   4 up_price_gold       gold fish price of the upgrade from level i, at index i
//   5 superUp_price_gold  gold fish price of the upgrade from level i >= 10, at index i - 10
//   6 SkillProbability    integer, kept as read
// A skill listed twice, an unknown skill number, a missing or extra column, a
// non-numeric cell or a negative price fails the load.
//
//   1,3,0.5,100|200|400,1|2|3,5|5|5,25
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "playerdata/game_table.h"
#include "run/skill_type.h"

namespace Mewlark {

struct SkillDataInfo {
    float StartValue = 0;
    float AddValue = 0;
    std::vector<int> up_price_fish;
    std::vector<int> up_price_gold;
    std::vector<int> superUp_price_gold;
    int SkillProbability = 0;
};

class SkillData : public GameTable<SkillData> {
public:
    static constexpr const char* ResourcePath = "Data/SkillData";
    // Levels from this one on are super upgrades, priced by superUp_price_gold.
    static constexpr int SuperUpStartLevel = 10;

    std::map<GlobalData::SkillType, SkillDataInfo> skillList;

    static std::optional<SkillData> Parse(std::string_view text, std::string_view resource = ResourcePath,
                                          GameTableError* error = nullptr);

    // StartValue + AddValue x lev. A skill missing from the table is an error
    // (logged) and gives 0.
    float GetSkillValue(GlobalData::SkillType type, int lev) const;
    // Prices of the upgrade from level nowLev. An index outside the price list
    // (or a skill missing from the table) is an error (logged) and gives
    // kUnavailablePrice, so the purchase cannot go through.
    int GetUpPrice_Fish(GlobalData::SkillType type, int nowLev) const;
    int GetUpPrice_Gold(GlobalData::SkillType type, int nowLev) const;
    int GetSuperUpPrice_Gold(GlobalData::SkillType type, int nowLev) const;

    const SkillDataInfo* Find(GlobalData::SkillType type) const;
};

}  // namespace Mewlark
