#pragma once

// What an archive's database may hold before anything reads it: the tables
// and indexes the program's migrations make and nothing else (no view, no
// trigger: an archive brings data, never behaviour), and a migration record
// the program knows, so the library it restores can be opened.

#include <filesystem>

#include "util/result.h"

namespace tesmora::backup {

// Errors: "This backup was made by a newer version of Tesmora.", "The
// backup's database holds a <type> \"<name>\" that Tesmora does not make, so
// it is not used.", "The backup's database is not one of Tesmora's (it has no
// migration record).", "The backup's database was changed outside Tesmora
// (migration <n> differs).", or SQLite's own text for a file it cannot read.
Status check_archive_schema(const std::filesystem::path& db_file);

}  // namespace tesmora::backup
