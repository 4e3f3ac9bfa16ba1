#pragma once

// What an archive holds, for the page to choose its import: the manifest's
// kind, date and version, the guides of its database with their step
// counts, and the names of its export presets. Changes nothing.

#include <filesystem>

#include "db/pool.h"
#include "platform/shell.h"
#include "util/result.h"

namespace tesmora::backup {

// The preset names of the stored bundle; empty when there is no valid one.
platform::Json archive_preset_names(const db::Pool& archive_pool);

// The guides are listed by title (A to Z without regard to case); a
// database that cannot be read is the inspection's error.
Result<platform::Json> inspect_archive(const std::filesystem::path& archive);

}  // namespace tesmora::backup
