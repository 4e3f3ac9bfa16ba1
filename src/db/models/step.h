#pragma once

// One step of a guide: one row of `steps`.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/models/json_reader.h"
#include "db/statement.h"
#include "util/result.h"

namespace tesmora::db::models {

// The image path of a step without a screenshot.
inline constexpr std::string_view kNoImage = "NONE";

struct Step {
  std::string id;
  std::string project_id;
  int32_t order_index = 0;
  std::optional<std::string> action_type;
  std::optional<std::string> instruction_raw;
  std::optional<std::string> instruction_edited;
  std::optional<std::string> window_title;
  std::optional<std::string> process_name;
  std::string image_path;
  std::optional<int32_t> click_x;
  std::optional<int32_t> click_y;
  bool is_masked = false;
  std::optional<std::string> description;
  std::optional<double> viewport_zoom;
  std::optional<int32_t> viewport_x;
  std::optional<int32_t> viewport_y;

  // Zooms compare by value; a NaN zoom equals none, as both are written null.
  bool operator==(const Step& other) const;
};

// Maps the current result row by column name; all 16 columns must be there.
Result<Step> step_from_row(Statement& row);

// The step as a JSON object: all 16 keys in declared order; a zoom that is
// not finite is written null.
nlohmann::ordered_json step_to_json(const Step& step);
void serialize_step_compact(const Step& step, std::string& out);
// "[...]" of compact steps; "[]" for none.
void serialize_steps_compact(std::span<const Step> steps, std::string& out);
// Adds the member `key` holding the list of steps to an open object (the
// form inside project.json once written with two-space indentation).
void serialize_step(nlohmann::ordered_json& object, std::string_view key, std::span<const Step> steps);

// Reads a step object where the reader stands (text: a repeated key fails).
Result<Step> deserialize_step(JsonReader& reader);
// Reads a step from an already parsed value (the page's step objects).
Result<Step> deserialize_step_value(const nlohmann::ordered_json& value);
Result<Step> deserialize_step_value(const nlohmann::json& value);

}  // namespace tesmora::db::models

namespace tesmora::db {
using models::Step;
}
