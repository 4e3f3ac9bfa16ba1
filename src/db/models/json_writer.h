#pragma once

// Writing records as JSON text: every key in declared order, absent values as
// null. Never throws: text that is not UTF-8 is written with U+FFFD instead.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace tesmora::db::models {

// No whitespace anywhere.
void append_compact(const nlohmann::ordered_json& value, std::string& out);
// Pieces of compact text written directly, for records read many times a
// second (the guide list): the same text append_compact gives.
void append_json_string(std::string_view text, std::string& out);
void append_json_optional(const std::optional<std::string>& text, std::string& out);
// Two-space indentation, "\n" line ends.
std::string dump_pretty(const nlohmann::ordered_json& value);

}  // namespace tesmora::db::models
