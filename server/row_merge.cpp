/*
 * Serialises rows under a size limit; data is replaced after the check, so a refusal leaves it as
 * it was.
 */
#include "server/row_merge.h"

namespace server {

bool StoreRow(const platform::Json& row, size_t maxRowBytes, std::string& data) {
    std::string out = row.dump();
    if (out.size() > maxRowBytes) return false;
    data = std::move(out);
    return true;
}

bool MergeColumns(std::string& data, const platform::Json& columns, size_t maxRowBytes) {
    platform::Json row = platform::Json::parse(data, nullptr, false);
    // Text that does not parse gives a value that is no object and starts over as an empty row.
    if (!row.is_object()) row = platform::Json::object();
    for (auto c = columns.begin(); c != columns.end(); ++c) row[c.key()] = c.value();
    return StoreRow(row, maxRowBytes, data);
}

}  // namespace server
