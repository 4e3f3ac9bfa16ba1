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

// The rows a restore would put in place: every guide id can be a folder
// name, every screenshot path stays inside the library (relative, no ".."),
// and no guide's title or description, nor any text of a step, is larger
// than 1 MB. Errors: "The backup holds a guide whose id cannot be a folder
// name (<id>), so it is not restored.", "The backup holds a step whose
// screenshot path leads outside the library (<path>), so it is not
// restored.", "The backup holds a guide whose title or description is
// larger than 1 MB, so it is not restored.", "The backup holds a step whose
// text is larger than 1 MB, so it is not restored."
Status check_restored_rows(const std::filesystem::path& db_file);

}  // namespace tesmora::backup
