#pragma once
// Typed cells: how rows travel in results. Each column value is an object
// with one member naming its type:
//   {"S": "text"}  {"N": "12"}  {"BOOL": true}  {"NULL": true}
//   {"L": [cells...]}  {"M": {"key": cell, ...}}
// (numbers travel as their JSON text). Flattening turns a typed row back
// into plain JSON values; the SDK offers both forms of every result.
#include "platform/base/json.h"

namespace platform {


Json ToTypedCell(const Json& value);
Json FromTypedCell(const Json& cell);
// Object of plain values -> object of typed cells (and back).
Json ToTypedRow(const Json& row);
Json FlattenRow(const Json& typedRow);
// A result with its "rows" array (when present) flattened; everything else
// is copied as it is.
Json FlattenResult(const Json& result);

}  // namespace platform
