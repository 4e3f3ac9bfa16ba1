/*
 * Reads typed values out of a command's JSON arguments and reports mismatches in one common error
 * form. The readers look their key up through find and check the JSON type before converting, so a
 * wrong type becomes an error result instead of an exception. An optional reader settles absence
 * itself and hands everything else to its required counterpart, which looks the key up again and
 * does the type check.
 */
#include "core/call.h"

#include <limits>

#include <fmt/format.h>

#include "core/state.h"

namespace tesmora::core {
namespace {

std::string_view shape_of(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    // The JSON library keeps negative and non-negative parsed integers as two types; the error
    // text treats them as one.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a floating-point number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

std::string expected(std::string_view what, const Json& got) {
  return fmt::format("expected {}, got {}", what, shape_of(got));
}

constexpr std::string_view kMissing = "missing required key";

}  // namespace

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view detail) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, detail);
}

std::string state_not_managed_text(std::string_view command) {
  return fmt::format("state not managed for field `state` on command `{}`", command);
}

Error Call::invalid_arg(std::string_view key, std::string_view detail) const {
  return err(invalid_args_text(key, command_, detail));
}

Result<std::shared_ptr<AppState>> Call::state() {
  auto state = app_.try_state();
  // Only the absence of a state is an error here; on success the caller gets shared ownership and
  // can keep the state beyond this call.
  if (!state) return err(state_not_managed_text(command_));
  return state;
}

const Json* Call::find(std::string_view key) const {
  // Arguments that are not an object count as having no keys: required readers then answer
  // kMissing, optional ones absence.
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  // The pointer leads into args_ and is not a copy, so it is valid only as long as the caller's
  // JSON is.
  return it == args_.end() ? nullptr : &*it;
}

Result<Json> Call::value(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return invalid_arg(key, kMissing);
  // Any other shape is accepted, so null needs its own test; the typed readers refuse it through
  // their type check.
  if (v->is_null()) return invalid_arg(key, "expected a value, got null");
  return *v;
}

Result<std::string> Call::string(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return invalid_arg(key, kMissing);
  if (!v->is_string()) return invalid_arg(key, expected("a string", *v));
  return v->get<std::string>();
}

Result<std::optional<std::string>> Call::optional_string(std::string_view key) const {
  const Json* v = find(key);
  // Only a missing key or null is absence. A wrong type, such as the number 5, still fails in
  // string().
  if (!v || v->is_null()) return std::optional<std::string>{};
  return std::optional<std::string>(TRY(string(key)));
}

Result<bool> Call::boolean(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return invalid_arg(key, kMissing);
  if (!v->is_boolean()) return invalid_arg(key, expected("a boolean", *v));
  return v->get<bool>();
}

Result<std::optional<bool>> Call::optional_boolean(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::optional<bool>{};
  return std::optional<bool>(TRY(boolean(key)));
}

Result<int32_t> Call::int32(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return invalid_arg(key, kMissing);
  constexpr auto lo = std::numeric_limits<int32_t>::min();
  constexpr auto hi = std::numeric_limits<int32_t>::max();
  // Must come before the signed branch, because is_number_integer is true for unsigned values too.
  // Read as int64_t, 18446744073709551615 would turn into -1 and pass the range test. Here
  // 2147483647 passes and 2147483648 is refused.
  if (v->is_number_unsigned()) {
    auto n = v->get<uint64_t>();
    if (n > static_cast<uint64_t>(hi))
      return invalid_arg(key, fmt::format("{} is out of the range of a 32-bit integer", n));
    return static_cast<int32_t>(n);
  }
  if (v->is_number_integer()) {
    auto n = v->get<int64_t>();
    // Reached by integers stored as signed: -2147483648 passes, -2147483649 is refused.
    if (n < lo || n > hi) return invalid_arg(key, fmt::format("{} is out of the range of a 32-bit integer", n));
    return static_cast<int32_t>(n);
  }
  // Floating-point values end here even when whole: 5.0 gives "expected a 32-bit integer, got a
  // floating-point number".
  return invalid_arg(key, expected("a 32-bit integer", *v));
}

Result<std::optional<int32_t>> Call::optional_int32(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::optional<int32_t>{};
  return std::optional<int32_t>(TRY(int32(key)));
}

Result<double> Call::number(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return invalid_arg(key, kMissing);
  // Integers are accepted as well; beyond 2^53 in magnitude the conversion to double may round
  // them.
  if (!v->is_number()) return invalid_arg(key, expected("a number", *v));
  return v->get<double>();
}

Result<std::optional<double>> Call::optional_number(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::optional<double>{};
  return std::optional<double>(TRY(number(key)));
}

Result<Json> Call::object(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return invalid_arg(key, kMissing);
  if (!v->is_object()) return invalid_arg(key, expected("an object", *v));
  return *v;
}

Result<std::optional<Json>> Call::optional_object(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::optional<Json>{};
  return std::optional<Json>(TRY(object(key)));
}

Result<Json> Call::array(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return invalid_arg(key, kMissing);
  if (!v->is_array()) return invalid_arg(key, expected("an array", *v));
  return *v;
}

Result<std::optional<Json>> Call::optional_array(std::string_view key) const {
  const Json* v = find(key);
  if (!v || v->is_null()) return std::optional<Json>{};
  return std::optional<Json>(TRY(array(key)));
}

Result<std::vector<std::string>> Call::string_list(std::string_view key) const {
  // array() has already refused a missing key, null and any other shape, so only the items are
  // left to check.
  Json list = TRY(array(key));
  std::vector<std::string> out;
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string()) {
      // The first bad item refuses the whole list, and its index counts from 0: ["a", 7] gives
      // "item 1: expected a string, got an integer".
      return invalid_arg(key, fmt::format("item {}: {}", i, expected("a string", list[i])));
    }
    out.push_back(list[i].get<std::string>());
  }
  return out;
}

Result<std::optional<std::vector<std::string>>> Call::optional_string_list(std::string_view key) const {
  const Json* v = find(key);
  // An empty array is not absence: it goes on to string_list and yields a present, empty list.
  if (!v || v->is_null()) return std::optional<std::vector<std::string>>{};
  return std::optional<std::vector<std::string>>(TRY(string_list(key)));
}

}  // namespace tesmora::core
