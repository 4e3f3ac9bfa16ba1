#pragma once

// Writes of guide rows made by the guide commands: a new guide, and a new
// title and description.

#include <optional>
#include <string>
#include <string_view>

#include "db/models/project.h"
#include "db/pool.h"
#include "db/queries/editor.h"
#include "util/result.h"

namespace tesmora::db {

// Inserts a new guide row from the record: not synced, version 0, no lock.
Status insert_project(const Pool& pool, const Project& project);

// Sets the title and description (NULL for none) and stamps the guide in the
// same statement; with a machine id the edit lock is checked first. A guide
// id that names no row changes nothing.
Status update_project_row(const Pool& pool, std::string_view project_id, std::string_view title,
                          const std::optional<std::string>& description, const Editor& editor);

}  // namespace tesmora::db
