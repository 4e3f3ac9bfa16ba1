#pragma once

// Reading and inserting steps, on any database of the program.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "db/models/step.h"
#include "db/pool.h"
#include "db/queries/project_lock.h"
#include "platform/clock.h"
#include "util/result.h"

namespace tesmora::db {

// The guide's steps in ascending order_index; empty for an unknown guide.
Result<std::vector<Step>> load_steps(const Pool& pool, std::string_view project_id);
Result<std::vector<Step>> load_steps(Connection& conn, std::string_view project_id);
// The step; none when no row has the id.
Result<std::optional<Step>> load_step(const Pool& pool, std::string_view step_id);

// Inserts the step and stamps its guide (touch_project). With a machine id
// the edit lock is checked first. The check, the insert and the stamp run in
// one transaction on one connection: either all of it is written or nothing,
// so a failed call can be retried without leaving a second copy of the step.
Result<Step> insert_step(const Pool& pool, const Step& step, const std::optional<std::string>& author,
                         const std::optional<std::string>& machine_id,
                         const std::optional<std::filesystem::path>& team_folder, const TeamFolderLockCheck& team_check,
                         const platform::Clock& clock);

// The INSERT of all 16 columns alone, for writers that run their own
// transaction.
Status insert_step_row(Connection& conn, const Step& step);
// Refuses a step more for a guide that holds the most a guide may
// (text_limits.h): "A guide holds at most 10,000 steps."
Status check_room_for_step(Connection& conn, std::string_view project_id);

}  // namespace tesmora::db
