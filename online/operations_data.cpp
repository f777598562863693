/*
 * Converts the operations record to and from a JSON row, leaving the format of the MissionGroupIDs
 * cell to StringArrayConverter.
 */
#include "online/operations_data.h"

#include "playerdata/string_array_converter.h"

namespace Mewlark::GlobalData {

void from_json(const platform::Json& row, OperationsData& data) {
    // Filled apart from data, so a throw while reading leaves the caller's record as it was.
    OperationsData read;
    Quillon::StringArrayConverter().ReadMember(row, "MissionGroupIDs", read.MissionGroupIDs);
    data = std::move(read);
}

void to_json(platform::Json& row, const OperationsData& data) {
    row = platform::Json::object();
    Quillon::StringArrayConverter().WriteMember(row, "MissionGroupIDs", data.MissionGroupIDs);
}

}  // namespace Mewlark::GlobalData
