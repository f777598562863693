/*
 * Converts mission and group rows between chart JSON and structs. Text and enumeration cells go
 * through the local helpers, where a missing or null cell keeps the struct's default and a cell of
 * the wrong kind throws; integers and arrays go through the shared chart readers.
 */
#include "progression/mission_data.h"

#include "platform/base/log.h"
#include "playerdata/chart_cell.h"
#include "playerdata/string_array_converter.h"

namespace Mewlark::GlobalData {
using platform::Json;

namespace {

// The pointer leads into row and is valid only as long as row is; a missing column and a null cell
// both give nullptr.
const Json* Cell(const Json& row, const char* name) {
    if (!row.is_object()) throw Json::type_error::create(302, "a chart row must be an object", &row);
    auto it = row.find(name);
    if (it == row.end() || it->is_null()) return nullptr;
    return &*it;
}

void ReadText(const Json& row, const char* name, std::string& field) {
    const Json* c = Cell(row, name);
    if (!c) return;
    if (!c->is_string()) throw Json::type_error::create(302, std::string(name) + ": is not a text", c);
    field = c->get<std::string>();
}

// An enumeration cell: the member's name, or its number.
template <typename E, int N>
void ReadEnum(const Json& row, const char* name, E& field, const char* (&names)[N]) {
    const Json* c = Cell(row, name);
    if (!c) return;
    if (c->is_string()) {
        const std::string& s = c->get_ref<const std::string&>();
        for (int i = 0; i < N; ++i)
            if (s == names[i]) {
                field = static_cast<E>(i);
                return;
            }
    }
    // A text that matches no name is still tried as a number. -1 marks a failed read, so that a
    // bad text and a number out of range end in the same error, which names the column and shows
    // the cell.
    int v = -1;
    try {
        ChartCell::ReadInt(row, name, v);
    } catch (const Json::exception&) {
        v = -1;
    }
    if (v < 0 || v >= N)
        throw Json::type_error::create(302, std::string(name) + ": " + c->dump() + " is not a known member", c);
    field = static_cast<E>(v);
}

// The position is the enumeration value, so the order must match MissionType: RUN_ACC at index 1
// is read as 1. The bounds in the two name functions must follow the lengths of these arrays.
const char* kMissionTypes[] = {"RUN_ONCE", "RUN_ACC", "FISH", "BUY_CAT", "RESCUE_CAT", "SKILL_UPGRADE"};
const char* kRewardTypes[] = {"FISH", "GOLD_FISH", "TICKET"};

}  // namespace

const char* MissionTypeName(MissionType t) {
    int i = static_cast<int>(t);
    return i >= 0 && i < 6 ? kMissionTypes[i] : "?";
}

const char* RewardItemTypeName(RewardItemType t) {
    int i = static_cast<int>(t);
    return i >= 0 && i < 3 ? kRewardTypes[i] : "?";
}

int MissionData::Goal() const {
    // A goal of 0 is met by any count from 0 up, so such a mission completes at its first check.
    if (!args || args->empty()) {
        platform::Log::Error("mission " + std::to_string(mid) + " has no goal (args)");
        return 0;
    }
    return (*args)[0];
}

void from_json(const Json& row, MissionData& data) {
    // Filled apart and moved at the end, so a cell that throws leaves data as it was.
    MissionData r;
    ReadEnum(row, "type", r.type, kMissionTypes);
    ChartCell::ReadInt(row, "mid", r.mid);
    ReadEnum(row, "rewardID", r.rewardID, kRewardTypes);
    ChartCell::ReadInt(row, "rewardCount", r.rewardCount);
    ReadText(row, "rewardDes", r.rewardDes);
    ReadText(row, "title", r.title);
    ReadText(row, "des", r.des);
    ReadText(row, "completedMsg", r.completedMsg);
    Quillon::StringArrayConverter().ReadMember(row, "args", r.args);
    data = std::move(r);
}

void to_json(Json& row, const MissionData& d) {
    // The type is written by name and the reward by number; ReadEnum takes both.
    row = Json{{"type", MissionTypeName(d.type)},
               {"mid", d.mid},
               {"rewardID", static_cast<int>(d.rewardID)},
               {"rewardCount", d.rewardCount},
               {"rewardDes", d.rewardDes},
               {"title", d.title},
               {"des", d.des},
               {"completedMsg", d.completedMsg}};
    Quillon::StringArrayConverter().WriteMember(row, "args", d.args);
}

void from_json(const Json& row, MissionGroupData& data) {
    MissionGroupData r;
    ChartCell::ReadInt(row, "gid", r.gid);
    // A plain number here, unlike a mission's rewardID, so it is not matched against
    // RewardItemType.
    ChartCell::ReadInt(row, "rewardID", r.rewardID);
    ChartCell::ReadInt(row, "rewardCount", r.rewardCount);
    ReadText(row, "title", r.title);
    ReadText(row, "des", r.des);
    ReadText(row, "completedMsg", r.completedMsg);
    Quillon::StringArrayConverter().ReadMember(row, "mids", r.mids);
    ReadText(row, "rewardTextureURL", r.rewardTextureURL);
    data = std::move(r);
}

void to_json(Json& row, const MissionGroupData& d) {
    row = Json{{"gid", d.gid},           {"rewardID", d.rewardID}, {"rewardCount", d.rewardCount},
               {"title", d.title},       {"des", d.des},           {"completedMsg", d.completedMsg},
               {"rewardTextureURL", d.rewardTextureURL}};
    Quillon::StringArrayConverter().WriteMember(row, "mids", d.mids);
}

}  // namespace Mewlark::GlobalData
