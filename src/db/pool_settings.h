#pragma once

// The pool settings of each kind of database the program opens.

#include <filesystem>

#include "db/pool.h"

namespace tesmora::db {

// tesmora.db in the storage folder: SQLite's default journal, up to five
// connections.
PoolOptions local_pool_options(const std::filesystem::path& db_file);

// A team library's cache: a disposable mirror of the team folder, so an
// in-memory journal and NORMAL sync are enough; two connections.
PoolOptions library_cache_pool_options(const std::filesystem::path& db_file);

// A shared guide's working copy. It holds the only copy of edits not yet
// published, so it keeps the on-disk rollback journal (DELETE), which
// survives a crash in the middle of a transaction. One connection.
PoolOptions working_pool_options(const std::filesystem::path& db_file, bool create);

// A short-lived, read-only look at a working-copy file (lookups, merges);
// never migrated, never kept.
PoolOptions short_lived_pool_options(const std::filesystem::path& db_file);

}  // namespace tesmora::db
