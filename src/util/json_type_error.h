#pragma once

// The one wording for a JSON value of the wrong kind, shared by the readers
// of stored settings and of command arguments:
// "invalid type: <what is here>, expected <expected>".

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace tesmora {

// "null", "boolean `true`", "integer `3`", "floating point `1.5`",
// "string \"x\"", "sequence", "map".
std::string describe_json_value(const nlohmann::ordered_json& value);

Error json_type_error(const nlohmann::ordered_json& value, std::string_view expected);

}  // namespace tesmora
