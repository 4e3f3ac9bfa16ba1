#pragma once

// The members of a JSON object read in place, as views of its text, without
// building a tree: for protocol messages that are megabytes of one string,
// which a parser would copy into fresh memory every time.

#include <functional>
#include <optional>
#include <string_view>

namespace tesmora::platform::linux_backend {

// Calls visit(key, value) for each member of the object `text` in order;
// `key` is the key's raw text between its quotes, `value` the member's JSON
// text (a string with its quotes, an object with its braces). Stops early
// when visit returns false. False when `text` is no well-formed object as
// far as it was read.
bool visit_json_members(std::string_view text,
                        const std::function<bool(std::string_view key, std::string_view value)>& visit);

// The value of the member `key` of the object `text`, as visit_json_members
// gives it; none without one.
std::optional<std::string_view> json_member(std::string_view text, std::string_view key);

// What a JSON string holds when it has no escapes; none for another value or
// one with escapes (a parser then reads it).
std::optional<std::string_view> plain_json_string(std::string_view value);

}  // namespace tesmora::platform::linux_backend
