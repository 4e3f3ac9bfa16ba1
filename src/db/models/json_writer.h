#pragma once

// Writing records as JSON text: every key in declared order, absent values as
// null. Never throws: text that is not UTF-8 is written with U+FFFD instead.

#include <nlohmann/json.hpp>

#include <string>

namespace tesmora::db::models {

// No whitespace anywhere.
void append_compact(const nlohmann::ordered_json& value, std::string& out);
// Two-space indentation, "\n" line ends.
std::string dump_pretty(const nlohmann::ordered_json& value);

}  // namespace tesmora::db::models
