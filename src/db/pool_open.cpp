#include "db/pool_open.h"

#include <fmt/format.h>

#include <cstdio>
#include <system_error>

#include "db/migrations.h"
#include "db/pool_settings.h"
#include "db/storage_layout.h"
#include "util/create_folders.h"

namespace tesmora::db {
namespace fs = std::filesystem;

namespace {

bool metadata_readable(const fs::path& path) {
  std::error_code ec;
  (void)fs::status(path, ec);
  return !ec;
}

// Creates the folder with all missing parents unless something is there.
Status ensure_folder(const fs::path& folder) {
  if (folder.empty() || metadata_readable(folder)) return {};
  return create_folders(folder);
}

Result<Pool> open_migrated(PoolOptions options) {
  Pool pool = TRY(Pool::open(std::move(options)));
  if (auto migrated = run_migrations(pool); !migrated.ok()) {
    pool.close();
    return migrated.release_error();
  }
  return pool;
}

}  // namespace

// A database file and the journal files SQLite may keep beside it; a stale
// hot journal must not be replayed into the new file.
Status remove_database_files(const fs::path& file) {
  TRY(remove_file_with_retry(file));
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    fs::path side = file;
    side += suffix;
    TRY(remove_file_with_retry(side));
  }
  return {};
}

Result<Pool> open_local_pool(const fs::path& db_file) {
  TRY(ensure_folder(db_file.parent_path()));
  return open_migrated(local_pool_options(db_file));
}

namespace {

// A sync replaces every guide's steps ("DELETE FROM steps WHERE project_id
// = ?" per guide): without an index on the guide id each of those scans all
// steps of the library, and a sync grows with the square of its size. The
// cache is the program's own disposable mirror, so it gets one.
Result<Pool> with_steps_index(Result<Pool> pool) {
  if (!pool.ok()) return pool;
  auto lease = TRY(pool.value().acquire());
  if (auto made = (*lease).exec("CREATE INDEX IF NOT EXISTS cache_steps_by_project ON steps(project_id)"); !made) {
    pool.value().close();
    return made.release_error();
  }
  return pool;
}

}  // namespace

Result<Pool> open_library_cache_pool(const fs::path& cache_db_file) {
  TRY(ensure_folder(cache_db_file.parent_path()));
  bool existed = metadata_readable(cache_db_file);
  auto pool = with_steps_index(open_migrated(library_cache_pool_options(cache_db_file)));
  if (pool.ok() || !existed) return pool;
  std::fprintf(stderr, "%s\n",
               fmt::format("Rebuilding library cache {}: {}", cache_db_file.string(), pool.error()).c_str());
  TRY(remove_database_files(cache_db_file));
  return with_steps_index(open_migrated(library_cache_pool_options(cache_db_file)));
}

Result<Pool> open_library_cache_pool(const platform::Folders& folders, std::string_view team_folder) {
  fs::path file = TRY(library_cache_db_path(folders, team_folder));
  return open_library_cache_pool(file);
}

Result<Pool> open_working_pool(const fs::path& file) {
  TRY(ensure_folder(file.parent_path()));
  return open_migrated(working_pool_options(file, /*create=*/false));
}

Result<Pool> create_working_pool(const fs::path& file) {
  TRY(ensure_folder(file.parent_path()));
  TRY(remove_database_files(file));
  return open_migrated(working_pool_options(file, /*create=*/true));
}

}  // namespace tesmora::db
