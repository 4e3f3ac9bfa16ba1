#pragma once

// Opening the three kinds of database as pools. Only a pool that opened and
// migrated is returned, so callers register nothing half-made.

#include <filesystem>
#include <string_view>

#include "db/pool.h"
#include "platform/folders.h"
#include "util/result.h"

namespace tesmora::db {

// The local database tesmora.db (its folder is created when missing),
// migrated at every open.
Result<Pool> open_local_pool(const std::filesystem::path& db_file);

// A team library's cache library.db (folder and file created when missing).
// The cache is a disposable mirror of the team folder: it is migrated at
// every open, and an existing file that cannot be opened or migrated is
// deleted and made afresh, with one line on standard error.
Result<Pool> open_library_cache_pool(const std::filesystem::path& cache_db_file);
// The same at the cache path of the team folder (library_cache_db_path).
Result<Pool> open_library_cache_pool(const platform::Folders& folders, std::string_view team_folder);

// The existing working copy at `file`, migrated; fails when there is none.
Result<Pool> open_working_pool(const std::filesystem::path& file);
// A new, empty, migrated working copy at `file`, replacing any old one.
Result<Pool> create_working_pool(const std::filesystem::path& file);

// Deletes a database file with the journal files SQLite keeps beside it.
Status remove_database_files(const std::filesystem::path& file);

}  // namespace tesmora::db
