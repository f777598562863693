#pragma once
// JSON reader and writer: nlohmann-json with ordered objects where the order of
// members is part of a format (documents we write keep their member order).
#include <nlohmann/json.hpp>

namespace platform {
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
}  // namespace platform
