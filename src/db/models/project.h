#pragma once

// A guide: one row of `projects` plus its step count and the ids of the team
// libraries that list it (both filled by the queries, never stored).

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
#include "util/time.h"

namespace tesmora::db::models {

struct Project {
  std::string id;
  std::string title;
  std::optional<std::string> description;
  Timestamp created_at{};
  Timestamp updated_at{};
  std::string theme_id;
  std::vector<std::string> library_ids;
  int32_t step_count = 0;
  bool is_synced = false;
  std::optional<std::string> author_name;
  std::optional<std::string> author_machine_id;
  std::optional<std::string> last_author;
  std::optional<std::string> last_machine_id;
  int32_t collaboration_version = 0;
  std::optional<std::string> lock_machine_id;
  std::optional<std::string> lock_display_name;
  std::optional<Timestamp> lock_expires_at;

  bool operator==(const Project&) const = default;
};

// Maps the current result row by column name. `step_count` and `is_synced`
// may be absent from the result (0, false); `library_ids` is always empty.
Result<Project> project_from_row(Statement& row);

// The guide as a JSON object: all 17 keys in declared order.
nlohmann::ordered_json project_to_json(const Project& project);
// Appends the compact form to `out`.
void serialize_project_compact(const Project& project, std::string& out);
// "[...]" of compact guides; "[]" for none.
void serialize_projects_compact(std::span<const Project> projects, std::string& out);
// Adds the member `key` holding the guide to an open object, which is then
// written with two-space indentation (the form inside project.json).
void serialize_project(nlohmann::ordered_json& object, std::string_view key, const Project& project);

// Reads a guide object where the reader stands: keys in any order, unknown
// keys skipped, a repeated key refused, missing required keys named.
Result<Project> deserialize_project(JsonReader& reader);

Project clone_project(const Project& project);

}  // namespace tesmora::db::models

namespace tesmora::db {
using models::Project;
}
