#pragma once

// Reading, deleting and stamping guide rows, on any database of the program
// (the local one, a team library's cache, a working copy).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/models/project.h"
#include "db/pool.h"
#include "util/result.h"
#include "util/time.h"

namespace tesmora::db {

inline constexpr std::string_view kProjectNotFound = "Project not found";

// The guide with its step count and library ids; none when no row has the id.
Result<std::optional<Project>> load_project(const Pool& pool, std::string_view project_id);
Result<std::optional<Project>> load_project(Connection& conn, std::string_view project_id);

// A guide row that cannot be read as a guide (a text that is not UTF-8, a
// date that is no date): its id (as far as it is text) and why.
struct UnreadableGuide {
  std::string id;
  std::string reason;
  bool operator==(const UnreadableGuide&) const = default;
};

// Every guide, most recently updated first, each with its step count and
// library ids. With `left_out`, a row that cannot be read is left out of
// the list and named there, so one bad row never hides the others; without
// it, such a row fails the list, as does any other failure.
Result<std::vector<Project>> list_projects(const Pool& pool, std::vector<UnreadableGuide>* left_out = nullptr);
Result<std::vector<Project>> list_projects(Connection& conn, std::vector<UnreadableGuide>* left_out = nullptr);

// Deletes the row; its steps and library rows go with it (cascade). Images
// are not touched. A missing row is no failure.
Status delete_project_row(const Pool& pool, std::string_view project_id);

// Records a change of the guide or one of its steps: `updated_at`, the last
// author and machine, and one more `collaboration_version`. A missing row is
// no failure.
Status touch_project(Connection& conn, std::string_view project_id, const std::optional<std::string>& author,
                     const std::optional<std::string>& machine_id, Timestamp now);

}  // namespace tesmora::db
