/*
 * Reads one JSON ranking row into a RankingData.
 */
#include "online/ranking_data.h"

#include "playerdata/chart_cell.h"

namespace Quillon {

void from_json(const platform::Json& j, RankingData& data) {
    if (!j.is_object()) throw platform::Json::type_error::create(302, "a ranking entry must be an object", &j);
    // Filled first and moved into `data` at the end, so a throw from ReadInt leaves the caller's
    // entry as it was.
    RankingData read;
    auto nick = j.find("nickname");
    if (nick != j.end() && nick->is_string()) read.nickname = nick->get<std::string>();
    Mewlark::GlobalData::ChartCell::ReadInt(j, "score", read.score);
    Mewlark::GlobalData::ChartCell::ReadInt(j, "rank", read.rank);
    data = std::move(read);
}

}  // namespace Quillon
