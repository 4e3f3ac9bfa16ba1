/*
 * Turns a JSON value into words by its stored type, scalars with their content and containers by
 * kind alone, and builds the type error around them.
 */
#include "util/json_type_error.h"

#include <cstdint>

#include <fmt/format.h>

namespace tesmora {

std::string describe_json_value(const nlohmann::ordered_json& v) {
  using Kind = nlohmann::ordered_json::value_t;
  switch (v.type()) {
    case Kind::null: return "null";
    case Kind::boolean: return fmt::format("boolean `{}`", v.get<bool>());
    case Kind::number_integer: return fmt::format("integer `{}`", v.get<std::int64_t>());
    // Read as unsigned, since values above the int64_t maximum are stored under this kind.
    case Kind::number_unsigned: return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case Kind::number_float: return fmt::format("floating point `{}`", v.get<double>());
    // dump() supplies the quotes and escapes, so a line break in the string shows as \n.
    case Kind::string: return fmt::format("string {}", v.dump());
    case Kind::array: return "sequence";
    case Kind::object: return "map";
    default: return "value";
  }
}

Error json_type_error(const nlohmann::ordered_json& v, std::string_view expected) {
  return err(fmt::format("invalid type: {}, expected {}", describe_json_value(v), expected));
}

}  // namespace tesmora
