#pragma once
// Scalar cells of the chart records. A chart row is a JSON object whose
// members are the chart's columns; a cell may arrive as a JSON number or as
// its decimal text. A missing or null member leaves the field at its default;
// a cell of another kind, or one that does not fit the field, throws the JSON
// library's type_error naming the column (so the whole chart read fails, as
// with a malformed array cell; see string_array_converter.h).
#include <string>

#include "platform/base/json.h"

namespace Mewlark::GlobalData {

class ChartCell {
public:
    static void ReadInt(const platform::Json& row, const char* name, int& field);
};

}  // namespace Mewlark::GlobalData
