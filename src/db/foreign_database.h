#pragma once

// A database file that came from elsewhere (an archive's, once unpacked):
// opened so that nothing of the file acts (no trigger, no view, no function
// of its schema) and every query of it is bounded in work and value size,
// the first reading of its schema far more tightly.

#include <filesystem>
#include <memory>

#include "db/connection.h"
#include "util/result.h"

namespace tesmora::db {

// `writable` only for a copy of the program's own (a staged restore, an
// unpacked archive), never created. Errors name the file.
Result<std::unique_ptr<Connection>> open_foreign_database(const std::filesystem::path& file, bool writable);

// SQLite's statistics tables (sqlite_stat1 to sqlite_stat4) dropped from the
// file: SQLite reads them at every open and plans every query by them, and
// the program never writes them. Nothing happens to a file without them.
Status drop_statistics(const std::filesystem::path& file);

}  // namespace tesmora::db
