// Opening the local database, team-library caches and working copies.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "db/migrations.h"
#include "db/pool_open.h"
#include "db/sql_helpers.h"
#include "db/storage_layout.h"
#include "platform/testing/fake_folders.h"
#include "support/temp_dir.h"

namespace tesmora::db {
namespace {

namespace fs = std::filesystem;
using tesmora::test::TempDir;
using test::exec;
using test::query;
using test::Rows;

// Checks what the ways of opening a database do with a missing, outdated, broken or half-written
// file. The local database and a library cache are created on demand, a cache that cannot be used
// is thrown away and rebuilt, open_working_pool insists on an existing copy, and
// create_working_pool starts a copy over. Tests that need an earlier state prepare it in an inner
// block or helper, so that its pool is gone before the opener under test sees the file. A
// successful opening leaves eleven bookkeeping rows, which query returns as one row with the text
// "11".
const Rows kElevenMigrations = {{"11"}};

Rows migration_count(const Pool& pool) { return query(pool, "SELECT COUNT(*) FROM _tesmora_migrations"); }

// Replaces any earlier content, and the stream is closed on return. The parent folder has to
// exist, since a stream does not create it.
void write_text(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

TEST(OpenLocalPool, CreatesTheFolderAndMigrates) {
  TempDir dir;
  auto file = dir / "data" / "storage" / "tesmora.db";
  auto pool = open_local_pool(file);
  ASSERT_TRUE(pool.ok()) << pool.error();
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(migration_count(*pool), kElevenMigrations);
}

TEST(OpenLocalPool, FolderThatCannotBeMadeGivesTheSystemTextAndTheFolder) {
  TempDir dir;
  // A regular file in the middle of the path makes creating the folder fail for every user;
  // missing permissions would not stop a test that runs as root.
  write_text(dir / "blocker", "a file where a folder should be");
  auto pool = open_local_pool(dir / "blocker" / "storage" / "tesmora.db");
  ASSERT_FALSE(pool.ok());
  // The message names the folder that could not be made, not the database file.
  EXPECT_EQ(pool.error(), "Cannot create folder " + (dir / "blocker" / "storage").string() + ": Not a directory");
}

TEST(OpenLibraryCachePool, NewCacheIsCreatedAndMigratedThenReused) {
  TempDir dir;
  auto file = dir / "cache" / "tesmora_library_cache_1" / "library.db";
  {
    auto pool = open_library_cache_pool(file);
    ASSERT_TRUE(pool.ok()) << pool.error();
    EXPECT_EQ(migration_count(*pool), kElevenMigrations);
    exec(*pool, "INSERT INTO projects (id, title) VALUES ('kept', 'Kept')");
  }
  // A rebuild prints a line to stderr, so empty output shows that the existing cache was used as
  // it is.
  testing::internal::CaptureStderr();
  auto again = open_library_cache_pool(file);
  // The capture ends before the ASSERT below can leave the test, because googletest allows one
  // stderr capture at a time.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(query(*again, "SELECT id FROM projects"), (Rows{{"kept"}}));
  EXPECT_EQ(migration_count(*again), kElevenMigrations);
}

TEST(OpenLibraryCachePool, TeamFolderCacheLiesInItsHashNamedFolder) {
  TempDir dir;
  platform::testing::FakeFolders folders(dir.path());
  auto pool = open_library_cache_pool(folders, "C:\\Team");
  ASSERT_TRUE(pool.ok()) << pool.error();
  auto cache = folders.cache_dir();
  ASSERT_TRUE(cache.ok());
  // The number is written out so that a change of the hash shows up here: existing caches would no
  // longer be found under their folder names.
  EXPECT_TRUE(fs::is_regular_file(*cache / "tesmora_library_cache_13124499201589208814" / "library.db"));
  EXPECT_EQ(migration_count(*pool), kElevenMigrations);
}

TEST(OpenLibraryCachePool, OlderCacheIsBroughtUpToDate) {
  TempDir dir;
  auto file = dir / "library.db";
  {
    Pool old = test::open_raw(file);
    // The first three migrations come before collaboration_version, so the cache starts with three
    // bookkeeping rows and lacks that column.
    std::vector<Migration> first_three(builtin_migrations().begin(), builtin_migrations().begin() + 3);
    ASSERT_TRUE(run_migrations(old, first_three).ok());
    exec(old, "INSERT INTO projects (id, title) VALUES ('g', 'Guide')");
  }
  auto pool = open_library_cache_pool(file);
  ASSERT_TRUE(pool.ok()) << pool.error();
  EXPECT_EQ(migration_count(*pool), kElevenMigrations);
  // The surviving guide shows that the cache was upgraded and not rebuilt; the new column has its
  // default of 0.
  EXPECT_EQ(query(*pool, "SELECT id, collaboration_version FROM projects"), (Rows{{"g", "0"}}));
}

// A broken cache is deleted and made afresh: it only mirrors the team folder.
TEST(OpenLibraryCachePool, BrokenCacheIsRebuilt) {
  // break_it leaves an unusable database at the given path, and error is the reason expected in
  // the printed line.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> break_it;
    const char* error;
  };
  std::vector<Case> cases = {
      {"not a database", [](const fs::path& file) { write_text(file, std::string(4096, 'x')); },
       "error returned from database: (code: 26) file is not a database"},
      {"modified migration",
       [](const fs::path& file) {
         // The pool closes when the lambda returns, before the cache is opened for the test.
         Pool pool = test::open_migrated(file);
         exec(pool, "UPDATE _tesmora_migrations SET checksum = x'00' WHERE version = 20260324000000");
       },
       "migration 20260324000000 was previously applied but has been modified"},
      {"made by a newer build",
       [](const fs::path& file) {
         Pool pool = test::open_migrated(file);
         exec(pool,
              "INSERT INTO _tesmora_migrations (version, description, success, checksum, execution_time) "
              "VALUES (20990101000000, 'newer', 1, x'00', 1)");
       },
       "migration 20990101000000 was previously applied but is missing in the resolved migrations"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto file = dir / "library.db";
    c.break_it(file);
    // Written after break_it, so that no connection meets it during the preparation. SQLite looks
    // for a rollback journal by this name, so one left beside a new database could be taken for
    // its own; the rebuild has to remove both files.
    write_text(fs::path(file.string() + "-journal"), "stale journal");
    testing::internal::CaptureStderr();
    auto pool = open_library_cache_pool(file);
    std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(pool.ok()) << pool.error();
    EXPECT_EQ(printed, "Rebuilding library cache " + file.string() + ": " + c.error + "\n");
    EXPECT_EQ(migration_count(*pool), kElevenMigrations);
    EXPECT_EQ(query(*pool, "SELECT COUNT(*) FROM projects"), (Rows{{"0"}}));
    // A cache keeps its journal in memory, so a journal file found here could only be the stale
    // one.
    EXPECT_FALSE(fs::exists(file.string() + "-journal"));
  }
}

TEST(OpenWorkingPool, MissingCopyFailsWithoutCreatingIt) {
  TempDir dir;
  auto file = dir / "tesmora_working_1" / "guide.db";
  auto pool = open_working_pool(file);
  ASSERT_FALSE(pool.ok());
  EXPECT_EQ(pool.error(), "error returned from database: (code: 14) unable to open database file: " + file.string());
  EXPECT_FALSE(fs::exists(file));
  // The parent folder is made even though the opening fails; only the database file is not.
  EXPECT_TRUE(fs::is_directory(file.parent_path()));
}

TEST(OpenWorkingPool, ExistingCopyIsMigratedAndKeepsItsRows) {
  TempDir dir;
  auto file = dir / "guide.db";
  {
    auto created = create_working_pool(file);
    ASSERT_TRUE(created.ok()) << created.error();
    exec(*created, "INSERT INTO projects (id, title) VALUES ('g', 'Guide')");
    // Makes the last migration look as if it had never run while its columns are still there.
    exec(*created, "DELETE FROM _tesmora_migrations WHERE version = 20260529120000");
  }
  auto pool = open_working_pool(file);
  ASSERT_FALSE(pool.ok());  // the column exists already, so re-running the last migration fails
  EXPECT_EQ(pool.error(),
            "while executing migration 20260529120000: error returned from database: (code: 1) duplicate column "
            "name: lock_machine_id");
  {
    Pool raw = test::open_raw(file);
    // Removing the three columns brings the schema back in line with the bookkeeping, so the next
    // opening can run that migration normally.
    exec(raw,
         "ALTER TABLE projects DROP COLUMN lock_machine_id; ALTER TABLE projects DROP COLUMN lock_display_name;"
         "ALTER TABLE projects DROP COLUMN lock_expires_at;");
  }
  auto repaired = open_working_pool(file);
  ASSERT_TRUE(repaired.ok()) << repaired.error();
  // The guide outlived both the failed and the successful opening, and the column is back with
  // null in it.
  EXPECT_EQ(query(*repaired, "SELECT id, lock_machine_id FROM projects"), (Rows{{"g", "NULL"}}));
  EXPECT_EQ(migration_count(*repaired), kElevenMigrations);
}

TEST(CreateWorkingPool, ReplacesAnOldCopyWithAnEmptyMigratedOne) {
  TempDir dir;
  auto file = dir / "nested" / "guide.db";
  {
    auto first = create_working_pool(file);
    ASSERT_TRUE(first.ok()) << first.error();
    exec(*first, "INSERT INTO projects (id, title) VALUES ('old', 'Old')");
  }
  // The same path again, now holding a guide: the old content must be gone and not merely
  // migrated.
  auto pool = create_working_pool(file);
  ASSERT_TRUE(pool.ok()) << pool.error();
  EXPECT_EQ(query(*pool, "SELECT COUNT(*) FROM projects"), (Rows{{"0"}}));
  EXPECT_EQ(migration_count(*pool), kElevenMigrations);
}

// A working copy holds unpublished edits: a process that dies in the middle
// of a transaction must leave the last committed state behind, intact.
TEST(CreateWorkingPool, CopySurvivesACrashInTheMiddleOfATransaction) {
  TempDir dir;
  auto file = dir / "guide.db";
  {
    auto pool = create_working_pool(file);
    ASSERT_TRUE(pool.ok()) << pool.error();
    // The recursion counts from 1 to 500, giving 500 steps with an image_path of 500 characters
    // each. That is about 250,000 characters, far more than the two cached pages the child allows
    // itself.
    exec(*pool,
         "INSERT INTO projects (id, title) VALUES ('g', 'Guide');"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
         "INSERT INTO steps (id, project_id, order_index, image_path) SELECT 's' || i, 'g', i, "
         "printf('%.500c', 'p') FROM n;");
  }
  // The first pool is closed by now, which matters because a SQLite connection must not be carried
  // across a fork. The child opens its own.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A tiny page cache makes SQLite write changed pages into the file
    // before the commit, as a large transaction would.
    auto pool = open_working_pool(file);
    // _exit skips destructors and exit handlers, so nothing in the child rolls back or tidies up.
    // The codes 2, 3 and 4 tell the parent which step failed.
    if (!pool.ok()) _exit(2);
    auto lease = pool->acquire();
    if (!lease.ok()) _exit(3);
    // The UPDATE lengthens every image_path from 500 to 900 characters, and the DELETE takes the
    // steps with it by cascade, so both changes would be visible if they survived.
    bool ok = (*lease)
                  ->exec(
                      "PRAGMA cache_size = 2; BEGIN; UPDATE steps SET image_path = printf('%.900c', 'q');"
                      "DELETE FROM projects;")
                  .ok();
    _exit(ok ? 0 : 4);  // dies without commit or rollback
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // False if a signal ended the child; the exit code has a meaning only after this check.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(fs::exists(file.string() + "-journal"));  // the hot journal the crash left

  // SQLite finds the journal when the file is next used and puts the old pages back.
  auto pool = open_working_pool(file);
  ASSERT_TRUE(pool.ok()) << pool.error();
  EXPECT_EQ(query(*pool, "PRAGMA integrity_check"), (Rows{{"ok"}}));
  // A surviving UPDATE would give a minimum of 900, and a surviving DELETE a count of 0.
  EXPECT_EQ(query(*pool, "SELECT COUNT(*), MIN(length(image_path)) FROM steps"), (Rows{{"500", "500"}}));
  EXPECT_EQ(query(*pool, "SELECT id FROM projects"), (Rows{{"g"}}));
}

}  // namespace
}  // namespace tesmora::db
