#pragma once
// Writing a row back: the one place where new columns are merged into a
// stored row and the result is held to the row size limit.
#include <cstddef>
#include <string>

#include "platform/base/json.h"

namespace server {

// `row` as stored text, when it fits within maxRowBytes; false (and `data`
// unchanged) when it does not.
bool StoreRow(const platform::Json& row, size_t maxRowBytes, std::string& data);

// Sets each column of `columns` (a JSON object) in the stored row `data`,
// the other columns unchanged; false (and `data` unchanged) when the row
// would pass maxRowBytes.
bool MergeColumns(std::string& data, const platform::Json& columns, size_t maxRowBytes);

}  // namespace server
