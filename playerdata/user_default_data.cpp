/*
 * Maps the new-player record to and from a chart row, with the character list held as one
 * delimited text cell.
 */
#include "playerdata/user_default_data.h"

#include "playerdata/chart_cell.h"
#include "playerdata/string_array_converter.h"

namespace Mewlark::GlobalData {

void from_json(const platform::Json& row, UserDefaultData& data) {
    // Filled apart and moved in last, so a throwing cell leaves data unchanged and missing columns
    // overwrite old values with the defaults.
    UserDefaultData read;
    ChartCell::ReadInt(row, "FishCount", read.FishCount);
    ChartCell::ReadInt(row, "GoldFishCount", read.GoldFishCount);
    Quillon::StringArrayConverter().ReadMember(row, "CharacterIDs", read.CharacterIDs);
    data = std::move(read);
}

void to_json(platform::Json& row, const UserDefaultData& data) {
    row = platform::Json::object();
    row["FishCount"] = data.FishCount;
    row["GoldFishCount"] = data.GoldFishCount;
    Quillon::StringArrayConverter().WriteMember(row, "CharacterIDs", data.CharacterIDs);
}

}  // namespace Mewlark::GlobalData
