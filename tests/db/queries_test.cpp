// Guide and step queries on a real local database.

#include <gtest/gtest.h>

#include <thread>

#include "db/queries/project_lock.h"
#include "db/queries/project_queries.h"
#include "db/queries/step_queries.h"
#include "db/record_fixtures.h"
#include "db/sql_helpers.h"
#include "platform/testing/manual_clock.h"
#include "support/temp_dir.h"

namespace tesmora::db {
namespace {

using namespace std::chrono_literals;
using platform::testing::ManualClock;
using tesmora::test::TempDir;
using namespace test;

// Each test gets its own migrated database with three guides, and a clock that stands still until
// told to move. Tests change rows through plain SQL or through the queries under test, then read
// them back with either, so a write is checked without relying on the code that made it.
class QueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = open_migrated(dir_ / "tesmora.db");
    // Three guides: b newest, a with steps and libraries, c oldest and empty.
    exec(pool_,
         "INSERT INTO projects (id, title, created_at, updated_at, theme_id, collaboration_version) VALUES "
         "('a', 'A', '2024-01-01T00:00:00+00:00', '2024-02-01T00:00:00+00:00', 'default', 3),"
         "('b', 'B', '2024-01-01T00:00:00+00:00', '2024-03-01T00:00:00+00:00', 'default', 0),"
         "('c', 'C', '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00', 'default', 0);"
         "INSERT INTO steps (id, project_id, order_index, image_path) VALUES "
         "('a3', 'a', 30, 'NONE'), ('a1', 'a', 1, 'NONE'), ('a2', 'a', 10001, 'NONE'), ('b1', 'b', 1, 'NONE');"
         "INSERT INTO project_libraries VALUES ('a', 'lib-z'), ('a', 'lib-b');");
  }

  // A step with fixed contents; only its id and guide vary. Tests can build it again and compare
  // it whole with what was inserted or loaded.
  Step new_step(const std::string& id, const std::string& project = "a") {
    Step s = bare_step();
    s.id = id;
    s.project_id = project;
    s.order_index = 5;
    s.action_type = "step";
    s.instruction_raw = "New step";
    return s;
  }

  // The columns an insert stamps on its guide, in the order time, author, machine, version, so
  // [0][3] is the version. Values come back as text, with NULL shown as the word NULL.
  Rows guide_stamp(const std::string& id) {
    return query(pool_,
                 "SELECT updated_at, last_author, last_machine_id, collaboration_version FROM projects "
                 "WHERE id = '" +
                     id + "'");
  }

  TempDir dir_;
  Pool pool_;
  // Stands at 10:00:00.120 UTC, which makes the stamped times and the lock expiry limits exact.
  ManualClock clock_{at(120ms)};
};

TEST_F(QueriesTest, LoadProjectFillsStepCountAndLibraries) {
  auto a = load_project(pool_, "a");
  ASSERT_TRUE(a.ok()) << a.error();
  ASSERT_TRUE(a->has_value());
  EXPECT_EQ((*a)->step_count, 3);
  // The links were stored as lib-z, then lib-b, so the sorted result comes from the query and not
  // from the order of insertion.
  EXPECT_EQ((*a)->library_ids, (std::vector<std::string>{"lib-b", "lib-z"}));
  EXPECT_EQ((*a)->collaboration_version, 3);

  auto c = load_project(pool_, "c");
  ASSERT_TRUE(c.ok() && c->has_value());
  EXPECT_EQ((*c)->step_count, 0);
  EXPECT_TRUE((*c)->library_ids.empty());

  auto unknown = load_project(pool_, "nope");
  // An unknown id is a successful read that finds nothing. Callers must check both the result and
  // the optional inside it.
  ASSERT_TRUE(unknown.ok()) << unknown.error();
  EXPECT_FALSE(unknown->has_value());
}

TEST_F(QueriesTest, ListProjectsNewestFirstEachWithItsOwnLists) {
  auto list = list_projects(pool_);
  ASSERT_TRUE(list.ok()) << list.error();
  // All three guides have the same created_at, so the expected order b, a, c can only follow
  // updated_at: March, February, January. The counts and lists beside each id show that nothing
  // leaks from one guide to its neighbour.
  std::vector<std::tuple<std::string, int, std::vector<std::string>>> seen;
  for (const Project& p : *list) seen.emplace_back(p.id, p.step_count, p.library_ids);
  EXPECT_EQ(seen, (std::vector<std::tuple<std::string, int, std::vector<std::string>>>{
                      {"b", 1, {}}, {"a", 3, {"lib-b", "lib-z"}}, {"c", 0, {}}}));
}

// The listing is kept between calls; every commit shows at the next one,
// whoever made it.
TEST_F(QueriesTest, AListingShowsEveryCommitAtTheNextCall) {
  // Looks at the title of the newest guide, b, and the step count of the oldest, c. The changes
  // below leave updated_at alone, so these two keep their places.
  auto first = [&] {
    const auto list = list_projects(pool_).value();
    return std::make_pair(list.front().title, list.back().step_count);
  };
  EXPECT_EQ(first(), std::make_pair(std::string("B"), 0));
  exec(pool_, "UPDATE projects SET title = 'B1' WHERE id = 'b'");
  EXPECT_EQ(first(), std::make_pair(std::string("B1"), 0));
  // A second pool on the same file: its commit does not pass through pool_, yet the next listing
  // from pool_ must show the new step of c.
  Pool other = open_migrated(dir_ / "tesmora.db");
  exec(other, "INSERT INTO steps (id, project_id, order_index, image_path) VALUES ('c1', 'c', 1, 'NONE')");
  EXPECT_EQ(first(), std::make_pair(std::string("B1"), 1));
  // A connection of no pool, as another process has.
  sqlite3* raw = nullptr;
  // Opened with SQLite directly, so no code of the pools sees this change being made. The listing
  // has to notice it from the database itself.
  ASSERT_EQ(sqlite3_open((dir_ / "tesmora.db").c_str(), &raw), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(raw, "UPDATE projects SET title = 'B2' WHERE id = 'b'", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
  EXPECT_EQ(first(), std::make_pair(std::string("B2"), 1));
  // No commit lies between these two calls, so the repeated listing must equal the one before.
  EXPECT_EQ(first(), std::make_pair(std::string("B2"), 1));
  other.close();
  pool_.close();
  // A closed pool gives an error, even though a listing was kept from the calls before.
  EXPECT_FALSE(list_projects(pool_).ok());
}

TEST_F(QueriesTest, OneBadRowFailsTheWholeList) {
  // 4294967296 is 2 to the power 32, so cutting it to 32 bits would give 0, a believable version.
  // The oldest guide holds it, and the call must still fail as a whole and not return the two good
  // rows.
  exec(pool_, "UPDATE projects SET collaboration_version = 4294967296 WHERE id = 'c'");
  auto list = list_projects(pool_);
  ASSERT_FALSE(list.ok());
  EXPECT_EQ(list.error(),
            "error occurred while decoding column \"collaboration_version\": integer 4294967296 is out of range for a "
            "32-bit integer");
}

TEST_F(QueriesTest, DeleteProjectRowCascadesAndToleratesUnknownIds) {
  ASSERT_TRUE(delete_project_row(pool_, "a").ok());
  EXPECT_EQ(query(pool_, "SELECT id FROM projects ORDER BY id"), (Rows{{"b"}, {"c"}}));
  // The three steps and two library links of a go with it, while the step of b stays.
  EXPECT_EQ(query(pool_, "SELECT id FROM steps"), (Rows{{"b1"}}));
  EXPECT_EQ(query(pool_, "SELECT COUNT(*) FROM project_libraries"), (Rows{{"0"}}));
  // Deleting a guide that is already gone succeeds, so a delete can be repeated.
  EXPECT_TRUE(delete_project_row(pool_, "a").ok());
}

TEST_F(QueriesTest, LoadStepsInOrderAndLoadStep) {
  auto steps = load_steps(pool_, "a");
  ASSERT_TRUE(steps.ok()) << steps.error();
  std::vector<std::string> ids;
  for (const Step& s : *steps) ids.push_back(s.id);
  // Ordered by order_index as a number: 1, 30, 10001. Compared as text, 10001 would come before 30
  // and the result would be a1, a2, a3.
  EXPECT_EQ(ids, (std::vector<std::string>{"a1", "a3", "a2"}));

  auto none = load_steps(pool_, "nope");
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());

  auto one = load_step(pool_, "a2");
  ASSERT_TRUE(one.ok() && one->has_value());
  EXPECT_EQ((*one)->order_index, 10001);
  auto missing = load_step(pool_, "nope");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());
}

TEST_F(QueriesTest, InsertStepWritesTheStepAndStampsTheGuide) {
  // Without a team folder the lock-file check may be empty. The machine id is absent too, so this
  // insert checks no lock.
  auto inserted = insert_step(pool_, new_step("n1"), std::string("Ann"), std::nullopt, std::nullopt, {}, clock_);
  ASSERT_TRUE(inserted.ok()) << inserted.error();
  EXPECT_EQ(*inserted, new_step("n1"));
  auto back = load_step(pool_, "n1");
  ASSERT_TRUE(back.ok() && back->has_value());
  EXPECT_EQ(**back, new_step("n1"));
  // The time is the clock's, and the version goes from the stored 3 to 4.
  EXPECT_EQ(guide_stamp("a"), (Rows{{"2024-05-01T10:00:00.120+00:00", "Ann", "NULL", "4"}}));

  clock_.advance(1s);
  ASSERT_TRUE(insert_step(pool_, new_step("n2"), std::nullopt, std::string("m1"), std::nullopt, {}, clock_).ok());
  // The absent author overwrites Ann with NULL: the stamp describes the latest change alone and
  // does not keep older values.
  EXPECT_EQ(guide_stamp("a"), (Rows{{"2024-05-01T10:00:01.120+00:00", "NULL", "m1", "5"}}));
}

TEST_F(QueriesTest, FailedInsertWritesNothing) {
  struct Case {
    const char* name;
    const char* setup;
    Step step;
    std::string error;
  };
  // The cases fail at different points: on the step row, on its guide, on the lock, and on the
  // stamp that follows the step row. The lock case is live because 11:00 lies after the clock's
  // 10:00:00.120, and its holder is not the inserting machine, me.
  const std::vector<Case> cases = {
      {"duplicate step id", "", new_step("a1"),
       "error returned from database: (code: 1555) UNIQUE constraint failed: steps.id"},
      {"no such guide", "", new_step("n1", "ghost"),
       "error returned from database: (code: 787) FOREIGN KEY constraint failed"},
      {"locked by another machine",
       "UPDATE projects SET lock_machine_id = 'other', lock_expires_at = '2024-05-01T11:00:00+00:00' WHERE id = 'a'",
       new_step("n1"), "Project is locked by another user."},
      // The stamp of the guide fails after the step row went in.
      {"touch fails",
       "CREATE TRIGGER fail_touch BEFORE UPDATE ON projects BEGIN SELECT RAISE(ABORT, 'touch refused'); END",
       new_step("n1"), "error returned from database: (code: 1811) touch refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh database for each case, because a trigger or lock left by one setup would change how
    // the next case fails.
    TempDir dir;
    Pool pool = open_migrated(dir / "t.db");
    exec(pool,
         "INSERT INTO projects (id, title, collaboration_version) VALUES ('a', 'A', 3);"
         "INSERT INTO steps (id, project_id, order_index, image_path) VALUES ('a1', 'a', 1, 'NONE')");
    if (*c.setup) exec(pool, c.setup);
    // Whole rows are kept from before the call, so a change to any column shows, the version and
    // author included.
    Rows steps_before = query(pool, "SELECT * FROM steps");
    Rows guide_before = query(pool, "SELECT * FROM projects");
    auto result = insert_step(pool, c.step, std::string("Ann"), std::string("me"), std::nullopt, {}, clock_);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.error);
    // In the trigger case the step row had already gone in, so this holds only if the insert and
    // the stamp share one transaction that is rolled back.
    EXPECT_EQ(query(pool, "SELECT * FROM steps"), steps_before);
    EXPECT_EQ(query(pool, "SELECT * FROM projects"), guide_before);
  }
}

TEST_F(QueriesTest, InsertRetriedAfterAFailedTouchLeavesOneStep) {
  exec(pool_, "CREATE TRIGGER fail_touch BEFORE UPDATE ON projects BEGIN SELECT RAISE(ABORT, 'touch refused'); END");
  ASSERT_FALSE(insert_step(pool_, new_step("n1"), std::nullopt, std::nullopt, std::nullopt, {}, clock_).ok());
  exec(pool_, "DROP TRIGGER fail_touch");
  // The same id is used again on purpose: had the failed attempt left its row, this would break
  // the unique key.
  auto retried = insert_step(pool_, new_step("n1"), std::nullopt, std::nullopt, std::nullopt, {}, clock_);
  ASSERT_TRUE(retried.ok()) << retried.error();
  EXPECT_EQ(query(pool_, "SELECT COUNT(*) FROM steps WHERE id = 'n1'"), (Rows{{"1"}}));
  // The version rises from 3 to 4, so the failed attempt did not count.
  EXPECT_EQ(guide_stamp("a")[0][3], "4");
}

TEST_F(QueriesTest, ConcurrentInsertsEachRaiseTheVersionOnce) {
  constexpr int kThreads = 6, kEach = 5;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing it while threads
    // run. It becomes part of the step id, such as t2-4, which keeps the ids distinct.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto r = insert_step(pool_, new_step("t" + std::to_string(t) + "-" + std::to_string(i)), std::nullopt,
                             std::string("m"), std::nullopt, {}, clock_);
        EXPECT_TRUE(r.ok()) << r.error();
      }
    });
  }
  for (auto& t : threads) t.join();
  // 3 + 6 * 5 = 33. Two inserts that read the same old version and both wrote it plus one would
  // leave a smaller number.
  EXPECT_EQ(guide_stamp("a")[0][3], std::to_string(3 + kThreads * kEach));
}

TEST_F(QueriesTest, RowLockCheck) {
  struct Case {
    const char* name;
    const char* lock_machine;  // SQL literal
    const char* lock_expires;  // SQL literal
    const char* guide;
    std::string error;  // empty: passes
  };
  // The clock stands at 2024-05-01T10:00:00.120Z.
  const std::vector<Case> cases = {
      {"unknown guide", "NULL", "NULL", "nope", ""},
      {"no lock", "NULL", "NULL", "a", ""},
      {"holder without expiry", "'other'", "NULL", "a", ""},
      {"expiry without holder", "NULL", "'2099-01-01T00:00:00+00:00'", "a", ""},
      {"this machine's lock", "'me'", "'2099-01-01T00:00:00+00:00'", "a", ""},
      {"another machine's live lock", "'other'", "'2024-05-01T10:00:00.121+00:00'", "a",
       "Project is locked by another user."},
      {"live lock written with an offset", "'other'", "'2024-05-01T12:00:01+02:00'", "a",
       "Project is locked by another user."},
      {"expires exactly now", "'other'", "'2024-05-01T10:00:00.120+00:00'", "a", ""},
      {"expired", "'other'", "'2024-05-01 09:59:59'", "a", ""},
      {"far-future lock", "'other'", "'9999-12-31T23:59:59+00:00'", "a", "Project is locked by another user."},
      {"lock of year 1", "'other'", "'0001-01-01T00:00:00Z'", "a", ""},
      {"unreadable expiry", "'other'", "'tomorrow'", "a",
       "error occurred while decoding column \"lock_expires_at\": invalid timestamp: tomorrow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both lock columns are overwritten each time, so nothing carries over between cases. The
    // literals bring their own quotes, which lets NULL stand for a real NULL.
    exec(pool_, std::string("UPDATE projects SET lock_machine_id = ") + c.lock_machine +
                    ", lock_expires_at = " + c.lock_expires + " WHERE id = 'a'");
    auto status = check_project_lock(pool_, std::nullopt, {}, c.guide, "me", clock_);
    if (c.error.empty()) {
      EXPECT_TRUE(status.ok()) << status.error();
    } else {
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(status.error(), c.error);
    }
  }
}

TEST_F(QueriesTest, TeamFolderLockGoesThroughTheLockFileCheck) {
  std::filesystem::path team = dir_ / "team";
  TeamFolderLockCheck check;
  // With a team folder but an empty check, the insert is refused: a lock that cannot be checked
  // counts as unavailable, not as free.
  auto refused = insert_step(pool_, new_step("n1"), std::nullopt, std::string("me"), team, check, clock_);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Project lock file is temporarily unavailable; try again shortly.");

  std::vector<std::string> calls;
  // Refuses guide b only and records each call, so the test can tell a check that passed from one
  // that never ran.
  check = ([&](Connection& conn, const std::filesystem::path& folder, std::string_view project_id,
               std::string_view machine_id, const platform::Clock&) -> Status {
    // It runs inside the insert's transaction, on its connection.
    EXPECT_TRUE(conn.in_transaction());
    calls.push_back(folder.string() + "|" + std::string(project_id) + "|" + std::string(machine_id));
    return project_id == "b" ? Status(err("Project is locked by another user.")) : Status();
  });
  EXPECT_TRUE(insert_step(pool_, new_step("n1"), std::nullopt, std::string("me"), team, check, clock_).ok());
  EXPECT_EQ(insert_step(pool_, new_step("n2", "b"), std::nullopt, std::string("me"), team, check, clock_).error(),
            "Project is locked by another user.");
  // Without a machine id no lock is checked at all.
  EXPECT_TRUE(insert_step(pool_, new_step("n3"), std::nullopt, std::nullopt, team, check, clock_).ok());
  // Two calls only: the first refusal came before a check was set, and n3 had no machine id.
  EXPECT_EQ(calls, (std::vector<std::string>{team.string() + "|a|me", team.string() + "|b|me"}));
  // The refused n2 left no row. That n1 could be inserted after its first refusal shows that
  // attempt stored nothing either.
  EXPECT_EQ(query(pool_, "SELECT id FROM steps WHERE id LIKE 'n%' ORDER BY id"), (Rows{{"n1"}, {"n3"}}));
}

}  // namespace
}  // namespace tesmora::db
