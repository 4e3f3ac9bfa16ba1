// The schema migrations on real database files.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "db/migrations.h"
#include "db/pool_open.h"
#include "db/pool_settings.h"
#include "db/sql_helpers.h"
#include "support/temp_dir.h"

namespace tesmora::db {
namespace {

using tesmora::test::TempDir;
using namespace test;

// Runs the migration list against real SQLite files in temporary folders and checks the list
// itself, the schema and rows it leaves behind, and its error texts. Some tests go through
// open_local_pool, which migrates as part of opening; those that need an older or damaged state
// start from open_raw and call run_migrations themselves, with the builtin list, part of it or an
// edited copy. Results are read back through query as text, so numbers are compared as strings and
// a null shows as "NULL". Files are read in binary mode because line ends count in the byte
// comparisons.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A database records the checksum of each migration it has run, and the runner refuses a recorded
// version whose text has changed. An edit to one of these files, even to a line end alone, would
// therefore stop existing databases from opening. A new migration needs a new row at the end of
// this table.
TEST(Migrations, BuiltinListMatchesTheFilesByteForByte) {
  struct Expected {
    int64_t version;
    const char* file;
    const char* description;
    // True when the file uses CR LF; it decides both the end of the header line and the expected
    // number of CR characters.
    bool crlf;
  };
  const std::vector<Expected> expected = {
      {20260323100000, "20260323100000_init.sql", "init", true},
      {20260324000000, "20260324000000_add_step_description.sql", "add step description", true},
      {20260326000000, "20260326000000_add_step_viewport.sql", "add step viewport", true},
      {20260526000000, "20260526000000_add_project_library_id.sql", "add project library id", false},
      {20260526100000, "20260526100000_support_multiple_libraries.sql", "support multiple libraries", false},
      {20260527110000, "20260527110000_add_project_is_synced.sql", "add project is synced", false},
      {20260527120000, "20260527120000_add_project_author_info.sql", "add project author info", false},
      {20260527130000, "20260527130000_add_project_last_author.sql", "add project last author", false},
      {20260527140000, "20260527140000_add_project_last_machine_id.sql", "add project last machine id", false},
      {20260529000000, "20260529000000_add_project_collaboration_version.sql", "add project collaboration version",
       false},
      {20260529120000, "20260529120000_add_project_lock_fields.sql", "add project lock fields", false},
  };
  const auto& list = builtin_migrations();
  // Fatal on purpose: the loop indexes list with positions taken from expected, so a shorter list
  // would be read past its end.
  ASSERT_EQ(list.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].file);
    const Migration& m = list[i];
    EXPECT_EQ(m.version, expected[i].version);
    EXPECT_EQ(m.description, expected[i].description);
    // The file comes from the source tree, so the tree must still be in place when the test runs.
    std::string on_disk = read_file(std::filesystem::path(TESMORA_SOURCE_DIR) / "migrations" / expected[i].file);
    EXPECT_EQ(m.sql, on_disk);
    // The hash covers the raw bytes, so the same SQL with other line ends has another checksum.
    EXPECT_EQ(m.checksum, sha384(on_disk));
    // The first line of a migration names its own file. The second entry, for example, must start
    // with "-- migrations/20260324000000_add_step_description.sql" followed by CR LF.
    EXPECT_TRUE(
        m.sql.starts_with(std::string("-- migrations/") + expected[i].file + (expected[i].crlf ? "\r\n" : "\n")));
    // Line ends: CR LF throughout for the first three, LF only for the rest.
    size_t lf = std::count(m.sql.begin(), m.sql.end(), '\n');
    size_t cr = std::count(m.sql.begin(), m.sql.end(), '\r');
    // With CR LF a file of ten line ends has ten of each character; with LF only, a single CR is
    // already a failure.
    EXPECT_EQ(cr, expected[i].crlf ? lf : 0u);
  }
  // The line ends on both sides of the searched text make sure that the comment stands alone on
  // its line.
  EXPECT_TRUE(list[0].sql.find("\r\n-- Migrations for Tesmora\r\n") != std::string::npos);
  EXPECT_TRUE(list[1].sql.find("\r\n-- Add description to steps table\r\n") != std::string::npos);
}

TEST(Migrations, NewDatabaseGetsTheWholeSchema) {
  TempDir dir;
  auto pool = open_local_pool(dir / "storage" / "tesmora.db");
  ASSERT_TRUE(pool.ok()) << pool.error();

  // Row i is compared below with entry i of the builtin list, so this also checks that the rows
  // stand in list order.
  auto rows = query(*pool,
                    "SELECT version, description, success, length(checksum), execution_time >= 0, "
                    "installed_on IS NOT NULL FROM _tesmora_migrations ORDER BY rowid");
  ASSERT_EQ(rows.size(), 11u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0], std::to_string(builtin_migrations()[i].version));
    EXPECT_EQ(rows[i][1], builtin_migrations()[i].description);
    EXPECT_EQ(rows[i][2], "1");
    // A SHA-384 digest has 384 / 8 = 48 bytes, and length() of a blob counts bytes.
    EXPECT_EQ(rows[i][3], "48");
    EXPECT_EQ(rows[i][4], "1");
    EXPECT_EQ(rows[i][5], "1");
  }

  // The order of the names matters too. SQLite puts a column added with ALTER TABLE after the
  // existing ones, so a column added by a later migration is expected at the end.
  EXPECT_EQ(
      column_names(*pool, "projects"),
      (std::vector<std::string>{"id", "title", "description", "created_at", "updated_at", "theme_id", "library_id",
                                "is_synced", "author_name", "author_machine_id", "last_author", "last_machine_id",
                                "collaboration_version", "lock_machine_id", "lock_display_name", "lock_expires_at"}));
  EXPECT_EQ(
      column_names(*pool, "steps"),
      (std::vector<std::string>{"id", "project_id", "order_index", "action_type", "instruction_raw",
                                "instruction_edited", "window_title", "process_name", "image_path", "click_x",
                                "click_y", "is_masked", "description", "viewport_zoom", "viewport_x", "viewport_y"}));
  EXPECT_EQ(column_names(*pool, "settings"), (std::vector<std::string>{"key", "value"}));
  EXPECT_EQ(column_names(*pool, "project_libraries"), (std::vector<std::string>{"project_id", "library_id"}));
  // No migration adds an index of its own.
  EXPECT_TRUE(query(*pool, "SELECT name FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL").empty());
}

TEST(Migrations, DefaultsAreValuesNotQuotedText) {
  TempDir dir;
  auto pool = open_local_pool(dir / "tesmora.db");
  ASSERT_TRUE(pool.ok()) << pool.error();
  // Only id and title are given, so the other columns take what the schema declares as their
  // default.
  exec(*pool, "INSERT INTO projects (id, title) VALUES ('p', 'T')");
  // The last column is 1 only if the stored text is a date and time in SQLite's own format. Had
  // the default been stored as the words CURRENT_TIMESTAMP, datetime() would give null, and the
  // length would be 17 instead of 19.
  auto rows = query(*pool,
                    "SELECT created_at, updated_at, theme_id, is_synced, collaboration_version, "
                    "created_at = datetime(created_at) FROM projects");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].size(), 19u) << rows[0][0];  // YYYY-MM-DD HH:MM:SS
  EXPECT_EQ(rows[0][5], "1") << rows[0][0];
  EXPECT_EQ(rows[0][2], "default");
  EXPECT_EQ(rows[0][3], "0");
  EXPECT_EQ(rows[0][4], "0");
}

TEST(Migrations, DeletingAGuideCascades) {
  TempDir dir;
  auto pool = open_local_pool(dir / "tesmora.db");
  ASSERT_TRUE(pool.ok()) << pool.error();
  // SQLite obeys foreign keys only on connections that switch them on, which the local pool
  // settings do; without that the DELETE would leave the child rows. Guide b is the control: its
  // step s3 and its library row must stay.
  exec(*pool,
       "INSERT INTO projects (id, title) VALUES ('a', 'A'), ('b', 'B');"
       "INSERT INTO steps (id, project_id, order_index, image_path) VALUES ('s1', 'a', 1, 'NONE'), "
       "('s2', 'a', 2, 'NONE'), ('s3', 'b', 1, 'NONE');"
       "INSERT INTO project_libraries VALUES ('a', 'lib'), ('b', 'lib');"
       "DELETE FROM projects WHERE id = 'a';");
  EXPECT_EQ(query(*pool, "SELECT id FROM steps"), (std::vector<std::vector<std::string>>{{"s3"}}));
  EXPECT_EQ(query(*pool, "SELECT project_id FROM project_libraries"), (std::vector<std::vector<std::string>>{{"b"}}));
}

TEST(Migrations, SecondRunChangesNothing) {
  TempDir dir;
  auto file = dir / "tesmora.db";
  {
    // The pool ends with this block, before the bytes are read for comparison.
    auto pool = open_local_pool(file);
    ASSERT_TRUE(pool.ok()) << pool.error();
  }
  std::string bytes_before = read_file(file);
  {
    // open_raw does not migrate, so the call below is the one second run being measured.
    Pool pool = open_raw(file);
    auto status = run_migrations(pool);
    ASSERT_TRUE(status.ok()) << status.error();
  }
  // Not one byte of the file changes, bookkeeping rows included.
  EXPECT_EQ(read_file(file), bytes_before);
}

// A database migrated up to (and including) the given version, with rows
// inserted in between, then brought up to date.
TEST(Migrations, LaterMigrationsKeepEarlierRows) {
  TempDir dir;
  Pool pool = open_raw(dir / "old.db");
  const auto& all = builtin_migrations();
  // Runs the builtin migrations up to and including a version, in list order. The ASSERT inside
  // returns from the lambda only, so the test itself goes on after a failure here.
  auto upto = [&](int64_t version) {
    std::vector<Migration> some;
    for (const auto& m : all)
      if (m.version <= version) some.push_back(m);
    auto status = run_migrations(pool, some);
    ASSERT_TRUE(status.ok()) << status.error();
  };
  // This version adds projects.library_id; the next one fills project_libraries. Stopping between
  // the two allows rows in the old form to be inserted.
  upto(20260526000000);
  exec(pool,
       "INSERT INTO projects (id, title, library_id) VALUES ('a', 'A', 'lib1'), ('b', 'B', NULL), ('c', 'C', 'lib2');"
       "INSERT INTO steps (id, project_id, order_index, image_path) VALUES ('s', 'a', 1, 'NONE');");
  // Four migrations are recorded by now, so this run applies the remaining seven.
  auto status = run_migrations(pool);
  ASSERT_TRUE(status.ok()) << status.error();
  // Guides a and c each get one row from their old library_id. Guide b had null there and gets no
  // row, rather than a row with a null library.
  EXPECT_EQ(query(pool, "SELECT project_id, library_id FROM project_libraries ORDER BY project_id"),
            (std::vector<std::vector<std::string>>{{"a", "lib1"}, {"c", "lib2"}}));
  // Guide b was inserted before these columns existed, so it shows what an existing row receives:
  // 0 for the two counters and flags, null for the rest.
  EXPECT_EQ(query(pool,
                  "SELECT is_synced, collaboration_version, author_name, last_author, last_machine_id, "
                  "lock_machine_id, lock_display_name, lock_expires_at FROM projects WHERE id = 'b'"),
            (std::vector<std::vector<std::string>>{{"0", "0", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"}}));
  // Both columns existed when the step was inserted without them, so the nulls must simply survive
  // the later migrations.
  EXPECT_EQ(query(pool, "SELECT description, viewport_zoom FROM steps"),
            (std::vector<std::vector<std::string>>{{"NULL", "NULL"}}));
}

// One way to make a run on a fully migrated database fail. The three inputs are independent and
// switched off by an empty string or 0; each case below uses exactly one, so the error has a
// single cause.
struct FailureCase {
  const char* name;
  // Prepares the migrated database before the run.
  const char* setup_sql;
  // Extra migration given to the runner after the eleven (empty: none).
  const char* extra_sql;
  // Replaces the text of this builtin version with a changed copy (0: none).
  int64_t modified_version;
  // The complete error text, compared for equality and not as a part of the message.
  const char* expected;
};

class MigrationFailure : public ::testing::TestWithParam<FailureCase> {};

// Migrates a new database, applies the case's change, takes a snapshot of bookkeeping and schema,
// and runs again. The run must fail with the exact text and leave both snapshots as they were.
TEST_P(MigrationFailure, GivesItsTextAndRollsBack) {
  const FailureCase& c = GetParam();
  TempDir dir;
  Pool pool = open_raw(dir / "t.db");
  ASSERT_TRUE(run_migrations(pool).ok());
  if (*c.setup_sql) exec(pool, c.setup_sql);
  // Taken after setup_sql, so the rows a case plants or alters belong to the expected state.
  auto rows_before = query(pool, "SELECT version, success FROM _tesmora_migrations ORDER BY version");
  auto schema_before = query(pool, "SELECT name, sql FROM sqlite_schema ORDER BY name");

  // A copy, because the edits below must not reach the shared builtin list that other tests use.
  std::vector<Migration> list = builtin_migrations();
  if (c.modified_version != 0) {
    for (auto& m : list) {
      if (m.version != c.modified_version) continue;
      // One more line end in CR LF form: the bytes differ, the SQL means the same.
      auto changed = make_migration(std::to_string(m.version) + "_" + "x.sql", m.sql + "\r\n");
      ASSERT_TRUE(changed.ok());
      // Only the text and its checksum are taken over. The version stays, so the runner finds the
      // recorded row and compares checksums; the made-up name "x" is dropped with the temporary
      // migration.
      m.sql = changed->sql;
      m.checksum = changed->checksum;
    }
  }
  if (*c.extra_sql) {
    // The version is later than the builtin ones and the entry goes to the end of the list, so it
    // is the one migration still to run.
    auto extra = make_migration("20991231000000_broken.sql", c.extra_sql);
    ASSERT_TRUE(extra.ok());
    list.push_back(*extra);
  }
  auto status = run_migrations(pool, list);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), c.expected);
  EXPECT_EQ(query(pool, "SELECT version, success FROM _tesmora_migrations ORDER BY version"), rows_before);
  // In the failing_sql case the first statement creates half_done before the second one fails.
  // Equal schemas show that the statements of one migration are undone together.
  EXPECT_EQ(query(pool, "SELECT name, sql FROM sqlite_schema ORDER BY name"), schema_before);
}

// In the partial case two versions are marked as unsuccessful and the error names the lower one,
// 20260527130000. The closing lambda turns the name field into the test name, where googletest
// accepts only letters, digits and underscores, and names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, MigrationFailure,
    ::testing::Values(
        FailureCase{"modified", "", "", 20260324000000,
                    "migration 20260324000000 was previously applied but has been modified"},
        FailureCase{"unknown_version",
                    "INSERT INTO _tesmora_migrations (version, description, success, checksum, execution_time) "
                    "VALUES (20270101000000, 'from a newer build', 1, x'00', 5)",
                    "", 0, "migration 20270101000000 was previously applied but is missing in the resolved migrations"},
        FailureCase{"partial",
                    "UPDATE _tesmora_migrations SET success = 0 WHERE version IN (20260527130000, 20260529000000)", "",
                    0,
                    "migration 20260527130000 is partially applied; fix and remove row from `_tesmora_migrations` "
                    "table"},
        FailureCase{"failing_sql", "", "CREATE TABLE half_done (a);\nSELECT * FROM no_such_table;\n", 0,
                    "while executing migration 20991231000000: error returned from database: (code: 1) no such "
                    "table: no_such_table"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Migrations, UnreadableBookkeepingGivesTheRunnerText) {
  TempDir dir;
  auto file = dir / "t.db";
  Pool pool = open_raw(file);
  // The table has the expected name but no success column, so reading the bookkeeping fails. The
  // text then says "while executing migrations" without a version, unlike the error of one failing
  // migration.
  exec(pool, "CREATE TABLE _tesmora_migrations (version BIGINT PRIMARY KEY)");
  auto status = run_migrations(pool);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(),
            "while executing migrations: error returned from database: (code: 1) no such column: success");
}

TEST(Migrations, FileThatIsNotADatabaseFails) {
  TempDir dir;
  auto file = dir / "tesmora.db";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // pool opens the file.
  std::ofstream(file) << "this is not a database, just some text that is long enough";
  // A broken local database is reported to the caller, whereas open_library_cache_pool deletes a
  // broken cache and builds it again.
  auto pool = open_local_pool(file);
  ASSERT_FALSE(pool.ok());
  EXPECT_EQ(pool.error(),
            "while executing migrations: error returned from database: (code: 26) file is not a database");
}

}  // namespace
}  // namespace tesmora::db
