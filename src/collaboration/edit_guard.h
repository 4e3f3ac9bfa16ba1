#pragma once

// The team folder whose lock files guard the edits of a library's guides.

#include <filesystem>
#include <optional>
#include <string>

#include "db/pool.h"
#include "util/result.h"

namespace tesmora::collaboration {

// None for the local library (no id or "local"). A team library's folder
// otherwise; a failed lookup fails, so an unreadable registry or a database
// error never turns the lock-file check off.
Result<std::optional<std::filesystem::path>> edit_guard_library(const db::Pool& local_pool,
                                                                const std::optional<std::string>& library_id);

}  // namespace tesmora::collaboration
